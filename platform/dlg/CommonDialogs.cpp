/*
 * Runs Qt's file, folder, colour and font dialogs behind MFC-style classes. Each DoModal copies
 * the caller's settings from its struct (m_ofn, m_cc, m_cf) into a Qt dialog, shows it through
 * run() and, on acceptance, translates the choice back, so callers fill the struct before and read
 * it after. After a cancel the earlier results stay, except for the custom colours. A hook, once
 * set, answers in run() in place of the user.
 */
#include "platform/dlg/CommonDialogs.h"

#include "platform/core/StringTable.h"
#include "platform/dlg/QtText.h"
#include "platform/gdi/GdiData.h"
#include "platform/wnd/Wnd.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A local static is built on first use, so the hook can be set even while other globals are being
// constructed.
std::function<bool(QDialog&)>& hook()
{
    static std::function<bool(QDialog&)> h;
    return h;
}

// The hook gets the dialog already set up and may change it; its answer stands for accepted or
// cancelled.
bool run(QDialog& dialog)
{
    if (hook())
        return hook()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// The parent's top-level window rather than the control itself; without a parent or widget the
// dialog has no owner.
QWidget* ownerWidget(CWnd* parent)
{
    return parent && parent->widget() ? parent->widget()->window() : nullptr;
}

} // namespace

namespace vl {

bool runCommonDialog(QDialog& dialog)
{
    return run(dialog);
}

QWidget* commonDialogOwner(CWnd* parent)
{
    return ownerWidget(parent);
}

// An empty function brings back the real dialogs.
void setCommonDialogHook(std::function<bool(QDialog&)> h)
{
    hook() = std::move(h);
}

// Turns pairs of description and patterns into Qt's form: "Images|*.bmp;*.jpg||" gives "Images
// (*.bmp *.jpg)". A last part without a partner is dropped, and an empty pair ends the list.
std::vector<std::string> qtNameFilters(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string current;
    for (char ch : filter) {
        if (ch == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break;
        // The description often repeats its patterns in parentheses; Qt reads the patterns from the last
        // parentheses, so they are replaced by the real ones.
        QString description = QString::fromStdString(parts[i]).trimmed();
        if (description.endsWith(')')) {
            // A description that is nothing but parentheses is kept, since cutting it at 0 would
            // leave no text.
            const auto open = description.lastIndexOf('(');
            if (open > 0)
                description = description.left(open).trimmed();
        }
        QString patterns = QString::fromStdString(parts[i + 1]);
        patterns.replace(';', ' ');
        out.push_back((description + " (" + patterns.simplified() + ")").toStdString());
    }
    return out;
}

bool chooseFolder(CWnd* parent, const CString& title, CString& folder)
{
    QFileDialog dialog(ownerWidget(parent), toQt(title.c_str()), toQt(folder.c_str()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!run(dialog) || dialog.selectedFiles().isEmpty())
        return false;
    folder = fromQt(dialog.selectedFiles().front());
    return true;
}

} // namespace vl

// Null strings become empty ones, because a string must not be built from a null pointer. The
// other settings go into m_ofn before DoModal.
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_open(bOpenFileDialog), m_defExt(lpszDefExt ? lpszDefExt : ""),
      m_fileName(lpszFileName ? lpszFileName : ""), m_filter(lpszFilter ? lpszFilter : ""),
      m_pParent(pParentWnd)
{
    m_ofn.Flags = dwFlags;
}

INT_PTR CFileDialog::DoModal()
{
    QFileDialog dialog(ownerWidget(m_pParent));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(!m_open                                ? QFileDialog::AnyFile
                       : (m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                              : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
    if (m_ofn.lpstrTitle)
        dialog.setWindowTitle(vl::toQt(m_ofn.lpstrTitle));
    if (m_ofn.lpstrInitialDir)
        dialog.setDirectory(vl::toQt(m_ofn.lpstrInitialDir));
    QStringList filters;
    for (const std::string& f : vl::qtNameFilters(m_filter))
        filters << QString::fromStdString(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // nFilterIndex counts from 1. The cast before the subtraction makes 0 give -1, not a huge
        // number, and the clamp then picks the first filter; with 3 filters an index of 5 picks
        // the last.
        const qsizetype index =
            std::clamp<qsizetype>(static_cast<qsizetype>(m_ofn.nFilterIndex) - 1, 0, filters.size() - 1);
        dialog.selectNameFilter(filters[index]);
    }
    if (!m_defExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(m_defExt));
    if (!m_fileName.empty())
        dialog.selectFile(QString::fromStdString(m_fileName));
    if (!run(dialog) || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_paths.clear();
    // With "txt" as the default, saving "report" gives "report.txt", while "report.csv" stays as
    // it is.
    for (QString path : dialog.selectedFiles()) {
        // Qt applies the default suffix only to names typed by the user.
        if (!m_open && !m_defExt.empty() && QFileInfo(path).suffix().isEmpty())
            path += "." + QString::fromStdString(m_defExt);
        m_paths.push_back(path.toStdString());
    }
    // Back to counting from 1; a filter that is not in the list (indexOf gives -1) counts as the
    // first.
    m_ofn.nFilterIndex =
        static_cast<DWORD>(std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0) + 1);
    return IDOK;
}

// The first path when several files were chosen; empty before a successful DoModal. The getters
// below take it apart: "/data/a.tar.gz" has the name "a.tar.gz", extension "gz", title "a.tar" and
// folder "/data".
CString CFileDialog::GetPathName() const
{
    return m_paths.empty() ? CString() : CString(m_paths.front());
}
CString CFileDialog::GetFileName() const
{
    return vl::fromQt(QFileInfo(vl::toQt(GetPathName().c_str())).fileName());
}
CString CFileDialog::GetFileExt() const
{
    return vl::fromQt(QFileInfo(vl::toQt(GetPathName().c_str())).suffix());
}
CString CFileDialog::GetFileTitle() const
{
    return vl::fromQt(QFileInfo(vl::toQt(GetPathName().c_str())).completeBaseName());
}
CString CFileDialog::GetFolderPath() const
{
    return vl::fromQt(QFileInfo(vl::toQt(GetPathName().c_str())).absolutePath());
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : m_pParent(pParentWnd)
{
    m_cc.rgbResult = clrInit;
    m_cc.Flags = dwFlags;
}

INT_PTR CColorDialog::DoModal()
{
    QColorDialog dialog(ownerWidget(m_pParent));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Qt keeps one set of custom colours for the whole program, so the caller's are loaded first
    // and read back afterwards, even after a cancel. The array must hold 16 entries.
    if (m_cc.lpCustColors)
        for (int i = 0; i < 16; ++i) {
            const COLORREF c = m_cc.lpCustColors[i];
            QColorDialog::setCustomColor(i, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    dialog.setCurrentColor(
        QColor(GetRValue(m_cc.rgbResult), GetGValue(m_cc.rgbResult), GetBValue(m_cc.rgbResult)));
    const bool accepted = run(dialog);
    if (m_cc.lpCustColors)
        for (int i = 0; i < 16; ++i) {
            const QColor c = QColorDialog::customColor(i);
            m_cc.lpCustColors[i] = RGB(c.red(), c.green(), c.blue());
        }
    if (!accepted)
        return IDCANCEL;
    const QColor chosen = dialog.currentColor();
    m_cc.rgbResult = RGB(chosen.red(), chosen.green(), chosen.blue());
    return IDOK;
}

namespace {
// Points and pixels convert at 96 pixels to 72 points: 12 points are 16 pixels.
constexpr double kScreenDpi = 96.0;

// The text colours the font dialog offers with effects, named by texts 61461 on.
constexpr COLORREF kFontColors[] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
constexpr UINT IDS_FONT_COLOR = 61460;
constexpr UINT IDS_FONT_COLOR_FIRST = 61461;
// The 16 standard colours take texts 61461 to 61476, so the custom one comes right after them.
constexpr UINT IDS_FONT_COLOR_CUSTOM = 61477;

QString tableText(UINT id)
{
    const std::string* text = vl::StringTable::instance().find(id);
    return text ? QString::fromStdString(*text) : QString();
}

// A colour box below the font choice; it starts on `initial` (added as a custom entry when it is none of
// the standard colours).
QComboBox* addColorChoice(QFontDialog& dialog, COLORREF initial)
{
    // Needs the grid of Qt's own dialog; without it there is no colour box, and DoModal leaves
    // rgbColors alone.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return nullptr;
    auto* colors = new QComboBox(&dialog);
    colors->setObjectName(QStringLiteral("fontColor"));
    // The colour is stored as uint, searched for as uint and read back with toUInt; the types must
    // agree for findData to match.
    auto add = [colors](const QString& name, COLORREF c) {
        QPixmap swatch(16, 12);
        swatch.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        colors->addItem(QIcon(swatch), name, QVariant::fromValue<uint>(c));
    };
    for (UINT i = 0; i < std::size(kFontColors); ++i)
        add(tableText(IDS_FONT_COLOR_FIRST + i), kFontColors[i]);
    int index = colors->findData(QVariant::fromValue<uint>(initial));
    if (index < 0) {
        add(tableText(IDS_FONT_COLOR_CUSTOM), initial);
        index = colors->count() - 1;
    }
    colors->setCurrentIndex(index);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tableText(IDS_FONT_COLOR), &dialog);
    label->setBuddy(colors);
    row->addWidget(label);
    row->addWidget(colors, 1);
    // The row passes to the grid here, as a new last line across all columns; the box and label
    // already belong to the dialog.
    grid->addLayout(row, grid->rowCount(), 0, 1, -1);
    return colors;
}
} // namespace

CFontDialog::CFontDialog(const LOGFONT* lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd)
    : m_pParent(pParentWnd)
{
    m_cf.Flags = dwFlags;
    if (lplfInitial) {
        m_lf = *lplfInitial;
        // The caller's array may be filled to the last byte, so the name is cut to leave a
        // terminator.
        m_lf.lfFaceName[LF_FACESIZE - 1] = '\0';
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
    m_cf.lpLogFont = &m_lf;
}

INT_PTR CFontDialog::DoModal()
{
    QFontDialog dialog(ownerWidget(m_pParent));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setOption(QFontDialog::NoButtons, false);
    if (m_cf.Flags & CF_FIXEDPITCHONLY)
        dialog.setOption(QFontDialog::MonospacedFonts);
    // Outline fonts are the ones that scale.
    if (m_cf.Flags & CF_TRUETYPEONLY)
        dialog.setOption(QFontDialog::ScalableFonts);
    if (m_cf.Flags & CF_INITTOLOGFONTSTRUCT) {
        // The same face and em size the GDI layer would draw with.
        const auto data = vl::makeFontData(m_lf);
        // A 16-pixel em becomes 16 * 72 / 96 = 12 points; without a positive em size the font
        // keeps the size it came with.
        QFont initial = data->font;
        if (data->emPixels > 0)
            initial.setPointSizeF(data->emPixels * 72.0 / kScreenDpi);
        dialog.setCurrentFont(initial);
    }
    QComboBox* colors = (m_cf.Flags & CF_EFFECTS) ? addColorChoice(dialog, m_cf.rgbColors) : nullptr;
    if (!run(dialog))
        return IDCANCEL;
    if (colors)
        m_cf.rgbColors = static_cast<COLORREF>(colors->currentData().toUInt());
    const QFont f = dialog.currentFont();
    // pointSizeF is negative for a font sized in pixels, so its pixels are turned into points.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / kScreenDpi;
    const LONG pixels = std::max<LONG>(1, std::lround(points * kScreenDpi / 72.0));
    // Negative means the em height rather than the cell height. The minimum of 1 above matters, as
    // 0 would ask for a default size.
    m_lf.lfHeight = -pixels;
    m_lf.lfWidth = 0;
    m_lf.lfWeight = std::clamp(static_cast<int>(f.weight()), 1, 1000);
    m_lf.lfItalic = f.italic() ? 1 : 0;
    m_lf.lfUnderline = (m_cf.Flags & CF_EFFECTS) && f.underline() ? 1 : 0;
    m_lf.lfStrikeOut = (m_cf.Flags & CF_EFFECTS) && f.strikeOut() ? 1 : 0;
    const std::string family = f.family().toStdString();
    // Longer family names are cut at a character boundary so the face stays valid UTF-8.
    size_t n = std::min(family.size(), static_cast<size_t>(LF_FACESIZE - 1));
    // If the first byte left out continues a character, the cut moves back to that character's
    // start: a two-byte character at bytes 30 and 31, with a limit of 31, leaves 30 bytes. A name
    // that fits is not touched.
    while (n > 0 && n < family.size() && (static_cast<unsigned char>(family[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(m_lf.lfFaceName, family.data(), n);
    m_lf.lfFaceName[n] = '\0';
    // Tenths of a point: 10.5 points give 105.
    m_cf.iPointSize = static_cast<INT>(std::lround(points * 10));
    return IDOK;
}
