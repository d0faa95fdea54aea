/*
 * Draws and hit-tests one measure's share of a tuplet bracket, taking counts, label, voice and
 * heights from the tuplet's shared data. CreateHitAreas sets the piece's rectangle first, and Draw
 * later works outward from it to find where the whole bracket starts and ends. Each piece
 * therefore describes the same bracket and shows only its own part. A piece whose data has been
 * detached draws nothing, gets no area and refuses deletion.
 */
#include "elements/TupletChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/TupletChunkData.h"
#include "host/settings/PropertiesOwner.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

namespace {

constexpr UINT kTabBeamsPref = 72;
constexpr UINT kBracketStyleSetting = 8208;
constexpr UINT kBracketAngleSetting = 8209;
constexpr int kFlat = 0, kNone = 3;

// Any missing link on the way from measure to document preferences gives the fallback, so a piece
// outside a document still draws.
int documentSetting(const CMeasure* measure, UINT id, int fallback)
{
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    const CSystemManager* manager = system ? system->GetManager() : nullptr;
    const IPropertiesOwner* owner = manager ? manager->GetDocumentPreferences() : nullptr;
    return owner && owner->GetPreferences() ? owner->GetPrefInt(id) : fallback;
}

bool programFlag(UINT id, bool fallback)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPreferences() ? program->GetPrefBool(id) != FALSE : fallback;
}

} // namespace

CTupletChunk::CTupletChunk(std::uint32_t id, CTupletChunkData* data)
    : CLongChunk(vl::makeTag("tup~"), id), m_data(data)
{
}

// After DetachData the pointer is null and the data's list is left alone. Only a piece that goes
// before its data takes itself off that list.
CTupletChunk::~CTupletChunk()
{
    if (m_data)
        m_data->ForgetPiece(this);
}

bool CTupletChunk::Delete(CUndoTransaction* transaction, int)
{
    return m_data && m_data->Delete(transaction, 0);
}

UINT CTupletChunk::GetPaletteId(const CLayoutArea*) const
{
    return m_data ? m_data->GetPaletteCommand() : 0;
}

// Checked from widest to narrowest: mode bit 1 accepts everything, and mask 0x40 needs a tuplet
// command or none. The last case needs both bits and no command, so mask 0x10010 with command 0
// passes while 0x10 alone does not.
bool CTupletChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT command, DWORD mode) const
{
    if (mode & 1)
        return true;
    if ((mask & 0x40) && (CTupletChunkData::IsPaletteCommand(command) || command == 0))
        return true;
    if (mask & (0x100 | 0x400 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && command == 0;
}

CLongChunkData* CTupletChunk::GetData() const
{
    return m_data;
}

// Begin and end follow from the place in the data's list, so the only piece of a short tuplet is
// both.
bool CTupletChunk::IsBegin() const
{
    return m_data && !m_data->GetPieces().empty() && m_data->GetPieces().front() == this;
}

bool CTupletChunk::IsEnd() const
{
    return m_data && !m_data->GetPieces().empty() && m_data->GetPieces().back() == this;
}

std::uint32_t CTupletChunk::GetVerticalPosition() const
{
    return m_data ? m_data->GetBracketPosition(0) : CTupletChunkData::kDefaultBracket;
}

CLongChunkData* CTupletChunk::GetOffsetsData() const
{
    return m_data;
}

void CTupletChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area)
        area = GetFirstLayoutArea();
    if (!area || !m_data)
        return;
    const bool tablature = m_data->IsOnTablatureStaff();
    int state = static_cast<int>(flags);
    // Brackets on a tablature staff show only in the editing view, and then in the hidden look, unless
    // note values are printed there (as they are by default, like the strings' rhythm marks).
    if (tablature && !programFlag(kTabBeamsPref, true)) {
        if (context.IsCleanOutput() || !(flags & 8))
            return;
        state |= 0x10;
    }
    if (m_data->IsSelected())
        state |= 1;
    const int style = documentSetting(GetMeasure(), kBracketStyleSetting, kFlat);
    const bool angle = documentSetting(GetMeasure(), kBracketAngleSetting, 0) != 0;
    const int size = area->GetRowLineSpacing();
    // Sums are made in 64 bits and cut to the int range, so extreme layout values cannot overflow.
    const auto fit = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int64_t start = std::int64_t{area->m_rect.left} - GetLengthBefore();
    std::int64_t end = std::int64_t{area->m_rect.right} + GetLengthAfter();
    // The last piece's rectangle already includes the end offset, added in CreateHitAreas. The
    // other pieces add it here, so that all of them arrive at the same bracket end.
    if (!IsEnd())
        end += m_data->GetEndOffset(size);
    const auto begin = static_cast<int>(m_data->GetBracketPosition(0));
    // Flat and none use the begin height for both ends; the other styles slope to the second
    // height.
    const int finish =
        style == kFlat || style == kNone ? begin : static_cast<int>(m_data->GetBracketPosition(1));
    // Every push needs its pop below, which is why all early returns come before this line.
    context.PushElementColors(static_cast<signed char>(state), m_data->GetVoice(), 0);
    context.RenderTupletBracket(fit(start), begin, static_cast<int>(area->m_rect.left),
                                static_cast<int>(area->m_rect.right), fit(end), finish, m_data->GetLabel(),
                                style, tablature, angle);
    context.PopElementColors(1);
}

void CTupletChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    if (!m_data)
        return;
    LONG end = dx + GetExtentEnd();
    if (IsEnd())
        end += m_data->GetEndOffset(row.GetLineSpacing());
    const std::int64_t a = m_data->GetBracketPosition(0), b = m_data->GetBracketPosition(1);
    // The heights may stand in either order. With both at 0x08800E00 the area runs from 0x08800C00
    // to 0x08801000.
    const auto low = static_cast<LONG>(std::max<std::int64_t>(std::min(a, b) - 512, INT32_MIN));
    const auto high = static_cast<LONG>(std::min<std::int64_t>(std::max(a, b) + 512, INT32_MAX));
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, dx + GetExtentBegin(), low, end, high, 0);
        row.AddArea(index);
    }
}
