/*
 * Turns a LOGFONT into the FontData behind a CFont. Both creation calls end in makeFontData, which
 * either takes a music face down a separate path with computed metrics, or resolves the face name
 * to a family, builds a QFont and measures it. Either way a positive height means ascent plus
 * descent and a negative one the em size, and the LOGFONT is kept beside the derived metrics.
 */
#include "platform/gdi/Font.h"

#include "platform/gdi/GdiData.h"
#include "platform/music_font/MusicFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <cmath>
#include <cstring>

namespace vl {

namespace {

// Height of a LOGFONT of height 0.
constexpr int kDefaultCellHeight = 16;

struct Alias
{
    const char* face;
    const char* family;
};
// Matched before installed fonts are looked up, so "Arial" gives Liberation Sans even where an
// Arial is installed.
constexpr Alias kAliases[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

} // namespace

// A null or empty face matches no alias and skips the font database, so the pitch and family bits
// alone decide.
CString resolveFontFamily(const char* faceName, BYTE pitchAndFamily)
{
    const char* face = faceName ? faceName : "";
    for (const Alias& a : kAliases)
        if (compareNoCase(face, a.face) == 0)
            return a.family;
    if (*face && QFontDatabase::hasFamily(QString::fromUtf8(face)))
        return face;
    // Unknown faces never reach fontconfig's guesses: the family bits choose one of three faces.
    const int family = pitchAndFamily & 0xF0;
    if (family == FF_ROMAN)
        return "Liberation Serif";
    // The low two bits hold the pitch: a fixed-pitch request gets the monospaced face even without
    // FF_MODERN, but FF_ROMAN has already won by then.
    if (family == FF_MODERN || (pitchAndFamily & 0x03) == FIXED_PITCH)
        return "Liberation Mono";
    return "Liberation Sans";
}

std::shared_ptr<FontData> makeFontData(const LOGFONT& lfIn)
{
    auto d = std::make_shared<FontData>();
    d->lf = lfIn;
    // The name is read as a C string below, so a face filling the whole array must be cut here
    // first.
    d->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    const LOGFONT& lf = d->lf;
    const LONG height = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;

    if (MusicFont::isMusicFace(lf.lfFaceName)) {
        d->music = &MusicFont::instance();
        constexpr double cellEm = MusicFont::kAscentEm + MusicFont::kDescentEm;
        const double cell = height > 0 ? height : -height * cellEm;
        d->emPixels = height > 0 ? height / cellEm : -height;
        d->ascent = static_cast<int>(std::lround(cell * MusicFont::kAscentEm / cellEm));
        // Taken as the remainder so that both parts add up to the rounded cell; rounding each
        // alone could turn a cell of 21 split evenly into 11 + 11 = 22.
        d->descent = static_cast<int>(std::lround(cell)) - d->ascent;
        d->internalLeading = d->ascent + d->descent - static_cast<int>(std::lround(d->emPixels));
        d->aveCharWidth = static_cast<int>(std::lround(d->emPixels / 4));
        d->maxCharWidth = static_cast<int>(std::lround(d->emPixels));
        return d;
    }

    QFont f(resolveFontFamily(lf.lfFaceName, lf.lfPitchAndFamily).c_str());
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    // Zero or negative weights become normal; 1000 is the top of QFont's range.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    int pixels = -height;
    if (height > 0) {
        // A cell height: scale the em so that ascent plus descent come to the requested height.
        QFont probe(f);
        // Measured at a large size to keep rounding small. If ascent and descent come to 1150
        // here, a height of 16 gives 16 / 1.15 = 13.9, so 14 pixels.
        probe.setPixelSize(1000);
        const QFontMetricsF pm(probe);
        const double cellPerEm = (pm.ascent() + pm.descent()) / 1000.0;
        pixels = static_cast<int>(std::lround(height / (cellPerEm > 0 ? cellPerEm : 1.0)));
    }
    // A tiny cell height can round to 0, which setPixelSize does not accept.
    pixels = std::clamp(pixels, 1, 32767);
    f.setPixelSize(pixels);
    // lfWidth is a wanted average character width, turned into a percentage of the unstretched
    // one: 9 over a natural 6 gives 150. Zero keeps the natural width.
    if (lf.lfWidth > 0) {
        const int natural = QFontMetrics(f).averageCharWidth();
        if (natural > 0)
            f.setStretch(std::clamp(static_cast<int>(lf.lfWidth * 100 / natural), 1, 4000));
    }
    d->font = f;
    d->emPixels = pixels;
    // Measured only after size and stretch are set, so the widths include both.
    const QFontMetrics fm(f);
    d->ascent = fm.ascent();
    d->descent = fm.descent();
    d->internalLeading = std::max(0, d->ascent + d->descent - pixels);
    d->externalLeading = std::max(0, fm.leading());
    d->aveCharWidth = fm.averageCharWidth();
    d->maxCharWidth = fm.maxWidth();
    return d;
}

} // namespace vl

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont)
        return FALSE;
    return adopt(vl::makeFontData(*logFont));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // The zeroed struct and the copy limit together keep the name terminated; a null name leaves
    // it empty.
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    return GetObject(sizeof(LOGFONT), logFont);
}
