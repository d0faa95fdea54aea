/*
 * Turns a MIDI song into score parts, systems, staves and measures within one undo transaction.
 * ConvertMidiSong first prepares the song itself by quantizing it and splitting its tracks, then a
 * converter goes through each part: systems first, then one staff per track, then tempo marks and
 * pagination. Later steps look up measures by index, so they depend on the systems and staves made
 * before them. A failure or a cancel comes back as null and ends the conversion with false.
 */
#include "midi/MidiToScoreConverter.h"

#include "elements/ClefChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "midi/MeasureTranscription.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/QuantizeParams.h"
#include "midi/VoiceAllocator.h"
#include "score/DrumSetMap.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SpannerRebuildHold.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <array>

namespace {

// The undo name of a conversion: the command's own.
constexpr UINT kConvertCommandId = 32890;
// Layout words of converted systems: the first one leaves room for the title.
constexpr std::int32_t kFirstSystemTop = 6705;
constexpr std::int32_t kSystemTop = 2133;
constexpr std::int32_t kSystemBottom = -1524;
constexpr std::int32_t kSystemSpacing = 304;
// Channels count from 0, so this is the one MIDI users know as channel 10.
constexpr int kMidiDrumChannel = 9;
// A tempo counts quarter notes per minute.
constexpr std::uint16_t kQuarterBeat = 4;

int g_measuresPerSystem = 3;
CMidiToScoreConverter* g_current = nullptr;

// A stage of a progress that may be absent; it ends with its scope.
class CStage
{
public:
    CStage(IProgressSink* progress, int steps) : m_progress(progress)
    {
        // At least one step, so that a part or track without content still opens a valid stage.
        if (m_progress)
            m_progress->BeginStage(std::max(steps, 1));
    }
    ~CStage()
    {
        // Closing in the destructor keeps stages properly nested when a conversion returns early.
        if (m_progress)
            m_progress->EndStage();
    }
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;
    void Step() const
    {
        if (m_progress)
            m_progress->Step(1);
    }
    bool Cancelled() const { return m_progress && m_progress->IsCancelled(); }

private:
    IProgressSink* m_progress;
};

std::uint16_t clampTempo(int bpm)
{
    // The score keeps tempi in 16 bits; without the clamp 70000 would wrap round to 4464.
    return static_cast<std::uint16_t>(std::clamp(bpm, 1, 65535));
}

// The first shown measure of the system from the top staff down; null when none is shown.
CMeasure* firstShownMeasure(CSystem* system)
{
    CMeasure* measure = system ? system->GetMeasureAt(0) : nullptr;
    while (measure && !measure->IsShown())
        measure = measure->GetMeasureBelow(false);
    return measure;
}

void setFirstClef(CStaff* staff, CUndoTransaction& transaction, std::int32_t kind)
{
    CMeasure* first = staff->GetMeasureAt(0);
    if (!first)
        return;
    // An existing start clef is changed in place, so the measure does not get a second one;
    // otherwise one is created at position 0.
    if (CClefChunk* clef = first->GetOwnStartClef())
        clef->ChangeKind(&transaction, kind);
    else if (CClefChunk* made =
                 CClefChunk::CreateInMeasure(&transaction, first, 0, transaction.NewObjectId()))
        made->ChangeKind(&transaction, kind);
}

} // namespace

int GetMeasuresPerSystemChoice()
{
    return g_measuresPerSystem;
}

void SetMeasuresPerSystemChoice(int count)
{
    // 0 means no fixed number: ConvertSong then leaves the line breaks alone.
    g_measuresPerSystem = std::clamp(count, 0, 6);
}

// Gives a place in the measure as a fraction of 32768, snapped down to a fine grid within the
// beat. With 480 ticks per beat and 1920 per measure, tick 960 is 256 steps of 128 per beat and
// gives 16384, the middle; tick 962 snaps to the same place. The measure's end would give 32768
// and is held at 32767.
std::uint32_t TempoMarkPosition(long long time, int beatTicks, int measureTicks, int denominator)
{
    if (beatTicks <= 0 || measureTicks <= 0)
        return 0;
    const long long grid = denominator == 1 ? 512 : denominator == 2 ? 256 : 128;
    const long long steps = std::max(0LL, time) * grid / beatTicks;
    // Multiplied out before dividing: the fractions alone are below 1.
    const long long position = steps * beatTicks * 32768 / (grid * measureTicks);
    return static_cast<std::uint32_t>(std::clamp(position, 0LL, 32767LL));
}

int ConversionGridTicks(const CMidi* song, int item)
{
    struct Grid
    {
        int code;
        bool triplet;
    };
    static constexpr std::array<Grid, 10> kItems = {{{9, false},
                                                     {2, false},
                                                     {3, false},
                                                     {4, false},
                                                     {5, false},
                                                     {5, true},
                                                     {6, false},
                                                     {6, true},
                                                     {7, false},
                                                     {7, true}}};
    // An item outside the list takes the nearest row, so -1 gives the first and 12 the last.
    const Grid grid = kItems[static_cast<std::size_t>(std::clamp(item, 0, int(kItems.size()) - 1))];
    return grid.triplet ? GetGridTicks(song, 2, 3, grid.code, 0) : GetGridTicks(song, 1, 1, grid.code, 0);
}

// Changes the song as well as the score: notes are quantized and tracks split before anything is
// written. The order matters, because the converter makes its staves from the tracks as they stand
// after the split.
bool ConvertMidiSong(CMidi* song, CScore* score, CUndoTransaction& transaction,
                     const MidiConversionOptions& options, IProgressSink* progress)
{
    if (!song || !score)
        return false;
    // The worker reads the song: nothing may play or record it meanwhile.
    if (song->IsPlaying() || song->IsRecording())
        song->StopPlayback();
    CQuantizeParams params;
    params.mode = std::clamp(options.mode, 0, 2);
    // The grids are note values: a file's own resolution gives their ticks.
    const int startGrid = ConversionGridTicks(song, options.startGridItem);
    const int endGrid = ConversionGridTicks(song, options.endGridItem);
    // A third of the finer grid, and at least one tick: grids of 120 and 80 give 26.
    params.tolerance = std::max(1, std::min(startGrid, endGrid) / 3);
    params.interpretTuplets = options.interpretTuplets;
    if (options.onOff)
        QuantizeSongOnOff(params, song, startGrid, endGrid);
    else
        QuantizeSongOnDuration(params, song, startGrid, endGrid);
    SetMaxVoiceIndex(std::clamp(options.maxVoiceIndex, 0, 3));
    // Index 0 leaves a single voice, which cannot hold notes that overlap, so overlaps are removed
    // first.
    if (GetMaxVoiceIndex() == 0)
        RemoveNoteOverlapsInSong(params, song, true);
    song->SplitTracksByChannel(options.byChannel);
    // Stored in the shared setting, which ConvertSong reads back for every part.
    SetMeasuresPerSystemChoice(options.measuresPerSystem);
    CMidiToScoreConverter converter(song);
    return converter.ConvertSong(score, transaction, progress);
}

// The converter before this one is remembered, so a nested conversion gives GetCurrent back its
// outer one when it ends.
CMidiToScoreConverter::CMidiToScoreConverter(CMidi* song) : m_song(song), m_previous(g_current)
{
    g_current = this;
}

CMidiToScoreConverter::~CMidiToScoreConverter()
{
    if (g_current == this)
        g_current = m_previous;
}

CMidiToScoreConverter* CMidiToScoreConverter::GetCurrent()
{
    return g_current;
}

bool CMidiToScoreConverter::ConvertSong(CScore* score, CUndoTransaction& transaction, IProgressSink* progress)
{
    if (!score || !m_song)
        return false;
    score->SetTitle(CString());
    score->SetComposer(CString());
    // A named local, so it stays in effect until the function returns, past the end of the
    // transaction.
    const CMidiTwinsOff paused;
    const CStage stage(progress, m_song->GetPartCount());
    transaction.Begin(kConvertCommandId);
    bool done = true;
    for (int p = 0; p < m_song->GetPartCount(); ++p) {
        CPart* part = score->InsertNewPart(transaction, score->GetPartCount());
        if (!part || !ConvertPart(m_song->GetPart(p), part, transaction, progress)) {
            // Leaves the loop instead of returning, so that the transaction begun above is still
            // ended.
            done = false;
            break;
        }
        if (const int perLine = GetMeasuresPerSystemChoice(); perLine > 0)
            part->SetMeasuresPerLine(transaction, 0, part->GetSystemManager().GetSystemCount() - 1, perLine);
        stage.Step();
    }
    transaction.End();
    return done;
}

CPart* CMidiToScoreConverter::ConvertPart(CMidiPart* midiPart, CPart* part, CUndoTransaction& transaction,
                                          IProgressSink* progress)
{
    if (!midiPart || !part)
        return nullptr;
    CSystemManager& grid = part->GetSystemManager();
    const CStage stage(progress, midiPart->GetTrackCount());
    // Makes one score system for each MIDI system. The new part already has its first, so creation
    // starts with the second.
    for (int i = 0; i < midiPart->GetSystemCount(); ++i) {
        CSystem* system =
            i == 0 ? grid.GetFirstSystem() : grid.CreateSystem(&transaction, grid.GetSystemCount(), false);
        if (!system)
            return nullptr;
        system->ChangeParam(&transaction, 1, i == 0 ? kFirstSystemTop : kSystemTop);
        system->ChangeParam(&transaction, 3, kSystemBottom);
        system->Resize(&transaction, system->GetNominalWidth());
        system->ChangeParam(&transaction, 0, kSystemSpacing);
        CopySystemSettings(midiPart->GetSystem(i), system, transaction);
    }

    int staffIndex = 0;
    for (int k = 0; k < midiPart->GetTrackCount(); ++k) {
        CMidiTrack* track = midiPart->GetTrack(k);
        // The automatic drum track gets no staff. Staves are therefore counted apart from tracks:
        // if track 0 is skipped, track 1 fills staff 0.
        if (track == midiPart->GetExistingAutoDrumTrack())
            continue;
        CStaff* staff =
            staffIndex == 0 ? grid.GetStaff(0) : grid.CreateStaff(&transaction, grid.GetStaffCount());
        ++staffIndex;
        if (!staff || !ConvertTrack(track, staff, transaction, progress))
            return nullptr;
        stage.Step();
    }
    // Comes after the tracks because a tempo mark needs a shown measure, and ConvertTrack creates
    // and shows them. Pagination follows once the content is in place.
    placeTempoMarks(midiPart, part, transaction);
    part->Repaginate();
    return part;
}

void CMidiToScoreConverter::placeTempoMarks(CMidiPart* midiPart, CPart* part, CUndoTransaction& transaction)
{
    const CMidiTrack* first = m_song->GetFirstTrack();
    if (!first)
        return;
    CSystemManager& grid = part->GetSystemManager();
    // System i takes the tempi of measure i, as far as both exist.
    const int count = std::min(first->GetMeasureCount(), grid.GetSystemCount());
    for (int i = 0; i < count; ++i) {
        const CMidiMeasure* midiMeasure = first->GetMeasureByIndex(i);
        // The mark goes to the topmost staff that is shown in this system, so a hidden top staff
        // does not hide it.
        CMeasure* target = firstShownMeasure(grid.GetSystem(i));
        const CMidiSystem* midiSystem = midiPart->GetSystem(i);
        if (!midiMeasure || !target || !midiSystem)
            continue;
        for (CMidiTrackEvent* event : midiMeasure->GetEvents()) {
            const auto* tempo = dynamic_cast<const CMidiTempo*>(event);
            if (!tempo)
                continue;
            const std::uint32_t position =
                TempoMarkPosition(event->GetTime(), midiMeasure->GetTicksPerBeat(), midiMeasure->GetLength(),
                                  midiSystem->GetDenominator());
            if (CTempoMarkChunk* mark =
                    CTempoMarkChunk::Create(&transaction, target, position, transaction.NewObjectId()))
                mark->ChangeData(&transaction, kQuarterBeat, 0, clampTempo(tempo->GetBeatsPerMinute()));
        }
    }
}

void CMidiToScoreConverter::CopySystemSettings(CMidiSystem* midiSystem, CSystem* system,
                                               CUndoTransaction& transaction)
{
    if (!midiSystem || !system)
        return;
    // Both values are raised to at least 1, so a zero from the MIDI side does not reach the score
    // as a time signature.
    system->ChangeTimeSignature(&transaction,
                                static_cast<std::uint32_t>(std::max(midiSystem->GetNumerator(), 1)),
                                static_cast<std::uint32_t>(std::max(midiSystem->GetDenominator(), 1)));
    CSystemManager* grid = system->GetManager();
    CPart* part = grid ? grid->GetPart() : nullptr;
    CScore* score = part ? part->GetScore() : nullptr;
    // The time signature goes to every system, but the score has one default tempo, taken at the
    // part's first system.
    if (!score || grid->GetFirstSystem() != system)
        return;
    // A MIDI tempo counts quarters whatever the time signature.
    if (const CMidiTempo* tempo = m_song->FindTempoAt(midiSystem->GetStartTick() + 1))
        score->ChangeDefaultTempo(transaction, kQuarterBeat, 0, clampTempo(tempo->GetBeatsPerMinute()));
}

namespace {

// Holds a staff's spanner rebuilds while its measures are written and tied: each new tie would rebuild
// every tie of the staff, quadratic in the length of a note held over many bars.
class CHeldStaff
{
public:
    explicit CHeldStaff(CStaff* staff) : m_staff(staff) { CSpannerRebuildHold::Hold(staff); }
    // Released by the destructor, so a cancelled track does not leave its staff on hold.
    ~CHeldStaff() { CSpannerRebuildHold::Release(m_staff); }
    CHeldStaff(const CHeldStaff&) = delete;
    CHeldStaff& operator=(const CHeldStaff&) = delete;

private:
    CStaff* m_staff;
};

} // namespace

// Sets up one staff from a track: instrument, missing measures, clef or drum map, then voices,
// notes and ties. Returns null when the user cancels, with what was written so far still in the
// transaction.
CStaff* CMidiToScoreConverter::ConvertTrack(CMidiTrack* track, CStaff* staff, CUndoTransaction& transaction,
                                            IProgressSink* progress)
{
    if (!track || !staff)
        return nullptr;
    const CStage stage(progress, track->GetMeasureCount());
    CSystemManager* grid = staff->GetSystemManager();
    CPart* part = grid ? grid->GetPart() : nullptr;
    CScore* score = part ? part->GetScore() : nullptr;

    int transposition = 0;
    bool drums = false;
    if (const CMidiInstrument* instrument = track->GetDefaultInstrument()) {
        CString name;
        track->GetName(&name);
        const int program = instrument->GetProgram();
        drums = instrument->GetChannel() == kMidiDrumChannel;
        // Without a score the index is -1, so the branch that uses a template can rely on score
        // being set.
        const int index = score ? score->GetInstrumentTemplates().FindByNameAndProgram(name, program) : -1;
        if (index >= 0) {
            staff->ChangeTemplate(&transaction, index);
            transposition = score->GetInstrumentTemplates().GetAt(index).transposition;
        } else {
            // With no matching template the staff takes the track's name, also as its
            // abbreviation, and its four voices the track's program.
            staff->ChangeNameAndAbbreviation(&transaction, name, name);
            for (int voice = 0; voice < 4; ++voice)
                staff->ChangeVoiceInstrument(&transaction, voice, static_cast<std::uint8_t>(program));
        }
    }

    // Gathered over the whole track before any notes are written: the average key chooses the
    // clef, the used keys fill the drum map.
    long long keySum = 0;
    int noteCount = 0;
    bool keyUsed[256] = {};
    for (int i = 0; i < track->GetMeasureCount(); ++i) {
        int sum = 0, count = 0;
        track->GetMeasureByIndex(i)->GetNoteStatistics(&sum, &count, keyUsed);
        keySum += sum;
        noteCount += count;
    }

    // Has to come before the clef, the drum lines and the transcription, which fetch the staff's
    // measures by index and skip those that do not exist.
    if (grid)
        grid->CreateMissingMeasures(grid->IndexOfStaff(staff), &transaction);
    if (drums) {
        std::array<bool, 256> used{};
        std::copy(std::begin(keyUsed), std::end(keyUsed), used.begin());
        CDrumSetMap map = staff->GetDrumSetMap();
        // The result depends on which drums the track uses; it is written to each measure below so
        // that staff lines and map agree.
        const int lines = map.AssignUsedDrums(used);
        staff->MakePercussionStaff(&transaction);
        staff->ChangeDrumSet(&transaction, map);
        for (int voice = 0; voice < 4; ++voice)
            if (CMidiInstrument* own = staff->GetVoiceInstrument(voice)) {
                // The four voices are tied to the drum channel, so that they play drum sounds and
                // not a melodic program.
                own->SetChannel(kMidiDrumChannel);
                own->SetChannelFixed(true);
            }
        // The drum map's rows keep the distance of the lines.
        for (int i = 0; i < staff->GetMeasureCount(); ++i)
            if (CMeasure* measure = staff->GetMeasureAt(i)) {
                measure->ChangeParam(&transaction, 4, lines);
                measure->ChangeParam(&transaction, 5, CMeasure::kBottomLineBase - lines);
            }
    } else {
        // An average below middle C reads better in the bass clef; no notes keep the treble.
        const bool low = noteCount > 0 && double(keySum) / noteCount < 60.0;
        // Keys 48 and 70 average 59 and give the bass clef; 48 and 72 average exactly 60 and keep
        // the treble.
        setFirstClef(staff, transaction, low ? CClefChunk::kBass : CClefChunk::kTreble);
    }

    // Voices are settled for the whole track first, because TranscribeMeasure then writes the
    // notes measure by measure.
    AssignVoicesInTrack(track);
    // Ties are collected over all measures and made after the loop, since a tie may lead to a note
    // in a measure not yet written.
    MidiTiePairList pairs;
    CHeldStaff held(staff);
    const BYTE refresh[4] = {1, 1, 1, 1};
    for (int i = 0; i < track->GetMeasureCount(); ++i) {
        CMeasure* measure = staff->GetMeasureAt(i);
        if (!measure)
            continue;
        TranscribeMeasure(track->GetMeasureByIndex(i), measure, &transaction, refresh, transposition, &pairs);
        stage.Step();
        // Checked after each measure. The null passes up through ConvertPart to ConvertSong, which
        // converts no further part.
        if (stage.Cancelled())
            return nullptr;
    }
    TieConvertedNotes(&transaction, pairs, part);
    bool shown = false;
    // One shown measure is enough to show the whole staff; a staff without any is left as it is.
    for (int i = 0; i < staff->GetMeasureCount() && !shown; ++i)
        shown = staff->GetMeasureAt(i) && staff->GetMeasureAt(i)->IsShown();
    if (shown)
        staff->ShowAllMeasures(&transaction);
    return staff;
}
