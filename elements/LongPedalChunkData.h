#pragma once
// Pedal lines: CLongPedalChunkData keeps an ordered list of steps (CLongPedalStepChunk: the press, the
// re-pedal points and the release, each a measure element) and draws through one CLongPedalChunk piece per
// measure it crosses. Kind 8 is a bracket along the base with end strokes and a notch at each inner step;
// kind 7 a line rising from the base to base + height. Every step stands for sustain controller events of
// its staff's instruments, and keeps a memory-only visiting copy (CLongPedalStepVisitingChunk) in the same
// system's measures of the other staves of its group.

#include "elements/ControlChange.h"
#include "elements/LineChunk.h"
#include "elements/LongChunkEnd.h"

#include <cstdint>
#include <vector>

class CLongPedalStepChunk;
class CLongPedalStepVisitingChunk;

class CLongPedalChunkData : public CLongChunkData
{
public:
    static constexpr std::int32_t kLine = 7;
    static constexpr std::int32_t kBracket = 8;
    static constexpr std::uint32_t kDefaultBase = 0x087FF000;
    static constexpr std::int32_t kDefaultHeight = 2304;
    static constexpr UINT kBracketCommand = 16534;
    static constexpr UINT kLineCommand = 16535;
    static constexpr UINT kInsertText = 44131;
    static constexpr UINT kDeleteText = 44132;

    CLongPedalChunkData(std::uint32_t id, std::int32_t kind);
    // Destroys every piece and every step.
    ~CLongPedalChunkData() override;

    // A new line of the kind in the first measure's staff with a step at each end; null when it could not
    // be made.
    static CLongPedalChunkData* Create(CUndoTransaction* transaction, std::int32_t kind,
                                       CMeasure* firstMeasure, std::uint32_t firstPosition,
                                       CMeasure* lastMeasure, std::uint32_t lastPosition);

    // The spanner body, then kind, base, height and the step ids (kept in list 2 while loading).
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void ResolveLinks(CScoreObject* object) override;
    void Rebuild() override;
    void Arrange() override;
    bool IsComplete() const override { return m_steps.size() >= 2; }
    void AttachAnchor(CLongChunkEnd*) override {}
    void DetachAnchor(CLongChunkEnd* anchor) override;
    std::int32_t GetVariant() const override { return m_kind; }
    void SetVariant(std::int32_t kind) override { m_kind = kind == kLine ? kLine : kBracket; }
    // One group "Delete pedal": base and height, every step, then the data.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CollectLinked(std::vector<CScoreObject*>& touched) override;
    CChunk* GetFirstElement() const override { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CChunk* GetLastElement() const override { return m_pieces.empty() ? nullptr : m_pieces.back(); }
    std::uint32_t GetBasePitchEx() const override { return m_base; }
    void SetBasePitchEx(std::uint32_t value) override { m_base = value; }
    std::int32_t GetProperty0() const override { return m_height; }
    void SetProperty0(std::int32_t value) override { m_height = value; }
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;
    // Steps only.
    bool AddAssociated(CScoreObject* element) override;
    bool RemoveAssociated(CScoreObject* element) override;

    bool AssociateStep(CUndoTransaction* transaction, CLongPedalStepChunk* step);
    bool DeassociateStep(CUndoTransaction* transaction, CLongPedalStepChunk* step);
    // Direct forms: the step is appended and the list sorted, or it leaves the list; the step is told.
    void AddStep(CLongPedalStepChunk* step);
    void RemoveStep(CLongPedalStepChunk* step);

    const std::vector<CLongPedalStepChunk*>& GetSteps() const { return m_steps; }
    const std::vector<CLongChunk*>& GetPieces() const { return m_pieces; }
    std::int32_t GetKind() const { return m_kind; }
    LONG GetTotalLength() const { return m_totalLength; }

private:
    void SortSteps();

    std::vector<CLongPedalStepChunk*> m_steps;
    std::vector<CLongChunk*> m_pieces;
    std::int32_t m_kind;
    std::uint32_t m_base = kDefaultBase;
    std::int32_t m_height = kDefaultHeight;
    LONG m_totalLength = 1;
};

class CLongPedalChunk : public CLineChunk
{
public:
    CLongPedalChunk(std::uint32_t id, CLongPedalChunkData* data, std::vector<CLongChunk*>* list);

    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    UINT GetPaletteId(const CLayoutArea*) const override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    std::uint32_t GetVerticalPosition() const override;
    // One area over the piece between the line's base and top.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // The handles of the steps in the piece's measure (CLongPedalStepChunk::LayOut).
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;

    // The steps that lie in the piece's measure, refreshed by the data's Arrange.
    std::vector<CLongPedalStepChunk*> m_steps;
};

class CLongPedalStepChunk : public CLongChunkEnd, public IControlChange
{
public:
    explicit CLongPedalStepChunk(std::uint32_t id);
    // The visitors, then the controller events, then the anchor.
    ~CLongPedalStepChunk() override;

    // A new step at the position joined to the data; null when it could not be made.
    static CLongPedalStepChunk* Create(CUndoTransaction* transaction, CMeasure* measure,
                                       std::uint32_t position, CLongPedalChunkData* data);

    // The grid is whole only once everything is loaded: the visitors are made then.
    void AfterLoad() override;
    // Leaves its line first, then its measure.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    bool AttachToMeasure(CMeasure* measure, Join join = Join::kInPlace) override;
    bool DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed) override;
    void SetPosition(std::uint32_t position) override;

    // Drag handle flags: along the row, the line's base, the line's top.
    static constexpr std::int32_t kDragsAlong = 1;
    static constexpr std::int32_t kDragsBase = 2;
    static constexpr std::int32_t kDragsTop = 4;
    // Handles at x (row coordinates): the first and the last step one at the base and one at the top,
    // every other step one at the top.
    void LayOut(CLayoutNodePool& pool, CLineStaff& row, LONG x);
    // Flag 2 moves the line's base to y, flag 4 its top (the height becomes y less the base), flag 1 drags
    // the step along the row to x.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;

    CLongPedalChunkData* GetPedalData() const;
    bool IsFirstStep() const;
    bool IsLastStep() const;

    // The press (first step: 0 then 127 for each voice), the release (last: 0 for each voice) and a
    // re-pedal point (0, 0, 127 for each voice); nothing without a line.
    int GetEventCount() const override;
    int GetVoice(int index) const override;
    int GetController(int index) const override;
    int GetValue(int index) const override;
    bool SetValue(CUndoTransaction*, int, int) override { return false; }
    std::int32_t GetTimePosition(int index) const override;
    bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time) override;

    void RefreshVisitors();
    const std::vector<CLongPedalStepVisitingChunk*>& GetVisitors() const { return m_visitors; }
    void ForgetVisitor(const CLongPedalStepVisitingChunk* visitor);

private:
    std::vector<CLongPedalStepVisitingChunk*> m_visitors;
};

class CLongPedalStepVisitingChunk : public CMeasureChunk, public IControlChange
{
public:
    CLongPedalStepVisitingChunk(std::uint32_t id, CLongPedalStepChunk* owner);
    ~CLongPedalStepVisitingChunk() override;

    bool WriteRecord(CScoreWriteStream&, bool) override { return true; }
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    bool Delete(CUndoTransaction*, int) override { return false; }

    int GetEventCount() const override;
    int GetVoice(int index) const override;
    int GetController(int index) const override;
    int GetValue(int index) const override;
    bool SetValue(CUndoTransaction* transaction, int index, int value) override;
    std::int32_t GetTimePosition(int index) const override;
    bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time) override;

    CLongPedalStepChunk* GetOwner() const { return m_owner; }
    void ClearOwner() { m_owner = nullptr; }
    void PlaceAt(std::uint32_t position);

private:
    CLongPedalStepChunk* m_owner;
};
