#pragma once
// Pedal marks: Ped (pedal down, kind 1) and the star (pedal up, any other kind) at a time position of a
// measure. Both drive the sustain controller of every staff in the mark's staff group: the mark keeps an
// invisible visiting copy in the measure of the same system of each other staff of the group, which
// answers the controller questions for the instruments of its own staff. Copies live in memory only: they
// are never written, listed by their measure's record, hit, drawn, pasted or deleted on their own; they go
// with their owner, and one destroyed with its measure lets its owner know.

#include "elements/ControlChange.h"
#include "score/MeasureChunk.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CVisitingPedalChunk;

class CPedalBaseChunk : public CSimpleMeasureChunk, public IControlChange
{
public:
    static constexpr std::uint32_t kPositionWord = 0x087FF900;
    static constexpr int kSustainController = 64;
    static constexpr std::uint16_t kStar = 0;
    static constexpr std::uint16_t kPed = 1;

    CPedalBaseChunk(std::uint32_t id, std::uint32_t tag, std::uint16_t kind);

    void FinishSymbol() override {}

    // The sustain events of the kind: Ped sets 0 then 127 for each voice, the star 0 for each voice.
    int GetEventCount() const override;
    int GetVoice(int index) const override;
    int GetController(int index) const override;
    int GetValue(int index) const override;
    // The values follow from the kind: nothing to change.
    bool SetValue(CUndoTransaction*, int, int) override { return false; }
    std::int32_t GetTimePosition(int index) const override;
    bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time) override;
};

class CPedalChunk : public CPedalBaseChunk
{
public:
    static constexpr UINT kPedCommand = 16532;
    static constexpr UINT kStarCommand = 16533;
    static constexpr UINT kInsertPedText = 44036;
    static constexpr UINT kInsertStarText = 44037;

    CPedalChunk(std::uint32_t id, std::uint16_t kind);
    // Destroys its visitors.
    ~CPedalChunk() override;

    // A new mark at the position, in one undo step named after the kind; null when it could not be made.
    static CPedalChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint16_t kind,
                               std::uint32_t position);

    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override;
    void FinishSymbol() override;
    // Both refresh the visitors; leaving the measure takes them away.
    bool AttachToMeasure(CMeasure* measure, Join join = Join::kInPlace) override;
    bool DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed) override;
    void SetPosition(std::uint32_t position) override;

    // Makes the visitors agree with the staff group and the system of the mark.
    void RefreshVisitors();
    const std::vector<CVisitingPedalChunk*>& GetVisitors() const { return m_visitors; }
    // A visitor being destroyed by its measure.
    void ForgetVisitor(const CVisitingPedalChunk* visitor);

private:
    std::vector<CVisitingPedalChunk*> m_visitors;
};

class CVisitingPedalChunk : public CPedalBaseChunk
{
public:
    CVisitingPedalChunk(std::uint32_t id, std::uint16_t kind, CPedalChunk* owner);
    ~CVisitingPedalChunk() override;

    bool WriteRecord(CScoreWriteStream&, bool) override { return true; }
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    // A copy goes with its owner only.
    bool Delete(CUndoTransaction*, int) override { return false; }
    bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time) override;

    CPedalChunk* GetOwner() const { return m_owner; }
    void ClearOwner() { m_owner = nullptr; }
    // The owner's position, without telling anyone but the measure's order.
    void PlaceAt(std::uint32_t position);

private:
    CPedalChunk* m_owner;
};

namespace vl {

// The staves of the staff's group other than itself, upward to the group's first and downward to its
// last; none for a staff outside a group.
std::vector<CStaff*> OtherStavesOfGroup(const CStaff* staff);
// The measures of the owner's system in the other staves of its group, where its visitors belong.
std::vector<CMeasure*> VisitorMeasuresOf(const CMeasureChunk& owner);
// A visitor that no longer belongs: out of its measure and deleted, its owner already cleared.
void DestroyVisitor(CMeasureChunk* visitor);

// Makes an owner's visitors agree with its group and system: visitors elsewhere go, the others take the
// owner's position, and each measure without one gets a new visitor from make(id, measure).
template <class Visitor, class Make>
void RefreshVisitors(const CMeasureChunk& owner, std::vector<Visitor*>& visitors, Make make)
{
    const std::vector<CMeasure*> targets = VisitorMeasuresOf(owner);
    const auto belongs = [&](const Visitor* v) {
        return v->GetMeasure() && std::find(targets.begin(), targets.end(), v->GetMeasure()) != targets.end();
    };
    std::vector<Visitor*> stale;
    for (Visitor* visitor : visitors)
        if (!belongs(visitor))
            stale.push_back(visitor);
    for (Visitor* visitor : stale) {
        std::erase(visitors, visitor);
        visitor->ClearOwner();
        DestroyVisitor(visitor);
    }
    for (Visitor* visitor : visitors)
        visitor->PlaceAt(owner.GetPosition());
    for (CMeasure* measure : targets) {
        if (std::any_of(visitors.begin(), visitors.end(),
                        [&](const Visitor* v) { return v->GetMeasure() == measure; }))
            continue;
        Visitor* visitor = make();
        if (!visitor)
            continue;
        visitor->PlaceAt(owner.GetPosition());
        visitors.push_back(visitor);
        visitor->AttachToMeasure(measure);
    }
}

// All of an owner's visitors go.
template <class Visitor> void DestroyVisitors(std::vector<Visitor*>& visitors)
{
    const auto all = std::move(visitors);
    visitors.clear();
    for (Visitor* visitor : all) {
        visitor->ClearOwner();
        DestroyVisitor(visitor);
    }
}

} // namespace vl
