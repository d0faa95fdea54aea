/*
 * Holds a score's parts and score-wide settings, edits them, and loads and saves them as records.
 * Edits either run as an operation in the caller's transaction or pass that transaction on to the
 * staves. Loading reads the score's own record and then the object records, links the objects by
 * their file ids, hands the parts to the score, gives out new ids and lets the objects finish. The
 * score owns its parts but only borrows the pages in its page list, so the list is collected again
 * after a layout or when a part is taken out.
 */
#include "score/Score.h"

#include "midi/MidiSongHost.h"

#include "elements/OpScore.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "host/QuestionSink.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTwinBuilder.h"
#include "platform/core/Log.h"
#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "platform/core/StringTable.h"
#include "score/LegacyScoreReader.h"
#include "score/Part.h"
#include "score/PitchPassHold.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/records/PaletteStateRecord.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

using vl::makeTag;

namespace {

// The ids up to IDS_SCORE_RECORD_FULL are loaded as message texts; those from
// IDS_SET_DEFAULT_TEMPO on are given to the transaction as names of undo steps.
constexpr UINT IDS_INCORRECT_FILE_VERSION = 35;
constexpr UINT IDS_NOT_A_SCORE = 62900;
constexpr UINT IDS_SCORE_DAMAGED = 62902;
constexpr UINT IDS_SCORE_PART_MISSING = 62903;
constexpr UINT IDS_SCORE_RECORD_FULL = 62930;
constexpr UINT IDS_SET_DEFAULT_TEMPO = 44098;
constexpr UINT IDS_DYNAMICS_PROPERTIES = 44104;
constexpr UINT IDS_TRILL_PROPERTIES = 44107;
constexpr UINT IDS_ACCELERANDO_PROPERTIES = 44108;
constexpr UINT IDS_DYNAMIC_SYMBOL_PROPERTIES = 44109;
constexpr UINT IDS_TEMPO_PROPERTIES = 44111;
constexpr UINT IDS_EDIT_TEMPO = 63503;

// The settings and palette state a score file carries belong to its document; a score without one
// reads them into stand-ins and drops them.
IPropertiesOwner* documentProperties(IScoreHost* document)
{
    return document ? document->GetDocumentSettings() : nullptr;
}

CPaletteStateRecord* documentPaletteState(IScoreHost* document)
{
    return document ? document->GetPaletteStateRecord() : nullptr;
}

} // namespace

CScore::CScore() : CScoreObject(makeTag("scor"), 0), m_layoutPools(std::make_unique<CLayoutPools>())
{
    // ReadBody finds no volumes in files below version 528 and then leaves these values in place.
    m_volumesLeft.fill(kFullVolume);
    m_volumesRight.fill(kFullVolume);
    // The list is kept normal from the start, so a new score writes what it reads back.
    m_drumAssignments.Clear();
}

CScore::~CScore()
{
    m_currentPart = nullptr;
}

CPart* CScore::GetPart(int index) const
{
    return index >= 0 && index < GetPartCount() ? m_parts[static_cast<size_t>(index)].get() : nullptr;
}

CPart* CScore::FindPartById(std::uint32_t id) const
{
    for (const auto& part : m_parts)
        if (part->GetId() == id)
            return part.get();
    return nullptr;
}

// Compares addresses and never follows the pointer, so null or a part of another score gives -1.
int CScore::IndexOfPart(const CPart* part) const
{
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].get() == part)
            return static_cast<int>(i);
    return -1;
}

// Takes ownership of the part and clamps the index: with three parts, -1 inserts at 0 and 9 at the
// end. The parts behind the new one have moved, so the indices the parts hold are renumbered.
void CScore::InsertPart(int index, CPart* part)
{
    if (!part)
        return;
    const size_t at = std::clamp<size_t>(static_cast<size_t>(std::max(index, 0)), 0, m_parts.size());
    m_parts.insert(m_parts.begin() + static_cast<std::ptrdiff_t>(at), std::unique_ptr<CPart>(part));
    part->SetScore(this);
    RenumberParts();
}

// Gives ownership back to the caller, or returns null for a part that is not in this score. The
// part's pages are dropped and the page list collected again while the part still knows its score.
CPart* CScore::TakePart(const CPart* part)
{
    const int index = IndexOfPart(part);
    if (index < 0)
        return nullptr;
    CPart* taken = m_parts[static_cast<size_t>(index)].release();
    // release() has left a null in the slot. It must go before anything else runs, because the
    // loops over m_parts use their entries without a test.
    m_parts.erase(m_parts.begin() + index);
    // Its layout holds records of this score's pools.
    taken->ClearPages();
    CollectPages();
    taken->SetScore(nullptr);
    // The caller may delete the part, so neither the current part nor the drum part may go on
    // pointing to it.
    if (m_currentPart == taken)
        SetCurrentPart(nullptr);
    if (m_drumPart == taken)
        m_drumPart = nullptr;
    RenumberParts();
    return taken;
}

// A part outside this score counts as none. The id is kept in step with the pointer and is 0
// without a current part.
void CScore::SetCurrentPart(CPart* part)
{
    m_currentPart = IndexOfPart(part) >= 0 ? part : nullptr;
    m_currentPartId = m_currentPart ? m_currentPart->GetId() : 0;
}

void CScore::RenumberParts()
{
    for (size_t i = 0; i < m_parts.size(); ++i)
        m_parts[i]->SetIndex(static_cast<std::uint32_t>(i));
}

// With a document, ids come from its counter; otherwise the score counts in its own field. The
// document's counter can be null, which Load allows for.
std::uint32_t* CScore::GetIdCounter()
{
    return m_document ? m_document->GetIdCounter() : &m_idCounter;
}

void CScore::GetDefaultTempo(std::uint16_t& beat, std::uint8_t& dots, std::uint16_t& bpm) const
{
    beat = m_tempoBeat;
    dots = m_tempoDots;
    bpm = m_tempoBpm;
}

int CScore::GetDefaultTempoInQuarters() const
{
    return ConvertTempoToQuarters(m_tempoBeat, m_tempoDots, m_tempoBpm);
}

// The linking itself is done by the song; a song that is already the peer is not attached a second
// time.
void CScore::LinkMidi(CMidi* song)
{
    if (song && GetPeer() != song)
        song->AttachScore(this);
}

void CScore::ApplyOutputVolumes(CMidi& song) const
{
    for (int device = 0; device < kDevices; ++device) {
        song.SetDeviceVolumeLeft(m_volumesLeft[static_cast<size_t>(device)], device);
        song.SetDeviceVolumeRight(m_volumesRight[static_cast<size_t>(device)], device);
    }
}

// The plain setter, which records no undo. The peer can be null or something other than a song;
// the casts then give null and only the fields change.
void CScore::SetDefaultTempo(std::uint16_t beat, std::uint8_t dots, std::uint16_t bpm)
{
    m_tempoBeat = beat;
    m_tempoDots = dots;
    m_tempoBpm = bpm;
    // The song plays from its first tempo event: it follows the default, undo included.
    if (auto* song = dynamic_cast<CMidi*>(GetPeer()))
        if (CMidiTempo* tempo = song->GetTempoEvent())
            tempo->SetBeatsPerMinute(GetDefaultTempoInQuarters());
}

// Index 0 is the one stored, as a flag: a value of 7 becomes true and is saved as 1. Other indices
// are ignored.
void CScore::SetParam(int index, std::uint32_t value)
{
    if (index == 0)
        m_param0 = value != 0;
}

// Null assignments empty the plan. A part of this score also becomes the current part, while a
// part from elsewhere is treated as none.
void CScore::SetDrumAssignments(const CDrumStyleAssignments* assignments, CPart* part)
{
    if (assignments)
        m_drumAssignments = *assignments;
    else
        m_drumAssignments.Clear();
    if (IndexOfPart(part) < 0)
        part = nullptr;
    if (part)
        SetCurrentPart(part);
    m_drumPart = part;
    if (auto* song = dynamic_cast<CMidi*>(GetPeer())) {
        // Stays null without a part, without a named style or when the part's peer is not a MIDI
        // part. It is passed to the song even then, so that the song does not keep a drum part
        // chosen earlier.
        CMidiPart* midiPart = nullptr;
        // A plan of nothing but silence makes no drum track.
        bool anyStyle = false;
        for (int i = 0; assignments && i < m_drumAssignments.GetCount(); ++i)
            anyStyle = anyStyle || m_drumAssignments.GetAt(i).IsNamed();
        if (part && anyStyle)
            midiPart = dynamic_cast<CMidiPart*>(part->GetPeer());
        song->SetDrumTrackPart(midiPart);
    }
}

// Joins the step the caller has open, which its opener then ends, or else wraps the operation in a
// step of its own. nameId is used only in the second case.
void CScore::execute(CUndoTransaction& transaction, COperation* operation, UINT nameId)
{
    const bool open = transaction.IsOpen();
    if (!open)
        transaction.Begin(nameId);
    transaction.Execute(operation);
    if (!open)
        transaction.End();
}

void CScore::ChangeDefaultTempo(CUndoTransaction& transaction, std::uint16_t beat, std::uint8_t dots,
                                std::uint16_t bpm)
{
    // With no undo to keep, the values are set directly and no operation is made. The other Change
    // methods that use execute split the same way.
    if (!transaction.KeepsUndo()) {
        SetDefaultTempo(beat, dots, bpm);
        return;
    }
    execute(transaction, new COpScoreDefaultTempo(this, beat, dots, bpm), IDS_SET_DEFAULT_TEMPO);
}

// Visits the staves part by part in one undo step. Unlike execute it begins and ends that step
// unconditionally, even when no staff changes.
void CScore::changeEveryStaff(CUndoTransaction& transaction, UINT nameId,
                              const std::function<void(CStaff&)>& change)
{
    transaction.Begin(nameId);
    for (const auto& part : m_parts) {
        const CSystemManager& manager = part->GetSystemManager();
        for (int i = 0; i < manager.GetStaffCount(); ++i)
            if (CStaff* staff = manager.GetStaff(i))
                change(*staff);
    }
    transaction.End();
}

void CScore::ChangeDynamicsVelocities(CUndoTransaction& transaction, std::int32_t kind, std::int32_t begin,
                                      std::int32_t end)
{
    changeEveryStaff(transaction, IDS_DYNAMICS_PROPERTIES,
                     [&](CStaff& staff) { staff.ChangeDynamicsVelocities(&transaction, kind, begin, end); });
}

void CScore::ChangeHairpinVelocities(CUndoTransaction& transaction, std::int32_t kind, std::int32_t begin,
                                     std::int32_t end)
{
    changeEveryStaff(transaction, IDS_DYNAMICS_PROPERTIES,
                     [&](CStaff& staff) { staff.ChangeHairpinVelocities(&transaction, kind, begin, end); });
}

void CScore::ChangeTrillValue(CUndoTransaction& transaction, std::int32_t value)
{
    changeEveryStaff(transaction, IDS_TRILL_PROPERTIES,
                     [&](CStaff& staff) { staff.ChangeTrillValue(&transaction, value); });
}

void CScore::ChangeAccelerandoTempi(CUndoTransaction& transaction, std::int32_t kind, std::int32_t begin,
                                    std::int32_t end)
{
    changeEveryStaff(transaction, IDS_ACCELERANDO_PROPERTIES,
                     [&](CStaff& staff) { staff.ChangeAccelerandoTempi(&transaction, kind, begin, end); });
}

bool CScore::DeleteUnsetTempoMarks(CUndoTransaction& transaction)
{
    bool changed = false;
    // The staff is called first and the flag set afterwards, so a change in one staff does not
    // stop the later ones from being handled.
    changeEveryStaff(transaction, IDS_EDIT_TEMPO, [&](CStaff& staff) {
        if (staff.DeleteUnsetTempoMarks(&transaction))
            changed = true;
    });
    return changed;
}

// Like DeleteUnsetTempoMarks, reports whether at least one staff changed; the undo step is made
// either way.
bool CScore::CompressTempos(CUndoTransaction& transaction, double factor)
{
    bool changed = false;
    changeEveryStaff(transaction, IDS_EDIT_TEMPO, [&](CStaff& staff) {
        if (staff.CompressTempos(&transaction, factor))
            changed = true;
    });
    return changed;
}

void CScore::ChangeDynamicsSymbols(CUndoTransaction& transaction, std::int32_t volume, std::int32_t kind)
{
    changeEveryStaff(transaction, IDS_DYNAMIC_SYMBOL_PROPERTIES,
                     [&](CStaff& staff) { staff.ChangeDynamicsVolume(&transaction, volume, kind); });
}

void CScore::ChangeTempoSymbols(CUndoTransaction& transaction, std::int32_t tempo, std::int32_t kind)
{
    changeEveryStaff(transaction, IDS_TEMPO_PROPERTIES,
                     [&](CStaff& staff) { staff.ChangeTempoSymbols(&transaction, tempo, kind); });
}

// Begins no undo step, unlike the methods that go through changeEveryStaff: the staves get the
// transaction in whatever state the caller brought it.
void CScore::ChangeArpeggios(CUndoTransaction& transaction, std::int32_t value)
{
    for (const auto& part : m_parts) {
        const CSystemManager& manager = part->GetSystemManager();
        for (int i = 0; i < manager.GetStaffCount(); ++i)
            if (CStaff* staff = manager.GetStaff(i))
                staff->ChangeArpeggios(&transaction, value);
    }
}

// This and the two methods after it leave the work to each part's grid and, like ChangeArpeggios,
// begin no step.
void CScore::ResetTextStyles(CUndoTransaction& transaction, std::uint16_t style)
{
    for (const auto& part : m_parts)
        part->GetSystemManager().ResetTextStyle(style, &transaction);
}

void CScore::SetSelectedTextStyle(CUndoTransaction& transaction, std::uint16_t style)
{
    for (const auto& part : m_parts)
        part->GetSystemManager().SetTextStyle(style, &transaction);
}

void CScore::RemapTextStyles(CUndoTransaction& transaction,
                             const std::map<std::uint16_t, std::uint16_t>& styles)
{
    for (const auto& part : m_parts)
        part->GetSystemManager().RemapTextStyles(&transaction, styles);
}

void CScore::ChangeParam(CUndoTransaction& transaction, int index, std::uint32_t value)
{
    if (!transaction.KeepsUndo())
        SetParam(index, value);
    else
        execute(transaction, new COpScoreParam(this, index, value), 0);
}

// Tells whether the score record would still fit with the given values in place of the score's
// own; null keeps the present value. The record is built once as it stands, then its length is
// corrected by each difference. A record of 1000 bytes whose title grows from 12 to 20 bytes
// counts as 1008.
bool CScore::RecordFits(const CString* title, const CString* composer,
                        const CInstrumentTemplateTable* templates, const CETextStyleMgr* styles) const
{
    // These calls repeat what Write puts into the score record before EndRecord. A field added
    // there outside WriteBody must be added here too, or the length comes out short.
    CScoreWriteStream record;
    record.BeginRecord(GetTag(), GetId());
    record.Write(static_cast<std::uint16_t>(m_parts.size()));
    for (const auto& part : m_parts)
        record.Write(part->GetId());
    WriteBody(record);
    // Each value given replaces the score's own in the length.
    int length = record.GetLength();
    // Both values are written to scratch streams to learn their lengths, and the difference may be
    // negative. Only the new value is tested for failure here, as the score's own values were
    // tested with the whole record.
    const auto swap = [&](const auto& write) {
        CScoreWriteStream mine, theirs;
        write(mine, theirs);
        length += theirs.GetLength() - mine.GetLength();
        return !theirs.HasFailed();
    };
    bool framed = !record.HasFailed();
    if (title)
        framed &= swap([&](CScoreWriteStream& a, CScoreWriteStream& b) {
            a.WriteString(m_title);
            b.WriteString(*title);
        });
    if (composer)
        framed &= swap([&](CScoreWriteStream& a, CScoreWriteStream& b) {
            a.WriteString(m_composer);
            b.WriteString(*composer);
        });
    if (templates)
        framed &= swap([&](CScoreWriteStream& a, CScoreWriteStream& b) {
            m_instrumentTemplates.Write(a);
            templates->Write(b);
        });
    if (styles)
        framed &= swap([&](CScoreWriteStream& a, CScoreWriteStream& b) {
            m_textStyles.Write(a);
            styles->Write(b);
        });
    return framed && length <= CScoreWriteStream::kMaxRecordLength;
}

// Logs the message even when there is nobody to show it to. The result is constant so that callers
// can refuse and return in one statement.
bool CScore::refuseOversizedRecord(IQuestionSink* questions) const
{
    CString text;
    text.LoadString(IDS_SCORE_RECORD_FULL);
    VL_LOG_WARNING("%s", text.c_str());
    if (questions)
        questions->AskQuestion(text, CString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The size is tested before anything changes, so a refused edit leaves both the score and the undo
// steps as they were. Title and composer are tested together because they share one record: each
// might fit alone but not both.
bool CScore::ChangeTitleComposer(CUndoTransaction& transaction, const CString& title, const CString& composer,
                                 IQuestionSink* questions)
{
    if (!RecordFits(&title, &composer, nullptr, nullptr))
        return refuseOversizedRecord(questions);
    if (!transaction.KeepsUndo()) {
        SetTitle(title);
        SetComposer(composer);
    } else {
        execute(transaction, new COpScoreTitleComposer(this, title, composer), 0);
    }
    return true;
}

bool CScore::ChangeTextStyles(CUndoTransaction& transaction, const CETextStyleMgr& styles,
                              IQuestionSink* questions)
{
    if (!RecordFits(nullptr, nullptr, nullptr, &styles))
        return refuseOversizedRecord(questions);
    if (!transaction.KeepsUndo())
        m_textStyles = styles;
    else
        execute(transaction, new COpScoreTextStylesChange(this, styles), 0);
    return true;
}

bool CScore::ChangeInstrumentTemplates(const CInstrumentTemplateTable& templates,
                                       CUndoTransaction& transaction, IQuestionSink* questions)
{
    if (!RecordFits(nullptr, nullptr, &templates, nullptr))
        return refuseOversizedRecord(questions);
    if (!transaction.KeepsUndo())
        SetInstrumentTemplates(templates);
    else
        execute(transaction, new COpScoreVoicesChange(this, templates), 0);
    return true;
}

// Looks only at the first system of the first part, and does nothing when a link on the way there
// is missing. A signature of 2/4 sets beat 4, no dots and 60 beats a minute.
void CScore::SetTempoForTwoFour(CUndoTransaction& transaction)
{
    const CPart* part = GetPart(0);
    const CSystem* system = part && part->GetSystemManager().GetSystemCount() > 0
                                ? part->GetSystemManager().GetSystem(0)
                                : nullptr;
    const CTimeSignatureChunk* time = system ? system->GetTimeSignature() : nullptr;
    if (!time)
        return;
    const std::uint32_t numerator = time->GetNumerator();
    // A denominator of 0 takes the numerator's value, so 2 over 0 is read as 2/2 and does not
    // match below.
    const std::uint32_t denominator = time->GetDenominator() == 0 ? numerator : time->GetDenominator();
    if (numerator == 2 && denominator == 4)
        ChangeDefaultTempo(transaction, 4, 0, 60);
}

// Only stores the pair, ignoring a device out of range; ApplyOutputVolumes is the step that hands
// the volumes to a song.
void CScore::SetVolumes(int device, std::uint16_t left, std::uint16_t right)
{
    if (device < 0 || device >= kDevices)
        return;
    m_volumesLeft[static_cast<size_t>(device)] = left;
    m_volumesRight[static_cast<size_t>(device)] = right;
}

void CScore::SetPercussionPanAndVolume(std::uint32_t pan, std::uint32_t volume)
{
    m_percussionPan = pan;
    m_percussionVolume = volume;
}

CLayoutPage* CScore::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CScore::IndexOfPage(const CLayoutPage* page) const
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

void CScore::MeasureTexts(CScoreDrawContext& context)
{
    for (int i = 0; i < GetPartCount(); ++i)
        if (CPart* part = GetPart(i))
            part->MeasureTexts(context);
}

// Gives MeasureTexts a context when no drawing is under way. False means that no device context
// could be made and nothing was measured.
bool CScore::MeasureTextsOnScreen()
{
    CDC screen;
    // A null source asks Windows for a memory context compatible with the screen.
    if (!screen.CreateCompatibleDC(nullptr))
        return false;
    CScoreDrawContext context(&GetTextStyles());
    context.BeginDraw(&screen, false, false);
    MeasureTexts(context);
    context.EndDraw();
    return true;
}

// Null lays out all parts, otherwise just the one given. The page list is gathered from the whole
// score in both cases, as page numbers after the changed part may shift.
void CScore::Repaginate(CPart* part)
{
    const bool singleLine = m_pageViewMode == kOneLine;
    for (const auto& candidate : m_parts) {
        if (!part || candidate.get() == part)
            candidate->LayoutPages(singleLine);
    }
    // The part's pages are new: the score's list of all pages must not keep the old ones.
    CollectPages();
}

// Lays out all parts again even when the mode is the one already set.
void CScore::SetPageViewMode(std::uint32_t mode)
{
    m_pageViewMode = mode;
    Repaginate(nullptr);
}

// Rebuilds the list in part order and numbers the pages through the whole score: a part of three
// pages gets 0 to 2, and a second part of two pages gets 3 and 4. The generation moves on each
// time, so a number remembered from before no longer matches.
void CScore::CollectPages()
{
    m_pages.clear();
    for (const auto& part : m_parts)
        part->AppendPagesTo(m_pages);
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->SetScorePageIndex(static_cast<int>(i));
    AdvanceLayoutGeneration();
}

// Works on the pages already collected; it neither gathers them again nor advances the generation
// itself.
void CScore::UpdateAllPages()
{
    for (CLayoutPage* page : m_pages)
        page->RelayoutLines();
}

// When the counter wraps it goes on to 1, so an advance never yields 0.
void CScore::AdvanceLayoutGeneration()
{
    if (++m_layoutGeneration == 0)
        m_layoutGeneration = 1;
}

// Copies one part, or all of them when part is null, together with the styles, templates and drum
// assignments. When a part cannot be cloned the result is null and the unfinished copy is
// destroyed with its pointer.
std::unique_ptr<CScore> CScore::Clone(IScoreHost* document, CPart* part)
{
    auto copy = std::make_unique<CScore>();
    // Set before the parts are cloned, so that what they ask of the copy, such as its id counter,
    // already comes from this document.
    copy->SetDocument(document);
    for (const auto& source : m_parts) {
        if (part && source.get() != part)
            continue;
        CPart* cloned = source->Clone(copy.get());
        if (!cloned)
            return nullptr;
        // The part has to be in the list first, because SetCurrentPart accepts only parts of its
        // own score.
        copy->AddPart(cloned);
        if (source.get() == m_currentPart)
            copy->SetCurrentPart(cloned);
    }
    copy->CopyStylesFrom(*this);
    copy->m_drumAssignments = m_drumAssignments;
    return copy;
}

void CScore::CopyStylesFrom(const CScore& other)
{
    m_instrumentTemplates = other.m_instrumentTemplates;
    m_textStyles = other.m_textStyles;
}

namespace {

// Gives the objects of a score loaded from an older file the ids that the records of its first save will
// be read back with (record order, from the same first id), so that saving it, reopening and saving again
// gives the same bytes.
void renumberInRecordOrder(CScore& score, std::uint32_t base)
{
    // Finds each object by its present id, which is the id the trial save below writes into its
    // record.
    std::unordered_map<std::uint32_t, CScoreObject*> objects;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CScoreObjectList list;
        score.GetPart(p)->AppendToList(list);
        for (CScoreObject* object : list)
            objects.emplace(object->GetId(), object);
        list.Clear();
    }
    // A trial save into memory shows the order of the records. When it fails, the ids simply stay
    // as they are.
    CScoreWriteStream out;
    if (!score.Write(out))
        return;
    // New ids are gathered here and given out only after the whole buffer has been walked, so an
    // early return leaves no score half renumbered.
    std::vector<std::pair<CScoreObject*, std::uint32_t>> renamed;
    std::uint32_t next = base;
    const BYTE* bytes = out.GetBuffer();
    // The file header is a tag of 4 bytes and a version of 2; a record begins with a tag of 4, a
    // length of 2 and an id of 4.
    constexpr int kHeader = 6, kRecordHeader = 10;
    bool first = true;
    for (int pos = kHeader; pos + kRecordHeader <= out.GetLength();) {
        // Puts n bytes together with the highest first: the bytes 01 2C give 300.
        const auto word = [&](int at, int n) {
            std::uint32_t v = 0;
            for (int i = 0; i < n; ++i)
                v = v << 8 | bytes[at + i];
            return v;
        };
        const int length = static_cast<int>(word(pos + 4, 2));
        const std::uint32_t id = word(pos + 6, 4);
        // A shorter length cannot be a record, and a length of 0 would keep pos in place for ever.
        if (length < kRecordHeader)
            return;
        pos += length;
        // The score record goes first and keeps no id of its own.
        if (std::exchange(first, false))
            continue;
        auto found = objects.find(id);
        // Also reached by a second record with the same id, since a matched object is erased from
        // the map.
        if (found == objects.end())
            return;
        // Counts on from base and steps over 0: with base 0 the first record after the score's
        // gets 1.
        if (++next == 0)
            ++next;
        renamed.emplace_back(found->second, next);
        objects.erase(found);
    }
    for (auto [object, id] : renamed)
        object->SetId(id);
    // A part holds its id a second time as its part id, which has to follow the new one.
    for (int p = 0; p < score.GetPartCount(); ++p)
        score.GetPart(p)->SetPartId(score.GetPart(p)->GetId());
}

} // namespace

// The document is set before anything is read, because ReadBody puts settings and palette state
// into it and new ids are drawn from its counter. Two file tags are accepted, and a version above
// the current one is refused before its records are touched.
bool CScore::LoadFromStream(IScoreHost* document, CScoreReadStream& stream, CString& message)
{
    m_document = document;
    if (!stream.ReadHeader() ||
        (stream.GetFileTag() != makeTag("ZAR ") && stream.GetFileTag() != makeTag("VLMF"))) {
        message.LoadString(IDS_NOT_A_SCORE);
        return false;
    }
    const std::uint16_t version = stream.GetVersion();
    if (version > CScoreReadStream::kCurrentVersion) {
        message.LoadString(IDS_INCORRECT_FILE_VERSION);
        return false;
    }
    return Load(stream, message);
}

// Expects the header to have been read, since the version decides the way: older files go through
// the legacy reader, later ones have their score record and object records read here. Both ways
// end in LinkLoaded.
bool CScore::Load(CScoreReadStream& stream, CString& message)
{
    if (stream.GetVersion() < CScoreReadStream::kFirstChunkedVersion) {
        // Older files hold recognised pages: their reader makes the same objects a current file holds.
        CScoreObjectList list;
        std::vector<std::uint32_t> partIds;
        bool read = false;
        {
            CLegacyScoreReader reader(stream, *this, list, partIds);
            read = reader.Read(message);
        }
        if (!read) {
            // Nothing has been handed to the score yet, so the objects read so far are deleted
            // through the list.
            list.DeleteAll();
            return false;
        }
        list.SortByTagRank();
        // Noted before LinkLoaded draws new ids from the counter, because renumberInRecordOrder
        // has to start from the same point.
        const std::uint32_t base = GetIdCounter() ? *GetIdCounter() : 0;
        if (!LinkLoaded(stream, list, partIds, true, message))
            return false;
        renumberInRecordOrder(*this, base);
        return true;
    }
    constexpr int kScoreHeaderSize = 4 + 2 + 4;
    // The score record, bounded by its own length.
    const int start = stream.GetPosition();
    const std::uint32_t tag = stream.ReadU32();
    const int length = stream.ReadU16();
    stream.ReadU32();
    // The length counts from the tag, so it includes the 10 header bytes and may reach no further
    // than the stream's limit.
    if (stream.HasFailed() || tag != makeTag("scor") || length < kScoreHeaderSize ||
        length > stream.GetLimit() - start) {
        VL_LOG_WARNING("score file %s: no score record at its start", stream.GetFileName().c_str());
        message.LoadString(IDS_SCORE_DAMAGED);
        return false;
    }
    const int outer = stream.LimitTo(start + length);
    std::vector<std::uint32_t> partIds;
    stream.ReadU32Vector(partIds);
    ReadBody(stream);
    stream.RestoreLimit(outer);
    if (stream.HasFailed()) {
        message.LoadString(IDS_SCORE_DAMAGED);
        return false;
    }
    // ReadBody can stop before the record's end, so the position is set from the stated length;
    // the first object record begins there.
    stream.SetPosition(start + length);

    CScoreObjectList list;
    if (!list.ReadRecords(stream)) {
        list.DeleteAll();
        message.LoadString(IDS_SCORE_DAMAGED);
        return false;
    }
    return LinkLoaded(stream, list, partIds, false, message);
}

// Turns the loaded objects into a working score. The order is fixed by the ids: the part list, the
// links and the current part all speak of the file's ids, so they are resolved before new ones are
// assigned. On failure the loaded objects are deleted and message says why.
bool CScore::LinkLoaded(CScoreReadStream& stream, CScoreObjectList& list,
                        const std::vector<std::uint32_t>& partIds, bool legacy, CString& message)
{
    vl::ScoreIdMap map;
    list.BuildIdMap(map);

    // Every part the score names must be there, once: a part place left empty would be a part that is
    // not there for everything that follows.
    std::vector<CPart*> parts;
    for (std::uint32_t id : partIds) {
        CPart* part = dynamic_cast<CPart*>(map.find(id));
        // The cast also gives null when the id belongs to something other than a part. A part
        // named twice would end up owned by two entries of m_parts.
        if (!part || std::find(parts.begin(), parts.end(), part) != parts.end()) {
            VL_LOG_WARNING("score file %s: part %u is named by the score but has no record of its own",
                           stream.GetFileName().c_str(), id);
            // The score has taken no part yet, so here deleting the list is enough.
            list.DeleteAll();
            message.LoadString(IDS_SCORE_PART_MISSING);
            return false;
        }
        parts.push_back(part);
    }
    // m_currentPartId still holds the id from the file; when no part has it, the score is left
    // without a current part.
    m_currentPart = nullptr;
    for (CPart* part : parts) {
        AddPart(part);
        if (part->GetId() == m_currentPartId)
            m_currentPart = part;
    }
    list.ResolveLinks(map);
    if (legacy)
        FinishLegacyStems(list);
    for (CPart* part : parts) {
        if (!part->AttachLoadedGrid()) {
            // By now the score owns the parts, so they have to be dropped along with the list.
            DiscardLoad(list);
            message.LoadString(IDS_SCORE_DAMAGED);
            return false;
        }
    }

    // The ids of the file do not survive loading.
    CIdAssigner assigner;
    assigner.SetCounter(GetIdCounter());
    assigner.AssignNewIds(list);
    // The part ids and the current part's id are copies, which would otherwise keep the file's
    // values.
    for (CPart* part : parts)
        part->SetPartId(part->GetId());
    m_currentPartId = m_currentPart ? m_currentPart->GetId() : 0;

    {
        // Every chord's finishing step asks for its measure's pitch pass: each measure runs it once.
        const vl::PitchPassHold pitchPasses;
        // The hold ends with this block, so the owed passes have run before loose objects are
        // deleted and no deleted measure can still be owed one.
        for (CScoreObject* object : list)
            object->AfterLoad();
    }
    // Records that no part's grid took go before the empty ones are looked for: a tie whose other head
    // was among them is left with one head and must go in this load, not in the next one.
    list.DeleteLoose();
    // Walks a copy, because Remove changes the list during the loop.
    for (CScoreObject* object : std::vector<CScoreObject*>(list.begin(), list.end()))
        if (object->RemoveIfEmpty(nullptr))
            list.Remove(object);
    // Comes after the removals, so that signatures and event times are worked out from the objects
    // that stay.
    for (CPart* part : parts) {
        part->GetSystemManager().RelinkStaffSignatures();
        part->GetSystemManager().ComputeEventTimes();
    }
    RenumberParts();
    // The grids own what is left in the list.
    list.DeleteAll();
    return true;
}

void CScore::DiscardLoad(CScoreObjectList& list)
{
    // The loose objects go first: they may still point into the parts' grids, never the reverse.
    list.DeleteAll();
    // Cleared before the parts are destroyed, so that it never points to a deleted one.
    m_currentPart = nullptr;
    m_currentPartId = 0;
    m_parts.clear();
}

// Reads the fields in the order WriteBody writes them; a field the file's version lacks keeps its
// present value. A version 520 file, for example, has the current part's id and the final flag but
// no palette state, volumes or percussion values.
void CScore::ReadBody(CScoreReadStream& stream)
{
    const std::uint16_t version = stream.GetVersion();
    m_title = stream.ReadString();
    m_composer = stream.ReadString();
    m_tempoBeat = stream.ReadU16();
    m_tempoDots = stream.ReadU8();
    m_tempoBpm = stream.ReadU16();
    m_instrumentTemplates.Read(stream);
    m_textStyles.Read(stream);
    // The bytes have to be consumed even without a document, because the next field begins where
    // they end.
    IPropertiesOwner noDocument;
    IPropertiesOwner* properties = documentProperties(m_document);
    // When the properties cannot be read, the place of what follows is unknown, so the remaining
    // fields are left alone.
    if (!(properties ? properties : &noDocument)->ReadProperties(stream))
        return;
    if (version >= 581) {
        CPaletteStateRecord unused;
        CPaletteStateRecord* palette = documentPaletteState(m_document);
        (palette ? palette : &unused)->Read(stream);
    }
    m_drumAssignments.Read(stream);
    if (version >= 513)
        m_currentPartId = stream.ReadU32();
    // The reverse of the other tests: only files below 576 hold this map, which goes to the stream
    // and not to the score, and WriteBody does not write it.
    if (version < 576)
        stream.GetDrumSetMap().Read(stream);
    if (version >= 528) {
        for (int i = 0; i < kDevices; ++i) {
            m_volumesLeft[static_cast<size_t>(i)] = stream.ReadU16();
            m_volumesRight[static_cast<size_t>(i)] = stream.ReadU16();
        }
    }
    if (version >= 525) {
        m_percussionPan = stream.ReadU32();
        m_percussionVolume = stream.ReadU32();
    }
    if (version >= 516)
        m_param0 = stream.ReadU8() != 0;
}

// Writes one layout without version tests, and Write puts the current version in front of it. A
// field added here needs a version test in ReadBody, or older files would be read out of step from
// that field on.
void CScore::WriteBody(CScoreWriteStream& stream) const
{
    stream.WriteString(m_title);
    stream.WriteString(m_composer);
    stream.Write(m_tempoBeat);
    stream.Write(m_tempoDots);
    stream.Write(m_tempoBpm);
    m_instrumentTemplates.Write(stream);
    m_textStyles.Write(stream);
    // Without a document a default object is written, so the fields after it stay where ReadBody
    // looks for them.
    const IPropertiesOwner noDocument;
    const IPropertiesOwner* properties = documentProperties(m_document);
    (properties ? properties : &noDocument)->WriteProperties(stream);
    const CPaletteStateRecord unused;
    const CPaletteStateRecord* palette = documentPaletteState(m_document);
    (palette ? palette : &unused)->Write(stream);
    m_drumAssignments.Write(stream);
    // Taken from the pointer and not from m_currentPartId; 0 stands for no current part.
    stream.Write(m_currentPart ? m_currentPart->GetId() : 0u);
    for (int i = 0; i < kDevices; ++i) {
        stream.Write(m_volumesLeft[static_cast<size_t>(i)]);
        stream.Write(m_volumesRight[static_cast<size_t>(i)]);
    }
    stream.Write(m_percussionPan);
    stream.Write(m_percussionVolume);
    stream.Write(static_cast<std::uint8_t>(m_param0 ? 1 : 0));
}

// Writes the file tag and version, the score record and then each part's records. The part ids in
// the score record are the ones LinkLoaded looks up on reading. After a false result the stream
// may hold only part of a file.
bool CScore::Write(CScoreWriteStream& stream) const
{
    stream.Write(makeTag("ZAR "));
    stream.Write(CScoreReadStream::kCurrentVersion);
    stream.BeginRecord(GetTag(), GetId());
    stream.Write(static_cast<std::uint16_t>(m_parts.size()));
    for (const auto& part : m_parts)
        stream.Write(part->GetId());
    WriteBody(stream);
    if (!stream.EndRecord())
        return false;
    for (const auto& part : m_parts)
        if (!part->WriteRecord(stream))
            return false;
    return !stream.HasFailed();
}

CMidiInstrumentList* CScore::GetInstrumentList() const
{
    // Null without a document or when the document has no MIDI host, so callers must test the
    // result.
    IMidiSongHost* host = m_document ? m_document->GetMidiSongHost() : nullptr;
    return host ? host->GetInstrumentList() : nullptr;
}
