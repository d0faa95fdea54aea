#include "score/TransposeJob.h"

#include "elements/ClefChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteChunk.h"
#include "elements/OpArcChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/ProgressSink.h"
#include "score/KeyRelinkHold.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PitchPassHold.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

constexpr std::uint32_t kStepMask = 0xFFFF;
// Ties sit below their heads from the middle line down.
constexpr std::uint32_t kTieBelowLimit = 32772;
// Stems turn at the middle line.
constexpr std::uint32_t kStemTurn = 32773;
// Slur ends and chord symbols keep their height in bits 8..23 of a position word.
constexpr int kWordStepShift = 8;
// A tie chain longer than a measure list could hold is a damaged one.
constexpr int kMaxTieChain = 4096;
constexpr std::uint32_t kTransposeColumnTag = vl::makeTag("vert");
constexpr std::uint32_t kTransposeRestTag = vl::makeTag("rest");
constexpr std::uint32_t kTransposeStemTag = vl::makeTag("stem");

int signedKeyOf(const CMeasure& measure)
{
    const CKeySignatureChunk* key = measure.GetKeySignature();
    return key ? key->GetSignedCount() : 0;
}

int normalisedKey(int key)
{
    while (key > 7)
        key -= 12;
    while (key < -7)
        key += 12;
    return key;
}

// The key signature chains and clef links of every grid the measures belong to.
void transposeRelinkSignatures(const std::vector<CMeasure*>& measures)
{
    std::set<CSystemManager*> grids;
    for (CMeasure* measure : measures)
        if (CStaff* staff = measure ? measure->GetStaff() : nullptr)
            if (CSystemManager* grid = staff->GetSystemManager())
                grids.insert(grid);
    for (CSystemManager* grid : grids)
        grid->RelinkStaffSignatures();
}

} // namespace

CTransposeJob::CTransposeJob(std::vector<CMeasure*> measures, const CTransposeChoice& choice)
    : m_measures(std::move(measures)), m_choice(choice)
{
}

void CTransposeJob::SetMode(CUndoTransaction* transaction, int x, int y, bool askForChord)
{
    m_transaction = transaction;
    m_x = x;
    m_y = y;
    m_askForChord = askForChord;
    m_armed = transaction != nullptr;
}

bool CTransposeJob::RunJob(IProgressSink* progress, void* job)
{
    return static_cast<CTransposeJob*>(job)->Run(progress);
}

bool CTransposeJob::Run(IProgressSink* progress)
{
    if (progress)
        progress->BeginStage(3);
    if (!m_armed) {
        if (progress)
            progress->EndStage();
        return false;
    }
    m_failed = false;
    m_ties.clear();
    m_source.Reset();
    m_target.Reset();
    if (m_choice.mode == CTransposeContext::kClefMode) {
        m_target.clef = m_x;
        m_x = m_y;
        m_y = 0;
    }
    for (CTransposeContext* context : {&m_source, &m_target}) {
        context->oldKey = m_choice.oldKey;
        context->targetKey = m_choice.newKey;
        context->mode = m_choice.mode;
    }
    m_source.clef = m_choice.oldClef;
    {
        // Every moved head asks for its measure's pitch pass and its column's voice arrangement: they
        // run once a measure and once a column, after the new signatures are in force and linked (the
        // arrangement reads the heads' places and written accidentals, which the pass leaves alone).
        const vl::PitchPassHold pitchPasses;
        for (CMeasure* measure : m_measures)
            if (measure)
                TransposeMeasure(*measure);
        if (progress)
            progress->Step(1);
        if (m_choice.mode == CTransposeContext::kKeyMode)
            ChangeKeySignatures(progress);
        else if (m_choice.mode == CTransposeContext::kClefMode)
            ChangeClefs(progress);
        if (progress)
            progress->Step(1);
        transposeRelinkSignatures(m_measures);
        for (CMeasure* measure : m_measures)
            if (measure)
                measure->RecomputePitches();
    }
    // Ties are shaped over the arranged heads.
    DeleteBrokenTies();
    if (progress) {
        progress->Step(1);
        progress->EndStage();
    }
    return true;
}

void CTransposeJob::StartMeasureContexts(CMeasure& measure)
{
    const CClefChunk* start = measure.GetStartClef();
    m_source.clef = start ? start->GetKind() : CClefChunk::kTreble;
    if (m_choice.mode != CTransposeContext::kClefMode)
        m_target.clef = m_source.clef;
    m_measureKey = signedKeyOf(measure);
    for (CTransposeContext* context : {&m_source, &m_target}) {
        context->oldKey = m_measureKey;
        context->targetKey = m_choice.mode == CTransposeContext::kKeyMode ? m_measureKey + m_x : m_measureKey;
    }
    m_target.ComputeInterval(m_source, m_y, m_x);
    m_source.SetKey(m_measureKey);
    m_target.SetKey(m_target.targetKey);
}

bool CTransposeJob::SpellStep(std::uint32_t step, std::uint32_t& result)
{
    const CTransposeContext::Spelling spelled =
        m_target.SpellNote(0, static_cast<std::int32_t>(step) - CTransposeContext::kPositionBase, m_source,
                           m_choice.strategy);
    m_failed = m_failed || spelled.outsideTable;
    const std::int64_t moved = static_cast<std::int64_t>(spelled.position) + CTransposeContext::kPositionBase;
    if (moved < 0 || moved > kStepMask) {
        m_failed = true;
        return false;
    }
    result = static_cast<std::uint32_t>(moved);
    return true;
}

void CTransposeJob::TransposeMeasure(CMeasure& measure)
{
    StartMeasureContexts(measure);
    const std::vector<CMeasureChunk*> elements = measure.GetChunks();
    // Columns, rests and stems are told by their tags: the classes have no subclasses, and the test runs
    // for every element of every measure.
    for (CMeasureChunk* element : elements) {
        if (element->GetTag() == kTransposeColumnTag) {
            const auto* event = static_cast<CVerticalEventChunk*>(element);
            for (int slot = 0; slot < 4; ++slot) {
                CDurationChunk* voice = event->GetVoiceElement(slot);
                const std::uint32_t tag = voice ? voice->GetTag() : 0;
                if (tag == kTransposeRestTag) {
                    auto* rest = static_cast<CRestChunk*>(voice);
                    std::uint32_t step = 0;
                    const std::uint32_t word = rest->GetBasePitch();
                    if (m_choice.moveRests && SpellStep(word & kStepMask, step))
                        rest->ChangeBasePitch(m_transaction, (word & ~kStepMask) | step);
                } else if (tag == kTransposeStemTag) {
                    if (m_choice.voice < 0 || m_choice.voice == slot)
                        TransposeStem(measure, *static_cast<CStemChunk*>(voice));
                }
            }
        } else if (auto* anchor = dynamic_cast<CLongChunkEnd*>(element)) {
            // Each anchor moves the height of the slur's other end, so a slur whose ends both lie in the
            // range moves both.
            auto* slur = dynamic_cast<CSlurChunkData*>(anchor->GetData());
            if (!slur || (anchor->GetTag() >> 8) != (vl::makeTag("slu[") >> 8))
                continue;
            const bool atBegin = !anchor->IsBeginTag();
            const std::uint32_t word = slur->GetHeight(atBegin);
            std::uint32_t step = 0;
            if (SpellStep((word >> kWordStepShift) & kStepMask, step))
                slur->SetHeight(m_transaction, atBegin,
                                (word & ~(kStepMask << kWordStepShift)) | (step << kWordStepShift));
        } else if (auto* clef = dynamic_cast<CClefChunk*>(element)) {
            m_source.clef = clef->GetKind();
            if (m_choice.mode != CTransposeContext::kClefMode)
                m_target.clef = m_source.clef;
            m_target.ComputeInterval(m_source, m_y, m_x);
        } else if (auto* chord = dynamic_cast<CGuitarChordChunk*>(element)) {
            if (m_choice.mode == CTransposeContext::kKeyMode && m_choice.transposeSymbols) {
                CGuitarChunkData data = chord->GetChord();
                data.root = CTransposeContext::TransposeChordNote(data.root, m_target.semitoneShift,
                                                                  m_target.targetKey);
                data.bass = CTransposeContext::TransposeChordNote(data.bass, m_target.semitoneShift,
                                                                  m_target.targetKey);
                chord->ChangeChord(m_transaction, data, chord->GetDisplayMode());
                chord->PickFromLibrary(m_transaction, m_askForChord ? 1 : 0, m_questions);
            }
            const std::uint32_t word = chord->GetPositionWord();
            std::uint32_t step = 0;
            if (SpellStep((word >> kWordStepShift) & kStepMask, step))
                chord->ChangePitchPosition(m_transaction,
                                           (word & ~(kStepMask << kWordStepShift)) | (step << kWordStepShift));
        }
    }
}

void CTransposeJob::TransposeStem(CMeasure& measure, CStemChunk& stem)
{
    m_stemNotes.assign(stem.GetNotes().begin(), stem.GetNotes().end());
    for (CNoteChunk* note : m_stemNotes)
        TransposeNote(measure, *note);
    if (!m_choice.adjustStems || measure.CountUsedVoices() != 1 || stem.GetNotes().empty())
        return;
    const std::uint32_t low = stem.GetNotes().front()->GetStep();
    const std::uint32_t high = stem.GetNotes().back()->GetStep();
    const std::uint32_t middle = (low + high) / 2;
    const std::int32_t height = stem.GetEffectiveLength();
    if ((middle <= kStemTurn && height < 0) || (middle > kStemTurn && height > 0))
        stem.ChangeHeight(m_transaction, -height);
}

void CTransposeJob::RememberTie(CStaff* staff, CLongChunkData& tie)
{
    const std::uint32_t id = tie.GetId();
    const bool known = std::any_of(m_ties.begin(), m_ties.end(),
                                   [&](const RememberedTie& t) { return t.staff == staff && t.id == id; });
    if (known)
        return;
    m_ties.push_back({staff, id});
    // A tie's shape follows its heads only when its side changes. Its points as they are, recorded before
    // any head moves, come back last on undo, after the heads.
    if (auto* arc = dynamic_cast<CTieChunkData*>(&tie))
        for (int point = 0; point < CArcChunkData::kPointCount; ++point)
            m_transaction->Execute(new COpArcChangePoint(arc, point, arc->GetPoint(point)));
}

void CTransposeJob::TransposeNote(CMeasure& measure, CNoteChunk& note)
{
    for (int side = 0; side < 2; ++side)
        if (CLongChunkData* tie = note.GetTie(side))
            RememberTie(measure.GetStaff(), *tie);
    const std::uint32_t word = note.GetPosition();
    const CTransposeContext::Spelling spelled =
        m_target.SpellNote(note.GetAccidental(), static_cast<std::int32_t>(word & kStepMask) -
                                                     CTransposeContext::kPositionBase,
                           m_source, m_choice.strategy);
    m_failed = m_failed || spelled.outsideTable;
    const std::int64_t step = static_cast<std::int64_t>(spelled.position) + CTransposeContext::kPositionBase;
    if (step < 0 || step > kStepMask) {
        m_failed = true;
        return;
    }
    // Unchanged values record nothing: every operation makes the undo step longer to search.
    const std::uint32_t moved = (word & ~kStepMask) | static_cast<std::uint32_t>(step);
    if (moved != word)
        note.ChangePosition(m_transaction, moved, true);
    if (spelled.accidental != note.GetAccidental())
        note.ChangeAccidental(m_transaction, spelled.accidental);
    const bool below = static_cast<std::uint32_t>(step) <= kTieBelowLimit;
    CLongChunkData* tie = note.GetTie(1);
    for (int link = 0; tie && link < kMaxTieChain; ++link) {
        tie->ChangeProperty(m_transaction, CTieChunkData::kPropertyBelow, below ? 1 : 0);
        const auto* data = dynamic_cast<const CTieChunkData*>(tie);
        const CNoteChunk* next = data ? data->GetNote(1) : nullptr;
        tie = next && next != &note ? next->GetTie(1) : nullptr;
    }
}

void CTransposeJob::ChangeKeySignatures(IProgressSink* progress)
{
    if (progress)
        progress->BeginStage(static_cast<int>(std::max<std::size_t>(m_measures.size(), 1)));
    // Each new signature would relink its whole staff: walking back, a change leaves the measures before
    // it as they were, so each staff relinks once after the last.
    const vl::KeyRelinkHold relinks;
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        if (CMeasure* measure = *it) {
            const int key = normalisedKey(signedKeyOf(*measure) + m_x);
            measure->ChangeKeySignature(m_transaction, std::abs(key),
                                        key < 0 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps);
        }
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->EndStage();
}

void CTransposeJob::ChangeClefs(IProgressSink* progress)
{
    if (progress)
        progress->BeginStage(static_cast<int>(std::max<std::size_t>(m_measures.size(), 1)));
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->SetClefRange(m_transaction, m_target.clef);
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->EndStage();
}

void CTransposeJob::DeleteBrokenTies()
{
    for (const RememberedTie& remembered : m_ties) {
        // Found again by id: a tie deleted with an earlier one is skipped.
        auto* tie = remembered.staff ? dynamic_cast<CTieChunkData*>(remembered.staff->FindSpannerById(remembered.id))
                                     : nullptr;
        if (!tie)
            continue;
        const CNoteChunk* first = tie->GetNote(0);
        const CNoteChunk* second = tie->GetNote(1);
        if (first && second && first->GetPosition() != second->GetPosition()) {
            tie->Delete(m_transaction, 0);
            continue;
        }
        // Shaped again now that both heads stand where they end up; recorded so that redo repeats it.
        if (!tie->IsComplete())
            continue;
        tie->Arrange();
        for (int point = 0; point < CArcChunkData::kPointCount; ++point)
            m_transaction->Execute(new COpArcChangePoint(tie, point, tie->GetPoint(point)));
    }
}
