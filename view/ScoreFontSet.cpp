/*
 * Creates the score's fonts when they are first needed and selects them into the attached device
 * context. Attach sets the context and the staff space that fonts are scaled by, and a change of
 * either empties the cache. SelectFont resolves a slot, builds its font if the cache lacks it, and
 * selects it. Attach has to come first, as SelectFont does nothing without a context.
 */
#include "view/ScoreFontSet.h"

#include "platform/gdi/DC.h"
#include "platform/music_font/MusicFont.h"

#include <cstring>

namespace {

struct SlotSpec
{
    const char* face; // null: the face comes from the document's settings
    int base;         // height in 75ths of a staff space
    bool bold;
    bool italic;
    int fallback; // the slot used instead while no document settings are attached, or -1
};

// The position in the table is the slot number. Slots without a face all fall back to 2 or 4,
// which have a face and no fallback of their own, so one redirection is enough.
constexpr SlotSpec kSlots[CScoreFontSet::kSlotCount] = {
    {vl::MusicFont::kFaceName, 480, false, false, -1},
    {vl::MusicFont::kFaceName, 576, false, false, -1},
    {"Times New Roman", 160, true, true, -1},
    {"Times New Roman", 240, true, true, -1},
    {"Arial", 120, false, false, -1},
    {"Arial", 168, true, false, -1},
    {nullptr, 216, true, true, 2},
    {nullptr, 308, true, true, 4},
    {nullptr, 160, true, true, 4},
    {nullptr, 200, true, true, 2},
    {nullptr, 208, true, true, 2},
    {nullptr, 192, false, true, 2},
    {"Arial", 160, false, false, -1},
    {"Arial", 100, true, false, -1},
    {"Arial", 100, false, false, -1},
    {nullptr, 240, true, true, 2},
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
    const SlotSpec& spec = kSlots[slot];
    lf = LOGFONT{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // The division drops the fraction: with a staff space of 10, base 480 gives 64 and base 216
    // gives 28. GDI reads a positive height as the cell height.
    lf.lfHeight = m_staffSpace * spec.base / 75;
    lf.lfWeight = spec.bold ? FW_BOLD : 0;
    lf.lfItalic = spec.italic ? 1 : 0;
    // The structure was zeroed above, so copying one character less than the field holds keeps the
    // name terminated. The face is not null here, because SelectFont has already replaced the
    // slots without one.
    std::strncpy(lf.lfFaceName, spec.face, LF_FACESIZE - 1);
}

void CScoreFontSet::SelectFont(int slot)
{
    if (!m_dc || slot < 0 || slot >= kSlotCount)
        return;
    // The text-symbol slots are shaped by document settings; without them they borrow a fixed face.
    if (kSlots[slot].fallback >= 0)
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
    // GDI requires a transform even for metrics. Each FIXED holds its fraction first, so {0, 1} is
    // 1.0. The question concerns the font selected in the context at that moment.
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    return dc->GetGlyphOutline(code, GGO_METRICS, &gm, 0, nullptr, &identity) != GDI_ERROR;
}
