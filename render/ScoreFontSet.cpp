#include "render/ScoreFontSet.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/gdi/DC.h"
#include "platform/music_font/MusicFont.h"

#include <algorithm>
#include <cstring>

namespace {

struct SlotSpec
{
    const char* face; // the fixed face, or the face of a settings group before it is set
    int base;         // height in 75ths of a staff space
    bool bold;
    bool italic;
    int fallback; // the slot used instead while no document settings are attached, or -1
    UINT faceId;  // document setting of the face, 0 for a fixed face
    UINT sizeId;  // document setting of the size in percent, or 0
    bool styled;  // bold, italic and underline are the settings after the face's
};

constexpr const char* kTextFace = "Times New Roman";

// The "Text symbols" groups hold face, bold, italic, underline and size at consecutive ids.
constexpr SlotSpec textSymbol(int base, UINT group, int fallback)
{
    return {kTextFace, base, true, true, fallback, group, group + 4, true};
}

constexpr SlotSpec kSlots[CScoreFontSet::kSlotCount] = {
    {vl::MusicFont::kFaceName, 480, false, false, -1, 0, 0, false},
    {vl::MusicFont::kFaceName, 576, false, false, -1, 0, 8278, false}, // sized as the coda words
    {kTextFace, 160, true, true, -1, 0, 0, false},
    {kTextFace, 240, true, true, -1, 0, 0, false},
    {"Arial", 120, false, false, -1, 0, 0, false},
    {"Arial", 168, true, false, -1, 0, 0, false},
    textSymbol(216, 8280, 2), // tempo
    textSymbol(308, 8256, 4), // multi-measure rests
    textSymbol(160, 8262, 4), // tuplets
    textSymbol(200, 8268, 2), // dynamics
    textSymbol(208, 8274, 2), // coda markings
    textSymbol(192, 8286, 2), // expression
    {"Arial", 160, false, false, -1, 0, 0, false},
    {"Arial", 100, true, false, -1, 0, 0, false},
    {"Arial", 100, false, false, -1, 0, 0, false},
    {kTextFace, 240, true, true, 2, 8213, 8214, false}, // octavas
};

} // namespace

CScoreFontSet::CScoreFontSet() = default;

CScoreFontSet::~CScoreFontSet() = default;

void CScoreFontSet::Attach(CDC* dc, int staffSpace)
{
    if (dc != m_dc || staffSpace != m_staffSpace) {
        ReleaseFonts();
        m_dc = dc;
        m_staffSpace = staffSpace;
    }
    if (m_dc) {
        m_dc->SetBkMode(TRANSPARENT);
        m_dc->SetTextAlign(TA_BASELINE);
    }
}

void CScoreFontSet::ReleaseFonts()
{
    for (int i = 0; i < kSlotCount; ++i) {
        m_fonts[i].DeleteObject();
        m_created[i] = false;
    }
}

void CScoreFontSet::buildLogFont(int slot, LOGFONT& lf) const
{
    const SlotSpec& entry = kSlots[slot];
    const IPropertiesOwner* settings = m_settingsSource;
    lf = LOGFONT{};
    lf.lfCharSet = DEFAULT_CHARSET;
    int height = m_staffSpace * entry.base / 75;
    if (entry.sizeId && settings) {
        // An absent size reads as -1; a damaged one must not flip the height's meaning or fill the page.
        int size = settings->GetPrefInt(entry.sizeId);
        if (size <= 0)
            size = 100;
        height = std::min(size, 1000) * height / 100;
    }
    lf.lfHeight = height;
    bool bold = entry.bold, italic = entry.italic, underline = false;
    if (entry.styled && settings) {
        bold = settings->GetPrefBool(entry.faceId + 1);
        italic = settings->GetPrefBool(entry.faceId + 2);
        underline = settings->GetPrefBool(entry.faceId + 3);
    }
    lf.lfWeight = bold ? FW_BOLD : 0;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    // A face name longer than a LOGFONT holds keeps its first 31 characters.
    const CString face = entry.faceId && settings ? settings->GetPrefString(entry.faceId) : CString();
    std::strncpy(lf.lfFaceName, face.IsEmpty() ? entry.face : face.c_str(), LF_FACESIZE - 1);
}

void CScoreFontSet::SelectFont(int slot)
{
    if (!m_dc || slot < 0 || slot >= kSlotCount)
        return;
    // The text-symbol slots are shaped by document settings; without them they borrow a fixed face.
    if (!m_settingsSource && kSlots[slot].fallback >= 0)
        slot = kSlots[slot].fallback;
    if (!m_created[slot]) {
        LOGFONT lf;
        buildLogFont(slot, lf);
        m_fonts[slot].DeleteObject();
        m_fonts[slot].CreateFontIndirect(&lf);
        m_heights[slot] = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        m_created[slot] = true;
    }
    m_dc->SelectObject(&m_fonts[slot]);
}

bool GlyphExists(CDC* dc, unsigned char code)
{
    if (!dc)
        return false;
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    return dc->GetGlyphOutline(code, GGO_METRICS, &gm, 0, nullptr, &identity) != GDI_ERROR;
}
