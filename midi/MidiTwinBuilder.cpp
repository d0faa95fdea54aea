#include "midi/MidiTwinBuilder.h"

#include "elements/DurationChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteBaseChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The clocks-per-click and 32nds-per-quarter values that a score meter gives its MIDI system.
constexpr int kMeterClocks = 120;
constexpr int kMeterThirtySeconds = 8;

// What a fill of a whole track leaves out of each measure's fill, as the track does it once.
struct TwinBuilderTrackFill
{
    // The part's build brought every MIDI system up to date from its score system before its tracks
    // were filled; doing it again for each measure walked every later system each time.
    bool systemsCurrent = false;
    // The staff whose spanners get their groups after all its measures are filled: a group made per
    // measure took the heads again for every measure the spanner touched.
    const CStaff* spannersLater = nullptr;
};

// The fills leave the renders of what they made to the caller's one commit of the part's pending
// updates: a commit per measure rendered each first track's measure again for every staff.
bool twinBuilderFillTrack(CStaff& staff, CMidiTrack& track, bool systemsCurrent);
bool twinBuilderFillMeasure(CMeasure& measure, CMidiMeasure& midiMeasure, std::optional<int>* keyInForce,
                            const TwinBuilderTrackFill& trackFill);

void twinBuilderCommit(CMidiPart* midiPart)
{
    if (midiPart)
        midiPart->GetPendingUpdates().Commit(false);
}

void twinBuilderPlaceEndOfTrack(CMidiTrack& track)
{
    if (CMidiMeasure* last = track.GetLastMeasure())
        if (const CMidiSystem* system = last->GetSystem())
            track.PlaceEndOfTrack(system->GetEndTime());
}

} // namespace

int DurationCodeToLength(int code, int dots)
{
    constexpr int kQuarterCode = 4;
    constexpr int kQuarter = 16384;
    if (code == 0)
        code = kQuarterCode;
    int base = kQuarter;
    if (code >= 1 && code < kQuarterCode)
        base = kQuarter << (kQuarterCode - code);
    else if (code > kQuarterCode)
        // Beat units up to 255 come from files: the shortest values keep a length of 1.
        base = code - kQuarterCode < 15 ? kQuarter >> (code - kQuarterCode) : 1;
    int length = base;
    for (int d = 1; d <= dots && d < 31 && (base >> d) > 0; ++d)
        length += base >> d;
    return length;
}

int ConvertTempoToQuarters(int code, int dots, int bpm)
{
    return static_cast<int>(static_cast<long long>(bpm) * DurationCodeToLength(code, dots) / 16384);
}

int ConvertTempoFromQuarters(int bpm, int code, int dots)
{
    return static_cast<int>(static_cast<long long>(bpm) * 16384 / DurationCodeToLength(code, dots));
}

bool BuildMidiSong(CScore& score, CMidi& song)
{
    if (FillMidiSong(score, song))
        return true;
    song.RemoveAllParts();
    return false;
}

bool FillMidiSong(CScore& score, CMidi& song)
{
    song.RemoveAllParts();
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 0;
    score.GetDefaultTempo(beat, dots, bpm);
    if (CMidiTempo* tempo = song.GetTempoEvent())
        tempo->SetBeatsPerMinute(ConvertTempoToQuarters(beat, dots, bpm));
    if (score.GetPartCount() == 0)
        return false;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CPart* part = score.GetPart(p);
        auto* midiPart = new CMidiPart(part->GetId(), &song);
        if (!song.InsertPart(p, midiPart)) {
            delete midiPart;
            return false;
        }
        if (!BuildMidiPart(*part, *midiPart))
            return false;
        if (part == score.GetDrumPart())
            song.SetDrumTrackPart(midiPart);
    }
    song.EnsureTempoEvent();
    return true;
}

bool BuildMidiPart(CPart& part, CMidiPart& midiPart)
{
    midiPart.Reset();
    midiPart.LinkPeer(&part);
    const CSystemManager& grid = part.GetSystemManager();
    for (int s = 0; s < grid.GetSystemCount(); ++s) {
        CSystem* system = grid.GetSystem(s);
        CMidiSystem* midiSystem = midiPart.CreateSystem(system->GetId(), s, false);
        midiSystem->LinkPeer(system);
        UpdateMidiSystemFromScoreSystem(system, midiSystem);
    }
    std::vector<CMidiTrack*> tracks;
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CStaff* staff = grid.GetStaff(s);
        if (staff->GetOssiaKind() != 0)
            continue;
        auto* track = new CMidiTrack(staff->GetId(), &midiPart, false);
        if (!midiPart.AppendTrack(track)) {
            delete track;
            return false;
        }
        tracks.push_back(track);
        if (!twinBuilderFillTrack(*staff, *track, true))
            return false;
    }
    // Every event of the part was just made from the score: the commit applies the groups only.
    midiPart.GetPendingUpdates().CommitBuilt();
    for (CMidiTrack* track : tracks)
        twinBuilderPlaceEndOfTrack(*track);
    return true;
}

bool BuildMidiTrack(CStaff& staff, CMidiTrack& track)
{
    if (!twinBuilderFillTrack(staff, track, false))
        return false;
    twinBuilderCommit(track.GetPart());
    twinBuilderPlaceEndOfTrack(track);
    return true;
}

namespace {

bool twinBuilderFillTrack(CStaff& staff, CMidiTrack& track, bool systemsCurrent)
{
    // The end of the track, placed with the first measure (where it takes its id), moves after the last
    // one once, not after each.
    constexpr auto kEndPlacedOnce = CMidiTrack::EndPlacement::kPlaceOnce;
    track.LinkPeer(&staff);
    CMidiPart* midiPart = track.GetPart();
    CMidi* song = track.GetSong();
    // However the placing ends, the end of the track stands after the last measure placed.
    const bool placed = [&] {
        CMidiSystem* lastSystem = nullptr;
        for (int m = 0; m < staff.GetMeasureCount(); ++m) {
            CMeasure* measure = staff.GetMeasureAt(m);
            if (!measure)
                continue;
            CSystem* system = measure->GetSystem();
            CMidiSystem* midiSystem = dynamic_cast<CMidiSystem*>(system ? system->GetPeer() : nullptr);
            if (!midiSystem || (midiPart && midiSystem->GetPart() != midiPart))
                return false;
            auto* midiMeasure = new CMidiMeasure(measure->GetId());
            if (!track.AppendMeasure(midiMeasure, midiSystem, kEndPlacedOnce)) {
                delete midiMeasure;
                return false;
            }
            midiMeasure->LinkPeer(measure);
            lastSystem = midiSystem;
        }
        // Every track has one measure per system, also where the staff's measures end early.
        CMidiSystem* next =
            lastSystem ? lastSystem->GetNext() : (midiPart ? midiPart->GetFirstSystem() : nullptr);
        for (; next; next = next->GetNext()) {
            auto* empty = new CMidiMeasure(song ? song->AllocateObjectId() : 0);
            if (!track.AppendMeasure(empty, next, kEndPlacedOnce)) {
                delete empty;
                return false;
            }
        }
        return true;
    }();
    track.UpdateEndOfTrackToLastMeasure();
    if (!placed)
        return false;
    std::optional<int> keyInForce;
    const TwinBuilderTrackFill trackFill{systemsCurrent, &staff};
    for (CMidiMeasure* midiMeasure = track.GetFirstMeasure(); midiMeasure; midiMeasure = midiMeasure->GetNext())
        if (CMeasure* measure = midiMeasure->GetScoreMeasure())
            if (!twinBuilderFillMeasure(*measure, *midiMeasure, &keyInForce, trackFill))
                return false;
    // Now that every head of the staff has its twin, the spanners hand their groups all their notes.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(staff.GetSpanners()))
        MakeMidiSpannerGroup(data);
    return true;
}

} // namespace

CMidiSystem* CreateMidiSystemForSystem(CSystem& system, CMidiPart& midiPart)
{
    const CSystemManager* grid = system.GetManager();
    const int index = grid ? grid->IndexOfSystem(&system) : -1;
    if (system.GetMidiSystem() || index < 0 || index > midiPart.GetSystemCount())
        return nullptr;
    CMidiSystem* midiSystem = midiPart.CreateSystem(system.GetId(), index, false);
    midiSystem->LinkPeer(&system);
    UpdateMidiSystemFromScoreSystem(&system, midiSystem);
    return midiSystem;
}

CMidiMeasure* CreateMidiMeasureForMeasure(CMeasure& measure, CMidiSystem& midiSystem)
{
    CStaff* staff = measure.GetStaff();
    auto* track = dynamic_cast<CMidiTrack*>(staff ? staff->GetPeer() : nullptr);
    CMidiPart* midiPart = midiSystem.GetPart();
    if (measure.GetPeer() || !track || track->GetPart() != midiPart)
        return nullptr;
    // The measure that stood in for a missing score measure (empty, or holding the end of the track)
    // becomes its twin.
    if (CMidiMeasure* standIn = midiSystem.GetMeasure(track)) {
        if (standIn->GetPeer())
            return nullptr;
        standIn->SetId(measure.GetId());
        standIn->LinkPeer(&measure);
        FillMidiMeasure(measure, *standIn);
        return standIn;
    }
    auto* midiMeasure = new CMidiMeasure(measure.GetId());
    const int position = std::min(midiPart->IndexOfSystem(&midiSystem), track->GetMeasureCount());
    if (position < 0 || !track->InsertMeasureAt(position, midiMeasure, &midiSystem)) {
        delete midiMeasure;
        return nullptr;
    }
    midiMeasure->LinkPeer(&measure);
    FillMidiMeasure(measure, *midiMeasure);
    return midiMeasure;
}

CMidiPart* CreateMidiPartForPart(CPart& part, CMidi& song)
{
    const CScore* score = part.GetScore();
    const int index = score ? score->IndexOfPart(&part) : -1;
    if (part.GetPeer() || index < 0)
        return nullptr;
    auto* midiPart = new CMidiPart(part.GetId(), &song);
    if (!song.InsertPart(index, midiPart)) {
        delete midiPart;
        return nullptr;
    }
    if (!BuildMidiPart(part, *midiPart))
        return nullptr;
    if (score && &part == score->GetDrumPart())
        song.SetDrumTrackPart(midiPart);
    return midiPart;
}

CMidiTrack* CreateMidiTrackForStaff(CStaff& staff, CMidiPart& midiPart)
{
    const CSystemManager* grid = staff.GetSystemManager();
    if (staff.GetPeer() || staff.GetOssiaKind() != 0 || !grid || grid->IndexOfStaff(&staff) < 0)
        return nullptr;
    // Track 0 is the part's first track; the staves' tracks follow in staff order, ossia staves left out.
    int above = 0;
    for (int s = 0; s < grid->GetStaffCount() && grid->GetStaff(s) != &staff; ++s)
        if (grid->GetStaff(s)->GetOssiaKind() == 0)
            ++above;
    auto* track = new CMidiTrack(staff.GetId(), &midiPart, false);
    if (!midiPart.InsertTrack(above + 1, track)) {
        delete track;
        return nullptr;
    }
    if (!BuildMidiTrack(staff, *track)) {
        midiPart.RemoveTrack(track, true);
        return nullptr;
    }
    return track;
}

void RemoveMidiTrackOfStaff(CStaff& staff)
{
    auto* track = dynamic_cast<CMidiTrack*>(staff.GetPeer());
    if (CMidiPart* midiPart = track ? track->GetPart() : nullptr)
        midiPart->RemoveTrack(track, true);
}

void RemoveMidiSystemOfSystem(CSystem& system)
{
    CMidiSystem* midiSystem = system.GetMidiSystem();
    CMidiPart* midiPart = midiSystem ? midiSystem->GetPart() : nullptr;
    if (!midiPart)
        return;
    midiPart->RemoveSystem(midiSystem, true);
    delete midiSystem;
}

void RemoveMidiMeasureOfMeasure(CMeasure& measure)
{
    auto* midiMeasure = dynamic_cast<CMidiMeasure*>(measure.GetPeer());
    if (CMidiTrack* track = midiMeasure ? midiMeasure->GetTrack() : nullptr)
        track->RemoveMeasure(midiMeasure);
}

void UpdateMidiSystemFromScoreSystem(const CSystem* system, CMidiSystem* midiSystem)
{
    if (!system || !midiSystem)
        return;
    std::uint32_t numerator = 4, denominator = 4;
    if (const CTimeSignatureChunk* inForce = system->GetTimeSignature())
        inForce->GetFraction(numerator, denominator);
    midiSystem->SetTimeSignature(static_cast<int>(numerator), static_cast<int>(denominator), kMeterClocks,
                                 kMeterThirtySeconds);
    midiSystem->SetBarCount(static_cast<int>(std::max<std::uint32_t>(system->GetMultiRestCount(), 1)));
    midiSystem->SetLengthFromTimeSignature(system->PlaysTimeSignatureLength());
}

bool FillMidiMeasure(CMeasure& measure, CMidiMeasure& midiMeasure, std::optional<int>* keyInForce)
{
    if (!twinBuilderFillMeasure(measure, midiMeasure, keyInForce, {}))
        return false;
    twinBuilderCommit(midiMeasure.GetPart());
    return true;
}

namespace {

bool twinBuilderFillMeasure(CMeasure& measure, CMidiMeasure& midiMeasure, std::optional<int>* keyInForce,
                            const TwinBuilderTrackFill& trackFill)
{
    if (!trackFill.systemsCurrent)
        UpdateMidiSystemFromScoreSystem(measure.GetSystem(), midiMeasure.GetSystem());
    if (const CKeySignatureChunk* key = measure.GetKeySignature()) {
        const int count = key->GetSignedCount();
        if (!keyInForce || *keyInForce != count)
            midiMeasure.SetKeySignature(count, 0);
        if (keyInForce)
            *keyInForce = count;
    }
    midiMeasure.SetRepeatLast(measure.IsRepeatLast() != FALSE);
    // The heads of each column's stems first, then every element's own twin.
    const std::vector<CMeasureChunk*> elements = measure.GetChunks();
    MakeMidiTwinsOfElements(elements, midiMeasure);
    // The spanners that pass through the measure make their groups.
    // Told by their kind, not by casts: the fill asks this of every element of the song.
    for (CMeasureChunk* element : elements) {
        CLongChunkData* data = nullptr;
        if (element->IsSpannerElement())
            data = static_cast<CLongChunk*>(element)->GetData();
        else if (element->IsSpannerAnchor())
            data = static_cast<CLongChunkEnd*>(element)->GetData();
        if (data && (!trackFill.spannersLater || data->GetStaff() != trackFill.spannersLater))
            MakeMidiSpannerGroup(data);
    }
    return true;
}

} // namespace
