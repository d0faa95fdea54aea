// CStemChunk: the performance groups of its articulation record.

#include "elements/LineChunk.h"
#include "elements/StemChunk.h"
#include "midi/MidiAccent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiStaccatoTenuto.h"
#include "midi/MidiStemOrnaments.h"
#include "midi/MidiTempoGroups.h"
#include "midi/MidiVelocityGroups.h"

// Appends one kind for each mark that is set, after those of the base class. The kinds are the
// keys that MakeMidiGroup turns into groups, so a new kind pushed here needs a matching case
// there.
void CStemChunk::CollectMidiGroupKinds(std::vector<int>& kinds) const
{
    CDurationChunk::CollectMidiGroupKinds(kinds);
    const CArticulationSet& marks = GetArticulations();
    // Only nonzero counts, so a mark above (255) and one below (1) give the same kind.
    if (marks.Get(1))
        kinds.push_back(CMidiAccent::kAccent);
    if (marks.Get(2))
        kinds.push_back(CMidiAccent::kSoftAccent);
    // One slot with two meanings, so at most one of the two kinds is added.
    if (marks.Get(CArticulationSet::kSforzato) == 1)
        kinds.push_back(CMidiAccent::kSforzato);
    if (marks.Get(CArticulationSet::kSforzato) == 2)
        kinds.push_back(CMidiAccent::kSforzando);
    if (marks.Get(0))
        kinds.push_back(CMidiStaccatoTenuto::kStaccatoKey);
    if (marks.Get(4))
        kinds.push_back(CMidiStaccatoTenuto::kTenutoKey);
    if (marks.Get(5))
        kinds.push_back(CMidiMordent::kPlainKey);
    if (marks.Get(6))
        kinds.push_back(CMidiMordent::kInvertedKey);
    if (marks.Get(7))
        kinds.push_back(CMidiTremolo::kOrderKey);
    if (marks.Get(3))
        kinds.push_back(CMidiTurn::kOrderKey);
}

// Builds a new, still unbound group for one kind; BindMidiGroup attaches it to the stem. The
// velocity and fermata kinds are left to the base class.
CMidiNoteGroup* CStemChunk::MakeMidiGroup(int kind)
{
    constexpr std::uint32_t id = CMidiObject::kNoId;
    switch (kind) {
    case CMidiVelocityAsMod::kOrderKey:
    case CMidiFermata::kOrderKey:
        return CDurationChunk::MakeMidiGroup(kind);
    case CMidiStaccatoTenuto::kStaccatoKey:
    case CMidiStaccatoTenuto::kTenutoKey:
        // One class serves both marks; the flag is true for staccato and false for tenuto.
        return new CMidiStaccatoTenuto(kind == CMidiStaccatoTenuto::kStaccatoKey, id);
    case CMidiMordent::kPlainKey:
    case CMidiMordent::kInvertedKey:
        return new CMidiMordent(kind == CMidiMordent::kInvertedKey, id);
    case CMidiTremolo::kOrderKey:
        return new CMidiTremolo(id);
    case CMidiTurn::kOrderKey:
        return new CMidiTurn(id);
    default:
        // The accent kinds have no case of their own and arrive here, with the kind itself telling
        // the group which accent it is. An unlisted kind would also become an accent.
        return new CMidiAccent(kind, id);
    }
}

// The group's class decides, not its kind: whatever is not an articulation group is bound by the
// base class.
void CStemChunk::BindMidiGroup(CMidiNoteGroup* group)
{
    // The articulation groups take the heads' twins from the stem.
    if (auto* articulation = dynamic_cast<CMidiArticulationGroup*>(group))
        articulation->SetChunk(this);
    else
        CDurationChunk::BindMidiGroup(group);
}

// Writes straight into the record, without a transaction, so no undo step is made here.
void CStemChunk::takeDefaultAmounts()
{
    // Settings 1068, 1064 and 1065 hold the staccato, tenuto and accent percentages, 1066 the fermata's.
    auto amount = [](unsigned id, int fallback) {
        // A setting outside 0 to 127 is replaced by the fallback, not clamped: 200 for staccato
        // gives 50, not 127. The result always fits the byte it is stored in.
        const int value = vl::programSettingInt(id, fallback);
        return static_cast<std::uint8_t>(value < 0 || value > 127 ? fallback : value);
    };
    m_articulations.Set(CArticulationSet::kStaccatoPercent, amount(1068, 50));
    m_articulations.Set(CArticulationSet::kTenutoPercent, amount(1064, 30));
    m_articulations.Set(CArticulationSet::kAccentPercent, amount(1065, 25));
    SetFermataPercent(amount(1066, kDefaultFermataPercent));
}
