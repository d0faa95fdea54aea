/*
 * Loads dialogs, menus, pictures and cursor hot spots from a resource folder by numeric id, and
 * turns dialog units and theme icons into pixels. Dialog files are JSON and menu files indented
 * text; each has a parser that fills a local template and hands it over only when the whole text
 * is valid. The store caches parsed templates, failures included, under a mutex, while pictures
 * are read again on each request. Changing the folder empties the caches. verifyAll runs the same
 * parsers over the folder without touching the caches.
 */
#include "platform/res/Resources.h"

#include "platform/core/Log.h"
#include "platform/dl/Module.h"
#include "platform/dlg/ControlStyles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vl {

namespace {

// Bounds on what a template may hold: a damaged file must not make us allocate without limit.
constexpr qsizetype kMaxTemplateBytes = 1 << 20;
constexpr int kMaxControls = 1000;
constexpr int kMaxDialogUnits = 10000;
// The top level of a menu counts as depth 0, so lines down to depth 8 are accepted.
constexpr int kMaxMenuDepth = 8;

// The table is built once, on first use. Extended styles share it with the plain ones, so a name
// alone does not tell which of a control's two style fields it belongs in.
const std::map<std::string, DWORD>& styleNames()
{
// The macro makes the key and the value from one identifier, so the text a template uses cannot
// drift from the constant.
#define VL_STYLE(name)                                                                                       \
    {                                                                                                        \
#name, static_cast < DWORD>(name)                                                                    \
    }
    static const std::map<std::string, DWORD> names = {
        VL_STYLE(WS_CHILD),
        VL_STYLE(WS_VISIBLE),
        VL_STYLE(WS_DISABLED),
        VL_STYLE(WS_BORDER),
        VL_STYLE(WS_VSCROLL),
        VL_STYLE(WS_HSCROLL),
        VL_STYLE(WS_GROUP),
        VL_STYLE(WS_TABSTOP),
        VL_STYLE(WS_CAPTION),
        VL_STYLE(WS_SYSMENU),
        VL_STYLE(WS_THICKFRAME),
        VL_STYLE(WS_POPUP),
        VL_STYLE(WS_DLGFRAME),
        VL_STYLE(WS_EX_CLIENTEDGE),
        VL_STYLE(DS_MODALFRAME),
        VL_STYLE(DS_CENTER),
        VL_STYLE(BS_PUSHBUTTON),
        VL_STYLE(BS_DEFPUSHBUTTON),
        VL_STYLE(BS_CHECKBOX),
        VL_STYLE(BS_AUTOCHECKBOX),
        VL_STYLE(BS_RADIOBUTTON),
        VL_STYLE(BS_3STATE),
        VL_STYLE(BS_AUTO3STATE),
        VL_STYLE(BS_GROUPBOX),
        VL_STYLE(BS_AUTORADIOBUTTON),
        VL_STYLE(BS_OWNERDRAW),
        VL_STYLE(ES_LEFT),
        VL_STYLE(ES_CENTER),
        VL_STYLE(ES_RIGHT),
        VL_STYLE(ES_MULTILINE),
        VL_STYLE(ES_PASSWORD),
        VL_STYLE(ES_AUTOVSCROLL),
        VL_STYLE(ES_AUTOHSCROLL),
        VL_STYLE(ES_READONLY),
        VL_STYLE(ES_WANTRETURN),
        VL_STYLE(ES_NUMBER),
        VL_STYLE(SS_LEFT),
        VL_STYLE(SS_CENTER),
        VL_STYLE(SS_RIGHT),
        VL_STYLE(SS_ICON),
        VL_STYLE(SS_BITMAP),
        VL_STYLE(SS_BLACKRECT),
        VL_STYLE(SS_ETCHEDFRAME),
        VL_STYLE(SS_NOTIFY),
        VL_STYLE(LBS_NOTIFY),
        VL_STYLE(LBS_SORT),
        VL_STYLE(LBS_MULTIPLESEL),
        VL_STYLE(LBS_OWNERDRAWFIXED),
        VL_STYLE(LBS_OWNERDRAWVARIABLE),
        VL_STYLE(LBS_HASSTRINGS),
        VL_STYLE(LBS_USETABSTOPS),
        VL_STYLE(LBS_NOINTEGRALHEIGHT),
        VL_STYLE(LBS_EXTENDEDSEL),
        VL_STYLE(CBS_SIMPLE),
        VL_STYLE(CBS_DROPDOWN),
        VL_STYLE(CBS_DROPDOWNLIST),
        VL_STYLE(CBS_OWNERDRAWFIXED),
        VL_STYLE(CBS_OWNERDRAWVARIABLE),
        VL_STYLE(CBS_AUTOHSCROLL),
        VL_STYLE(CBS_SORT),
        VL_STYLE(CBS_HASSTRINGS),
        VL_STYLE(SBS_HORZ),
        VL_STYLE(SBS_VERT),
        VL_STYLE(LVS_REPORT),
        VL_STYLE(LVS_SINGLESEL),
        VL_STYLE(LVS_SHOWSELALWAYS),
        VL_STYLE(LVS_NOCOLUMNHEADER),
        VL_STYLE(LVS_NOSORTHEADER),
        VL_STYLE(TBS_HORZ),
        VL_STYLE(TBS_AUTOTICKS),
        VL_STYLE(TBS_VERT),
        VL_STYLE(TBS_NOTICKS),
        VL_STYLE(UDS_WRAP),
        VL_STYLE(UDS_SETBUDDYINT),
        VL_STYLE(UDS_ALIGNRIGHT),
        VL_STYLE(UDS_AUTOBUDDY),
        VL_STYLE(UDS_ARROWKEYS),
        VL_STYLE(UDS_HORZ),
        VL_STYLE(PBS_SMOOTH),
    };
#undef VL_STYLE
    return names;
}

// A null list drops the message, so the parsers can be called for their result alone.
void addError(std::vector<std::string>* errors, const std::string& origin, const std::string& what)
{
    if (errors)
        errors->push_back(origin + ": " + what);
}

// Combines the listed styles into style with OR, so bits already set there stay set. A missing
// list is valid and changes nothing. On failure, the entries before the bad one have already been
// merged, so the caller has to discard the value.
bool readStyles(const QJsonValue& value, DWORD& style, const std::string& origin,
                std::vector<std::string>* errors)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        addError(errors, origin, "styles must be a list");
        return false;
    }
    for (const QJsonValue& v : value.toArray()) {
        DWORD bits = 0;
        // A plain number is taken as raw bits if it fits 32 bits. A negative or larger one fails
        // here and, not being a string, is then refused as unknown.
        if (v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= 0xFFFFFFFFu)
            bits = static_cast<DWORD>(v.toDouble());
        else if (!v.isString() || !styleFromName(v.toString().toStdString(), bits)) {
            addError(errors, origin, "unknown style " + v.toString().toStdString());
            return false;
        }
        style |= bits;
    }
    return true;
}

// Accepts whole numbers from lo to hi: with 1 to 72, 12.0 passes while 12.5 and 73 fail. A missing
// key is not a number and fails too. On failure out keeps its old value, which lets callers preset
// a default.
bool readInt(const QJsonValue& v, int lo, int hi, int& out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range test comes before the cast, because converting a double that does not fit an int
    // is undefined.
    if (d < lo || d > hi || d != static_cast<int>(d))
        return false;
    out = static_cast<int>(d);
    return true;
}

std::string readFile(const std::string& path, bool& ok)
{
    QFile f(QString::fromStdString(path));
    // The size is checked before anything is read into memory. An empty file still counts as read;
    // it is left to the parser to judge.
    ok = f.open(QIODevice::ReadOnly) && f.size() <= kMaxTemplateBytes;
    return ok ? f.readAll().toStdString() : std::string();
}

bool idFromFileName(const QString& name, UINT& id)
{
    bool ok = false;
    // The name up to its last dot must be a number: "129.json" gives 129, but "12.old.json" leaves
    // "12.old" and fails.
    const uint v = QFileInfo(name).completeBaseName().toUInt(&ok);
    id = v;
    return ok && v <= 0xFFFF;
}

} // namespace

// Looks the text up as a style name first and then tries it as a number. Base 0 lets the prefix
// decide, so "0x10" is 16 and "10" is ten. When both fail, value is set to 0.
bool styleFromName(const std::string& name, DWORD& value)
{
    const auto& names = styleNames();
    if (auto it = names.find(name); it != names.end()) {
        value = it->second;
        return true;
    }
    bool ok = false;
    const uint v = QString::fromStdString(name).toUInt(&ok, 0);
    value = v;
    return ok;
}

// Checks the JSON field by field and stops at the first error, so at most one message is added per
// call. out is reset at the start and filled at the very end: after a failure it holds a default
// template, never a half-read one.
bool parseDialogTemplate(const std::string& json, const std::string& origin, DialogTemplate& out,
                         std::vector<std::string>* errors)
{
    out = DialogTemplate();
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &perr);
    if (doc.isNull() || !doc.isObject()) {
        addError(errors, origin, "not a JSON object: " + perr.errorString().toStdString());
        return false;
    }
    const QJsonObject root = doc.object();
    DialogTemplate t;
    t.caption = root.value("caption").toString().toStdString();
    if (root.contains("font")) {
        const QJsonObject font = root.value("font").toObject();
        // The template's own default face is passed as the fallback, so a font object may give
        // just a size, or just a face.
        t.fontFace = font.value("face").toString(QString::fromStdString(t.fontFace)).toStdString();
        if (font.contains("size") && !readInt(font.value("size"), 1, 72, t.fontPoints)) {
            addError(errors, origin, "font size out of range");
            return false;
        }
    }
    // A missing or wrongly typed size turns into an empty array, which the length test below
    // rejects.
    const QJsonArray size = root.value("size").toArray();
    int w = 0, h = 0;
    if (size.size() != 2 || !readInt(size[0], 1, kMaxDialogUnits, w) ||
        !readInt(size[1], 1, kMaxDialogUnits, h)) {
        addError(errors, origin, "size must be [width, height] in dialog units");
        return false;
    }
    t.size = CSize(w, h);
    if (!readStyles(root.value("styles"), t.style, origin, errors))
        return false;
    const QJsonArray controls = root.value("controls").toArray();
    if (controls.size() > kMaxControls) {
        addError(errors, origin, "too many controls");
        return false;
    }
    std::set<UINT> ids;
    for (const QJsonValue& cv : controls) {
        // An entry that is not an object becomes an empty one and fails at the id check.
        const QJsonObject c = cv.toObject();
        DialogControlTemplate ct;
        int id = 0;
        if (!readInt(c.value("id"), -1, 0xFFFF, id)) {
            addError(errors, origin, "control without a valid id");
            return false;
        }
        ct.id = id < 0 ? 0xFFFF : static_cast<UINT>(id); // -1: a static that nobody addresses
        // The id 0xFFFF may occur many times; any other id must be unique, since it is what tells
        // the controls apart.
        if (ct.id != 0xFFFF && !ids.insert(ct.id).second) {
            addError(errors, origin, "control id " + std::to_string(ct.id) + " repeats");
            return false;
        }
        ct.className = c.value("class").toString().toStdString();
        if (ct.className.empty()) {
            addError(errors, origin, "control " + std::to_string(ct.id) + " has no class");
            return false;
        }
        if (!readStyles(c.value("styles"), ct.style, origin, errors) ||
            !readStyles(c.value("exStyles"), ct.exStyle, origin, errors))
            return false;
        // The rectangle is optional, and hasRect records whether it was given, so a missing one
        // can be told from one that is all zeros.
        if (c.contains("rect")) {
            const QJsonArray r = c.value("rect").toArray();
            int x = 0, y = 0, cw = 0, ch = 0;
            if (r.size() != 4 || !readInt(r[0], 0, kMaxDialogUnits, x) ||
                !readInt(r[1], 0, kMaxDialogUnits, y) || !readInt(r[2], 0, kMaxDialogUnits, cw) ||
                !readInt(r[3], 0, kMaxDialogUnits, ch)) {
                addError(errors, origin, "control " + std::to_string(ct.id) + ": rect must be [x, y, w, h]");
                return false;
            }
            ct.hasRect = true;
            // The file gives a size but CRect holds edges: [10, 20, 50, 14] becomes left 10, top
            // 20, right 60, bottom 34.
            ct.rect = CRect(x, y, x + cw, y + ch);
        }
        ct.text = c.value("text").toString().toStdString();
        // A missing list means no items and is not an error; an item that is not a string is kept
        // as an empty text.
        const QJsonValue items = c.value("items");
        if (!items.isUndefined() && !items.isArray()) {
            addError(errors, origin, "control " + std::to_string(ct.id) + ": items must be a list of texts");
            return false;
        }
        for (const QJsonValue& item : items.toArray())
            ct.items.push_back(item.toString().toStdString());
        t.controls.push_back(std::move(ct));
    }
    out = std::move(t);
    return true;
}

// Works in two steps: the text is first cut into lines with their indents, then the tree is built
// by recursion over them. For example, "File" followed by "  Open = 5" gives a popup File that
// holds command 5. As with dialogs, out receives the result only if the whole text is valid.
bool parseMenuTemplate(const std::string& text, const std::string& origin, MenuTemplate& out,
                       std::vector<std::string>* errors)
{
    out = MenuTemplate();
    struct Line
    {
        int indent;
        std::string body;
        int number;
    };
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Files with Windows line ends would otherwise keep a carriage return at the end of each
        // text.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Only spaces count as indent; a leading tab becomes part of the text.
        const size_t first = raw.find_first_not_of(' ');
        if (first == std::string::npos || raw[first] == '#')
            continue;
        // The line number is stored because skipped blank and comment lines make the index differ
        // from the position in the file.
        lines.push_back({static_cast<int>(first), raw.substr(first), number});
    }
    MenuTemplate t;
    std::set<UINT> ids;
    size_t pos = 0;
    bool ok = true;
    // Reads the lines at exactly `indent` into `items`; deeper lines belong to the popup above them.
    auto readLevel = [&](auto& self, int indent, int depth, std::vector<MenuItemTemplate>& items) -> void {
        // pos is shared by all levels of the recursion. A line with a smaller indent ends this
        // level and is left unread for the level above.
        while (ok && pos < lines.size() && lines[pos].indent >= indent) {
            const Line& line = lines[pos];
            const std::string where = origin + ":" + std::to_string(line.number);
            // A deeper line reaches this test when it follows a command or a separator, which
            // cannot have children, or when it matches no open level.
            if (line.indent > indent || depth > kMaxMenuDepth) {
                addError(errors, where, "unexpected indentation");
                ok = false;
                return;
            }
            ++pos;
            MenuItemTemplate item;
            if (line.body == "-") {
                item.separator = true;
                items.push_back(std::move(item));
                continue;
            }
            // The file spells a tab as a backslash and a t; in a menu text the tab sets off the
            // shortcut shown at the right.
            const std::string body = QString::fromStdString(line.body).replace("\\t", "\t").toStdString();
            // The last " = " counts, so a text may contain one itself: "A = B = 57" is command 57
            // with the text "A = B".
            const auto eq = body.rfind(" = ");
            if (eq != std::string::npos) {
                bool numOk = false;
                const uint id = QString::fromStdString(body.substr(eq + 3)).trimmed().toUInt(&numOk, 0);
                if (!numOk || id == 0 || id > 0xFFFF) {
                    addError(errors, where, "bad command id");
                    ok = false;
                    return;
                }
                // The set spans the whole menu, so an id may not repeat even in different popups.
                if (!ids.insert(id).second) {
                    addError(errors, where, "command id " + std::to_string(id) + " repeats");
                    ok = false;
                    return;
                }
                item.id = id;
                item.text = body.substr(0, eq);
            } else {
                item.popup = true;
                item.text = body;
                // The first deeper line sets the indent for this popup's whole level, so the step
                // need not be the same everywhere. With no deeper line the popup stays empty.
                if (pos < lines.size() && lines[pos].indent > indent)
                    self(self, lines[pos].indent, depth + 1, item.items);
            }
            items.push_back(std::move(item));
        }
    };
    if (!lines.empty())
        readLevel(readLevel, lines.front().indent, 0, t.items);
    // Lines are left over when one is indented less than the first line of the file, since no
    // level exists that could take it.
    if (ok && pos < lines.size()) {
        addError(errors, origin + ":" + std::to_string(lines[pos].number), "unexpected indentation");
        ok = false;
    }
    if (ok)
        out = std::move(t);
    return ok;
}

Resources& Resources::instance()
{
    static Resources store;
    return store;
}

Resources::Resources() : m_folder(programFolder() + "/resources") {}

// Empties what was read from the old folder, so the next request reads from the new one and
// missing files are reported afresh. This destroys the templates behind pointers returned by
// dialog() and menu(), so callers must not keep those across this call.
void Resources::setFolder(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    m_folder = folder;
    m_dialogs.clear();
    m_menus.clear();
    m_hotSpots.clear();
    m_hotSpotsRead = false;
    m_reported.clear();
}

// Logs each kind and id once, under a key such as "menus/128", however often it is asked for. It
// takes no lock itself: m_mutex must be held, because m_reported is shared.
void Resources::reportMissing(const char* kind, UINT id)
{
    const std::string key = std::string(kind) + "/" + std::to_string(id);
    if (m_reported.insert(key).second)
        VL_LOG_WARNING("resource %s is missing or damaged", key.c_str());
}

// Reads the file on the first request and answers from the cache afterwards. The result is owned
// by the cache, and null means that the file is missing or damaged.
const DialogTemplate* Resources::dialog(UINT id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_dialogs.find(id);
    if (it == m_dialogs.end()) {
        bool readOk = false;
        const std::string path = m_folder + "/dialogs/" + std::to_string(id) + ".json";
        const std::string text = readFile(path, readOk);
        auto t = std::make_unique<DialogTemplate>();
        std::vector<std::string> errors;
        if (!readOk || !parseDialogTemplate(text, path, *t, &errors)) {
            for (const auto& e : errors)
                VL_LOG_ERROR("%s", e.c_str());
            t.reset();
        }
        // A failure is stored as a null entry, so a bad file is not read and parsed again until
        // setFolder clears the cache.
        it = m_dialogs.emplace(id, std::move(t)).first;
    }
    if (!it->second)
        reportMissing("dialogs", id);
    return it->second.get();
}

// Follows the same scheme as dialog(), including the cached null for a file that cannot be used.
const MenuTemplate* Resources::menu(UINT id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_menus.find(id);
    if (it == m_menus.end()) {
        bool readOk = false;
        const std::string path = m_folder + "/menus/" + std::to_string(id) + ".menu";
        const std::string text = readFile(path, readOk);
        auto t = std::make_unique<MenuTemplate>();
        std::vector<std::string> errors;
        if (!readOk || !parseMenuTemplate(text, path, *t, &errors)) {
            for (const auto& e : errors)
                VL_LOG_ERROR("%s", e.c_str());
            t.reset();
        }
        it = m_menus.emplace(id, std::move(t)).first;
    }
    if (!it->second)
        reportMissing("menus", id);
    return it->second.get();
}

// Tells only that the file exists; menu() can still return null for the same id if the text does
// not parse.
bool Resources::hasMenu(UINT id) const
{
    return QFileInfo::exists(QString::fromStdString(m_folder + "/menus/" + std::to_string(id) + ".menu"));
}

// Returns a null image on failure and leaves the substitute to the caller. It locks m_mutex itself
// to report, so cursor() calls it before taking that lock.
QImage Resources::picture(const char* kind, UINT id)
{
    QImage image(QString::fromStdString(m_folder + "/" + kind + "/" + std::to_string(id) + ".png"));
    if (image.isNull()) {
        std::lock_guard lock(m_mutex);
        reportMissing(kind, id);
    }
    return image;
}

namespace {
// A visible stand-in for a missing picture: a crossed box.
QImage placeholder()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::red);
    // A one-pixel outline reaches one pixel past the given width and height, so 15 covers pixels 0
    // to 15.
    p.drawRect(0, 0, 15, 15);
    p.drawLine(0, 0, 15, 15);
    p.drawLine(15, 0, 0, 15);
    return image;
}
} // namespace

QImage Resources::bitmap(UINT id)
{
    QImage image = picture("bitmaps", id);
    return image.isNull() ? placeholder() : image;
}

QImage Resources::icon(UINT id)
{
    QImage image = picture("icons", id);
    return image.isNull() ? placeholder() : image;
}

// Unlike bitmap() and icon(), a missing cursor gets no placeholder: its image stays null and its
// hot spot at the default.
CursorImage Resources::cursor(UINT id)
{
    CursorImage result;
    result.image = picture("cursors", id);
    std::lock_guard lock(m_mutex);
    if (!m_hotSpotsRead) {
        // Set before the file is opened, so a missing hot spot file is not tried again on each
        // cursor.
        m_hotSpotsRead = true;
        std::ifstream in(m_folder + "/cursors/hotspots.tsv");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            UINT cid = 0;
            int x = 0, y = 0;
            // A line holds id, x and y parted by white space; further columns are ignored and
            // lines that do not fit are skipped.
            if (line.empty() || line[0] == '#' || !(fields >> cid >> x >> y))
                continue;
            m_hotSpots[cid] = CPoint(x, y);
        }
    }
    // The null test also protects the clamp, whose upper bound would be -1 for an empty picture.
    // In a picture 32 pixels wide, a hot spot at x = 40 is moved to 31.
    if (auto it = m_hotSpots.find(id); it != m_hotSpots.end() && !result.image.isNull())
        result.hotSpot = CPoint(std::clamp<int>(it->second.x, 0, result.image.width() - 1),
                                std::clamp<int>(it->second.y, 0, result.image.height() - 1));
    return result;
}

// Collects problems instead of logging them, in name order within each kind. A folder that does
// not exist has no entries and so adds no error.
std::vector<std::string> Resources::verifyAll()
{
    std::vector<std::string> errors;
    const QDir root(QString::fromStdString(m_folder));
    for (const char* kind : {"dialogs", "menus", "bitmaps", "icons", "cursors"}) {
        const QDir dir(root.filePath(kind));
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
            if (fi.fileName() == "hotspots.tsv")
                continue;
            UINT id = 0;
            // The stores look files up by number, so a file with another name could not be
            // requested.
            if (!idFromFileName(fi.fileName(), id)) {
                errors.push_back(fi.filePath().toStdString() + ": the file name is not a resource id");
                continue;
            }
            const std::string path = fi.filePath().toStdString();
            bool readOk = false;
            if (fi.suffix() == "json") {
                DialogTemplate t;
                const std::string text = readFile(path, readOk);
                if (!readOk)
                    errors.push_back(path + ": cannot be read");
                else
                    parseDialogTemplate(text, path, t, &errors);
            } else if (fi.suffix() == "menu") {
                MenuTemplate t;
                const std::string text = readFile(path, readOk);
                if (!readOk)
                    errors.push_back(path + ": cannot be read");
                else
                    parseMenuTemplate(text, path, t, &errors);
            } else if (fi.suffix() == "png") {
                if (QImage(fi.filePath()).isNull())
                    errors.push_back(path + ": not a picture");
            } else {
                errors.push_back(path + ": unexpected file");
            }
        }
    }
    return errors;
}

CSize dialogBaseUnits(const std::string& face, int points)
{
    QFont font(QString::fromStdString(face));
    font.setPointSize(points);
    const QFontMetrics fm(font);
    const int width =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width covers 52 letters, so width / 26 is twice the average; adding 1 and halving rounds
    // it. A width of 338 gives 13 and then 7, for an average of 6.5.
    return CSize((width / 26 + 1) / 2, fm.height());
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height. With a base of 6 by 13, x = 50 becomes 75 and y = 14 becomes 22, rounded down. Edges are
// converted rather than sizes, so rectangles that touch in units still touch in pixels.
CRect dialogUnitsToPixels(const CRect& dlu, CSize base)
{
    auto x = [&](int v) { return v * base.cx / 4; };
    auto y = [&](int v) { return v * base.cy / 8; };
    return CRect(x(dlu.left), y(dlu.top), x(dlu.right), y(dlu.bottom));
}

QImage themeIcon(const char* name, int size, bool disabled)
{
    if (!name || !*name || size <= 0)
        return QImage();
    // Desktops without a theme of their own (and the offscreen platform, which also knows no icon folders)
    // still find the standard pictures in Adwaita, which the program's packages bring.
    static const bool themeSet = [] {
        // This runs once, on the first icon request, because it changes Qt's theme settings for
        // the whole program.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        // The hicolor theme is the common fallback that others build on, so it is treated like
        // having no theme; a real desktop theme is kept.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)themeSet;
    const QIcon icon = QIcon::fromTheme(QString::fromUtf8(name));
    if (icon.isNull())
        return QImage();
    // The theme may have only smaller pictures, so callers should use the returned image's own
    // size instead of assuming the requested one.
    const QPixmap pixmap = icon.pixmap(QSize(size, size), disabled ? QIcon::Disabled : QIcon::Normal);
    return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace vl
