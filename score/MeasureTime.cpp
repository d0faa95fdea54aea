// CMeasure: the timing of its vertical events, the duration check, time and position conversions and the
// voice queries over its events.

#include "score/Measure.h"

#include "elements/DurationChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiMeasure.h"
#include "score/MeasureChunk.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

using vl::makeTag;

namespace {

// Document setting: 1 sounds grace notes before the beat, 0 on it.
constexpr UINT kGraceOrderSetting = 8320;
// Horizontal positions run from 0 at the measure's start to 32768 at its end. In a measure 4000
// long, position 16384 therefore converts to time 2000.
constexpr std::int32_t kFullWidth = 32768;
// Voices may miss the expected length by this much before the measure counts as wrong.
constexpr std::int64_t kDurationTolerance = 4;

// Brings a 64-bit sum back into the range of a stored time: a negative value becomes 0 and one
// past INT32_MAX stays at INT32_MAX instead of wrapping round.
constexpr std::int32_t clampTime(std::int64_t time)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(time, 0, INT32_MAX));
}

bool isRest(const CDurationChunk* element)
{
    return element->GetTag() == makeTag("rest");
}

// A half, whole or breve rest: it fills a measure whatever the measure's length.
bool isLongRest(const CDurationChunk* element)
{
    return isRest(element) && element->GetDurationCode() <= 3;
}

// Voice numbers come in from callers, so they pass this test before they index a slot array.
bool inVoiceRange(int voice)
{
    return voice >= 0 && voice < CVerticalEventChunk::kSlots;
}

bool holdsGraceEvent(const CMeasure& measure)
{
    const std::vector<CVerticalEventChunk*> events = measure.GetVerticalEvents();
    return std::any_of(events.begin(), events.end(),
                       [](const CVerticalEventChunk* event) { return event->GetGrace() != 0; });
}

// Whether an element of the measure is tied, or joined in a tremolo, to one of another measure: the only
// way a measure's voices reach the slots of the next.
bool continuesPastItself(const CMeasure& measure, std::span<CVerticalEventChunk* const> events)
{
    // A missing partner counts as staying inside: only an existing element whose measure is a
    // different one makes the answer true.
    const auto elsewhere = [&](const CDurationChunk* other) { return other && other->GetMeasure() != &measure; };
    for (const CVerticalEventChunk* event : events)
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = event->GetVoiceElement(slot);
                element && (elsewhere(element->GetTiedStem(1)) ||
                            (element->IsInTwoNoteTremolo() && elsewhere(element->GetTremoloPartner()))))
                return true;
    return false;
}

} // namespace

// Picks the events out of the mixed chunk list by tag, in list order, and the tag test is what
// permits the static_cast. Each call builds a new vector of borrowed pointers, which is why the
// timing methods fetch it once and hand it on to their helpers.
std::vector<CVerticalEventChunk*> CMeasure::GetVerticalEvents() const
{
    std::vector<CVerticalEventChunk*> events;
    events.reserve(m_chunks.size());
    for (CMeasureChunk* element : m_chunks)
        if (element->GetTag() == makeTag("vert"))
            events.push_back(static_cast<CVerticalEventChunk*>(element));
    return events;
}

// Walks the events in list order and keeps a running end time for each voice. An event starts at
// the latest end among the voices it holds, so voices that meet in one event line up. Grace events
// are left out of this walk and placed afterwards, since they take their time from the main events
// around them. The result is that of CheckDuration: true when the measure counts as wrong.
bool CMeasure::ComputeEventTimes(bool skipGrace)
{
    const std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    // Corrections left by an earlier grace placement are cleared first. They record how far that
    // pass moved or shortened things, and would otherwise be counted into the new times.
    for (CVerticalEventChunk* event : events) {
        event->SetTimeCorrection(0);
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (CDurationChunk* element = event->GetVoiceElement(slot))
                element->SetTimeCorrection(0);
    }
    const CTimeSignatureChunk* timeSignature = GetTimeSignature();
    // Upper limit for a long rest: with a signature length of 3000, a rest of 4000 moves its voice
    // on by 3000 only. Without a signature nothing is cut.
    const std::int32_t cap = timeSignature ? timeSignature->GetMeasureLength() : INT32_MAX;
    // Where each voice has got to so far; a voice that has not appeared yet stands at 0.
    std::int32_t ends[CVerticalEventChunk::kSlots] = {};
    // The last event with a note or a short rest. Events holding nothing but long rests never get
    // here, so a long rest does not push a newly entering voice to the right.
    const CVerticalEventChunk* remembered = nullptr;
    for (CVerticalEventChunk* event : events) {
        if (event->GetGrace())
            continue;
        std::int32_t start = 0;
        int lastLongRest = -1;
        bool onlyLongRests = true;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const CDurationChunk* element = event->GetVoiceElement(slot);
            if (!element)
                continue;
            start = std::max(start, ends[slot]);
            if (isLongRest(element))
                lastLongRest = slot;
            else
                onlyLongRests = false;
        }
        // A voice that starts while the event before still sounds starts at that event's earliest end.
        if (remembered && start <= remembered->GetTime()) {
            // Example: the event before stands at 0 with lengths 2000 and 1000, and this one holds
            // only a voice not used so far. Its start would be 0 as well; the earliest end, 1000,
            // replaces it.
            std::int64_t earliest = INT64_MAX;
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (const CDurationChunk* element = remembered->GetVoiceElement(slot))
                    earliest = std::min(earliest, std::int64_t(remembered->GetTime()) + element->GetLength(true));
            if (earliest != INT64_MAX && earliest > start)
                start = clampTime(earliest);
        }
        // An event of long rests alone goes to the end of its own voice and ignores the shift made
        // above. With several such rests the highest slot decides. An event without elements has
        // no long rest slot and takes the plain start.
        event->SetTime(onlyLongRests && lastLongRest >= 0 ? ends[lastLongRest] : start);
        bool holdsNoteOrShortRest = false;
        // The new ends can be written only now that the event's start is settled from the old
        // ones. A long rest adds to its own voice's end, while another element counts from the
        // shared start and so takes up any gap in its voice.
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const CDurationChunk* element = event->GetVoiceElement(slot);
            if (!element)
                continue;
            // Sums stay within 32 bits: a damaged measure may hold any number of events.
            ends[slot] = isLongRest(element)
                             ? clampTime(std::int64_t(ends[slot]) + std::min(element->GetLength(true), cap))
                             : clampTime(std::int64_t(start) + element->GetLength(true));
            holdsNoteOrShortRest = holdsNoteOrShortRest || !isLongRest(element);
        }
        if (holdsNoteOrShortRest)
            remembered = event;
    }
    // The longest voice gives the measure's used length. It has to be set before the steps below:
    // the system recomputes its own figure, a grace event at the end of the measure is placed
    // against it, and the duration check may compare with the system's figure.
    m_usedLength = *std::max_element(std::begin(ends), std::end(ends));
    if (m_system)
        m_system->ComputeUsedLength();
    // With skipGrace the grace events keep the times they had, although the corrections were
    // cleared above.
    if (!skipGrace)
        PlaceGraceEvents(events);
    // The twins take the new times (and whatever else changed with them) at once; they render at the
    // next commit.
    RefreshMidiTwinsOfMeasure(*this);
    return CheckDuration(events);
}

void CMeasure::PlaceGraceEvents()
{
    PlaceGraceEvents(GetVerticalEvents());
}

// Places the grace events in two passes that share one mark: a time of -1 means not placed yet,
// and each pass skips what the other has placed. The main events must already have their times. A
// grace event that neither pass can place keeps the -1.
void CMeasure::PlaceGraceEvents(std::span<CVerticalEventChunk* const> events)
{
    const auto isGrace = [](const CVerticalEventChunk* event) { return event->GetGrace() != 0; };
    // Most measures hold no grace event: nothing to place, and no preference to look up.
    if (std::none_of(events.begin(), events.end(), isGrace))
        return;
    for (CVerticalEventChunk* event : events)
        if (isGrace(event))
            event->SetTime(-1);

    // Right to left: each grace event ends where the element before it in its voices now stops sounding,
    // and that element gives up the time.
    const auto beforeTheBeat = [&] {
        // The nearest main event to the right of the one in hand. Several grace events in a row
        // share it.
        const CVerticalEventChunk* right = nullptr;
        for (size_t i = events.size(); i-- > 0;) {
            CVerticalEventChunk* grace = events[i];
            if (!grace->GetGrace()) {
                right = grace;
                continue;
            }
            if (grace->GetTime() != -1)
                continue;
            // The last main element before the grace event in one of its voices. The nominal end
            // is where it would stop without any grace notes; the sounding end is where it stops
            // after the corrections made so far.
            struct Previous
            {
                CDurationChunk* element;
                std::int64_t nominalEnd;
                std::int64_t soundingEnd;
            };
            std::vector<Previous> previous;
            for (int voice = 0; voice < CVerticalEventChunk::kSlots; ++voice) {
                // Only the voices the grace event itself occupies can give up time for it.
                if (grace->IsVoiceSlotFree(voice))
                    continue;
                // Searches back to the nearest main event with an element in this voice and stops
                // there; earlier grace events are passed over.
                for (size_t j = i; j-- > 0;) {
                    const CVerticalEventChunk* event = events[j];
                    CDurationChunk* element = event->GetGrace() ? nullptr : event->GetVoiceElement(voice);
                    if (!element)
                        continue;
                    // The on-the-beat pass may have moved this event and noted the shift in its
                    // correction. Subtracting it gives the unmoved time for the nominal end, while
                    // the sounding end keeps the shift.
                    previous.push_back({element,
                                        std::int64_t(event->GetTime()) - event->GetTimeCorrection() +
                                            element->GetLength(true),
                                        std::int64_t(event->GetTime()) + element->GetLength(false)});
                    break;
                }
            }
            // The point the grace event leads up to: the next main event, or the end of the used
            // length when none follows, but no earlier than the nominal end of an element before
            // it.
            std::int64_t t = right ? right->GetTime() : m_usedLength;
            for (const Previous& p : previous)
                t = std::max(t, p.nominalEnd);
            // Only elements that reach t nominally are shortened. If the voice has a gap, say a
            // previous end at 500 and t at 1000, then s stays 1000, and a grace event of 100 goes
            // to 900 without taking time from anything.
            std::int64_t s = t;
            for (const Previous& p : previous)
                if (p.nominalEnd == t)
                    s = std::min(s, p.soundingEnd);
            // The longest voice decides, so that the whole grace event fits in front of s.
            const std::int64_t length = grace->GetMaxVoiceLength(true);
            // Without room before the beat the grace event stays for the on-the-beat pass.
            if (s == 0 || s - length < 0)
                continue;
            // The correction set below is the whole time given up so far and not just this step.
            // With a nominal end of 1000, a sounding end of 900 after one grace event, and a
            // length of 100, this one goes to 800 and the correction becomes 200.
            grace->SetTime(clampTime(s - length));
            for (const Previous& p : previous)
                if (p.nominalEnd == t)
                    p.element->SetTimeCorrection(clampTime(p.nominalEnd - s + length));
        }
    };
    // Left to right: each grace event takes the time of the next main event, which starts later.
    const auto onTheBeat = [&] {
        // Example: two grace events of 100 before a main event at 1000. The first takes 1000 and
        // moves the main event to 1100, the second takes 1100 and moves it to 1200. The main
        // event's correction ends at 200, from which its unmoved time can be worked out again.
        for (size_t i = 0; i < events.size(); ++i) {
            CVerticalEventChunk* grace = events[i];
            if (!grace->GetGrace() || grace->GetTime() != -1)
                continue;
            // The next main event in this measure only. A grace event at the end of the measure
            // finds none and is left for the other pass.
            const auto next = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(i) + 1, events.end(),
                                           [](const CVerticalEventChunk* e) { return !e->GetGrace(); });
            if (next == events.end())
                continue;
            const std::int32_t length = grace->GetMaxVoiceLength(true);
            grace->SetTime((*next)->GetTime());
            (*next)->SetTime(clampTime(std::int64_t((*next)->GetTime()) + length));
            (*next)->SetTimeCorrection(clampTime(std::int64_t((*next)->GetTimeCorrection()) + length));
        }
    };
    // The order of the passes is the preference: the first one takes what it can and the second
    // gets the rest. Before the beat comes first when the setting is 1 or there are no preferences
    // to ask. Otherwise the second pass is left with grace events that have no main event after
    // them.
    const IPropertiesOwner* preferences = m_system ? m_system->GetDocumentPreferences() : nullptr;
    if (!preferences || preferences->GetPrefInt(kGraceOrderSetting) == 1) {
        beforeTheBeat();
        onTheBeat();
    } else {
        onTheBeat();
        beforeTheBeat();
    }
}

bool CMeasure::CheckDuration()
{
    return CheckDuration(GetVerticalEvents());
}

// Adds up each voice again from the stored times and compares its end with the expected length.
// True means the measure counts as wrong, and m_durationError keeps the same answer. Measures
// without a staff or system, on an ossia staff, repeating the last one or within a multi-measure
// rest are not checked and count as right.
bool CMeasure::CheckDuration(std::span<CVerticalEventChunk* const> events)
{
    m_durationError = 0;
    if (!m_staff || !m_system || IsOnOssiaStaff() || m_repeatLast || m_system->GetMultiRestCount() > 0)
        return false;
    const CTimeSignatureChunk* timeSignature = GetTimeSignature();
    // In strict mode the signature alone sets the length and a fault concerns this measure only.
    // Otherwise the measures of the system are held against the system's used length, which must
    // be up to date at this point.
    const bool strict = m_system->PlaysTimeSignatureLength() && timeSignature;
    std::int64_t expected = 0;
    if (strict) {
        expected = timeSignature->GetMeasureLength();
    } else {
        // A measure above already wrong makes the column wrong.
        if (m_system->AnyMeasureAboveFlagged(m_system->IndexOfMeasure(this))) {
            m_durationError = 1;
            return true;
        }
        expected = m_system->GetUsedLength();
    }

    // An empty entry means that the voice has not appeared. Such a voice is not checked for
    // length, and one that enters late is not taken for a gap, because there is no end to compare
    // its start with.
    std::optional<std::int64_t> ends[CVerticalEventChunk::kSlots];
    bool wholeRestSeen = false;
    int timedEvents = 0;
    for (const CVerticalEventChunk* event : events) {
        if (event->GetGrace())
            continue;
        ++timedEvents;
        // The time before any shift by grace notes. With the shifted time, a main event moved from
        // 1000 to 1100 would look like a gap of 100 in its voice.
        const std::int64_t t = std::int64_t(event->GetTime()) - event->GetTimeCorrection();
        const int occupied = event->CountVoices(false);
        for (int v = 0; v < CVerticalEventChunk::kSlots; ++v) {
            const CDurationChunk* x = event->GetVoiceElement(v);
            if (!x)
                continue;
            const std::int64_t d = x->GetLength(true);
            // A rest of code 2 that opens its voice gets the same end as the next branch would
            // give it. It has its own branch to set the flag for the exception after the loop.
            if (!ends[v] && isRest(x) && x->GetDurationCode() == 2) {
                ends[v] = d;
                wholeRestSeen = true;
            } else if (isLongRest(x)) {
                // Long rests count on from the voice's own end, as they do in ComputeEventTimes,
                // so their event's time is not compared.
                ends[v] = d + ends[v].value_or(0);
            } else if (v == 0 && isRest(x) && occupied == 1 &&
                       std::all_of(ends + 1, ends + CVerticalEventChunk::kSlots,
                                   [&](const std::optional<std::int64_t>& e) { return !e || e == ends[0]; })) {
                // A lone rest in the first voice closes every voice.
                ends[0] = t + d;
                // Example: voices 0 and 1 both end at 2000 and a rest of 1000 stands alone in
                // voice 0 at time 2000. Both ends become 3000, so voice 1 needs no rest of its
                // own. Voices that never appeared stay empty.
                for (auto& e : ends)
                    if (e)
                        e = ends[0];
            } else {
                if (ends[v] && *ends[v] != t) {
                    m_durationError = 1; // a gap or an overlap in the voice
                    return true;
                }
                ends[v] = t + d;
            }
        }
    }
    // A single event with such a rest is right at any length: a rest of 4000 is accepted in a
    // measure of 3000, which the comparison below would reject.
    if (timedEvents == 1 && wholeRestSeen)
        return false;
    // With an expected length of 3000, a voice ending at 2996 still passes and one ending at 2995
    // does not. Outside strict mode a mismatch cannot be pinned on one measure, so the whole
    // system is flagged and the loop goes on.
    for (const auto& e : ends) {
        if (!e || std::abs(*e - expected) <= kDurationTolerance)
            continue;
        if (strict) {
            m_durationError = 1;
            return true;
        }
        m_system->FlagAllMeasures();
    }
    // Read back rather than returned as false, because flagging the system's measures above may
    // have changed this one's flag too.
    return m_durationError != 0;
}

// Plain proportion of the measure's length, without regard to where the events stand;
// PositionToTime is the conversion that follows the events. The product is formed in 64 bits and
// the division drops the fraction.
std::int32_t CMeasure::PositionToDuration(std::uint32_t position) const
{
    return static_cast<std::int32_t>(std::int64_t(position) * GetMeasureLength() / kFullWidth);
}

// The reverse proportion: time 1000 in a measure of 4000 gives 8192. A length below 1 returns 0
// before it can be divided by. A time past the measure's end is not cut and gives more than 32768.
std::uint32_t CMeasure::DurationToPosition(std::int32_t time) const
{
    const std::int64_t length = GetMeasureLength();
    if (length < 1 || time < 0)
        return 0;
    return static_cast<std::uint32_t>(std::int64_t(time) * kFullWidth / length);
}

// Interpolates between two anchors: the last event in the list that is earlier than the time and
// the first that is not. The measure's edges stand in when either is lacking. With events at time
// 1000, position 10000 and time 2000, position 20000, the time 1500 gives 15000.
std::uint32_t CMeasure::TimeToPosition(std::int32_t time) const
{
    std::int64_t t0 = 0, x0 = 0;
    std::int64_t t1 = GetMeasureLength(), x1 = kFullWidth;
    bool laterFound = false;
    for (const CVerticalEventChunk* event : GetVerticalEvents()) {
        if (event->GetTime() < time) {
            t0 = event->GetTime();
            x0 = event->GetPosition();
        } else if (!laterFound) {
            t1 = event->GetTime();
            x1 = event->GetPosition();
            laterFound = true;
        }
    }
    // Both anchors at one time leave nothing to interpolate, and the division below would be by
    // zero. An empty measure of length 0 ends here.
    if (t1 == t0)
        return 0;
    const std::int64_t x = x0 + (x1 - x0) * (std::int64_t(time) - t0) / (t1 - t0);
    return x < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(x, UINT32_MAX));
}

// The mirror of TimeToPosition, with anchors chosen by position. Given events at position 10000,
// time 1000 and position 20000, time 2000, position 12500 gives 1250.
std::int32_t CMeasure::PositionToTime(std::uint32_t position) const
{
    std::int64_t t0 = 0, x0 = 0;
    std::int64_t t1 = GetMeasureLength(), x1 = kFullWidth;
    bool laterFound = false;
    for (const CVerticalEventChunk* event : GetVerticalEvents()) {
        if (event->GetPosition() < position) {
            t0 = event->GetTime();
            x0 = event->GetPosition();
        } else if (!laterFound) {
            t1 = event->GetTime();
            x1 = event->GetPosition();
            laterFound = true;
        }
    }
    // Without distance between the anchors the left one's time is the answer, which also keeps the
    // divisor below positive.
    if (x1 <= x0)
        return static_cast<std::int32_t>(t0);
    const std::int64_t t = t0 + (t1 - t0) * (std::int64_t(position) - x0) / (x1 - x0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, INT32_MIN, INT32_MAX));
}

// Differs from TimeToPosition in that an event exactly at the time can serve as both anchors. The
// left one is searched from the front and the right one from the back, and each search stops at
// the first event on the wrong side.
std::int32_t CMeasure::InterpolatePosition(std::int32_t time) const
{
    const std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    double t0 = 0, x0 = 0;
    double t1 = GetMeasureLength(), x1 = kFullWidth;
    for (const CVerticalEventChunk* event : events) {
        if (event->GetTime() > time)
            break;
        t0 = event->GetTime();
        x0 = event->GetPosition();
    }
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if ((*it)->GetTime() < time)
            break;
        t1 = (*it)->GetTime();
        x1 = (*it)->GetPosition();
    }
    // One event at exactly this time ends up as both anchors, and its position is returned
    // unchanged.
    if (x0 == x1)
        return static_cast<std::int32_t>(x0);
    // Several events at the same time leave the first and last of them as anchors. With positions
    // 8000 and 9000 the answer is the middle, 8500, and the division by a zero time span is
    // avoided.
    if (t1 - t0 < 1)
        return static_cast<std::int32_t>((x0 + x1) / 2);
    return static_cast<std::int32_t>(x0 + std::trunc((time - t0) / (t1 - t0) * (x1 - x0)));
}

// A negative direction admits only events at or before the position, a positive one only those at
// or after it, and 0 both. Of two events equally far away the earlier in the list wins, since a
// later one must be strictly nearer. Null means that no event qualifies.
CVerticalEventChunk* CMeasure::FindNearestVerticalEvent(std::uint32_t position, int direction) const
{
    CVerticalEventChunk* best = nullptr;
    std::int64_t bestDistance = INT64_MAX;
    for (CVerticalEventChunk* event : GetVerticalEvents()) {
        const std::int64_t offset = std::int64_t(event->GetPosition()) - position;
        if ((direction < 0 && offset > 0) || (direction > 0 && offset < 0))
            continue;
        const std::int64_t distance = std::abs(offset);
        if (best && distance > bestDistance)
            break; // events are in position order: the rest lie farther still
        if (distance < bestDistance) {
            best = event;
            bestDistance = distance;
        }
    }
    return best;
}

// Needs an exact match of the time. Several events may share one, and fromEnd then chooses the
// last of them instead of the first.
CVerticalEventChunk* CMeasure::FindVerticalEventAtTime(std::int32_t time, bool fromEnd) const
{
    std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    if (fromEnd)
        std::reverse(events.begin(), events.end());
    const auto found =
        std::find_if(events.begin(), events.end(), [&](const CVerticalEventChunk* e) { return e->GetTime() == time; });
    return found == events.end() ? nullptr : *found;
}

// The fraction is rounded up to a whole time unit: a third of a measure of 1000 looks for an event
// at 334. No nearby event is accepted in its place.
CVerticalEventChunk* CMeasure::FindVerticalEventAtFraction(double fraction, bool fromEnd) const
{
    const double time = std::ceil(double(GetMeasureLength()) * fraction);
    // Written as a negated range test so that NaN fails it too. Converting a double outside the
    // range of the integer type would be undefined.
    if (!(time >= INT32_MIN && time <= INT32_MAX))
        return nullptr;
    return FindVerticalEventAtTime(static_cast<std::int32_t>(time), fromEnd);
}

CVerticalEventChunk* CMeasure::FindVerticalEventAtPosition(std::uint32_t position, bool skipGrace,
                                                           bool fromEnd) const
{
    std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    if (fromEnd)
        std::reverse(events.begin(), events.end());
    // With skipGrace a grace event at the position is passed over and the search continues to a
    // main event at the same place.
    const auto found = std::find_if(events.begin(), events.end(), [&](const CVerticalEventChunk* e) {
        return e->GetPosition() == position && !(skipGrace && e->GetGrace());
    });
    return found == events.end() ? nullptr : *found;
}

namespace {

// The events after (forward) or before the element's event in list order; all of them without one.
std::vector<CVerticalEventChunk*> eventsBeyond(std::vector<CVerticalEventChunk*> events,
                                               const CDurationChunk* element, bool forward)
{
    // Reversing first lets both directions work alike: what has to go is always the front of the
    // list, and the nearest event comes first in the result.
    if (!forward)
        std::reverse(events.begin(), events.end());
    if (element) {
        // From events A B C D and an element in C, forward leaves D and backward leaves B A. If
        // the element's event is not in the list, everything is erased and the callers find
        // nothing.
        const auto own = std::find(events.begin(), events.end(), element->GetVerticalEvent());
        events.erase(events.begin(), own == events.end() ? own : own + 1);
    }
    return events;
}

CVerticalEventChunk* firstTimed(const std::vector<CVerticalEventChunk*>& events)
{
    const auto found = std::find_if(events.begin(), events.end(), [](const auto* e) { return !e->GetGrace(); });
    return found == events.end() ? nullptr : *found;
}

CDurationChunk* firstInVoice(const std::vector<CVerticalEventChunk*>& events, int voice)
{
    if (!inVoiceRange(voice))
        return nullptr;
    for (CVerticalEventChunk* event : events)
        if (CDurationChunk* found = event->GetVoiceElement(voice))
            return found;
    return nullptr;
}

} // namespace

// Looks within this measure only. Without an element the search covers the whole measure and gives
// its first main event; the counterpart below gives the last.
CVerticalEventChunk* CMeasure::GetNextTimedVerticalEvent(const CDurationChunk* after) const
{
    return firstTimed(eventsBeyond(GetVerticalEvents(), after, true));
}

CVerticalEventChunk* CMeasure::GetPrevTimedVerticalEvent(const CDurationChunk* before) const
{
    return firstTimed(eventsBeyond(GetVerticalEvents(), before, false));
}

// The voice need not be the element's own. The element's event is left out of the search even if
// it holds that voice too, and a null element gives the voice's first element in the measure.
CDurationChunk* CMeasure::FindNextVoiceElement(const CDurationChunk* element, int voice) const
{
    return firstInVoice(eventsBeyond(GetVerticalEvents(), element, true), voice);
}

CDurationChunk* CMeasure::FindPreviousVoiceElement(const CDurationChunk* element, int voice) const
{
    return firstInVoice(eventsBeyond(GetVerticalEvents(), element, false), voice);
}

// One step of a walk through the measure: first the remaining voices of the element's event, then
// the event after it. Passing null starts the walk, and feeding each result back in continues it
// until null comes back.
CDurationChunk* CMeasure::GetNextElementInVoiceOrder(const CDurationChunk* element) const
{
    const std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    if (!element)
        return events.empty() ? nullptr : events.front()->GetNextVoiceChunk(nullptr);
    if (const CVerticalEventChunk* own = element->GetVerticalEvent())
        if (CDurationChunk* next = own->GetNextVoiceChunk(element))
            return next;
    const std::vector<CVerticalEventChunk*> later = eventsBeyond(events, element, true);
    return later.empty() ? nullptr : later.front()->GetNextVoiceChunk(nullptr);
}

void CMeasure::GetVoiceNeighbours(const CDurationChunk* element, int voice, CDurationChunk*& before,
                                  CDurationChunk*& after) const
{
    // Both results are cleared before the input is tested, so a null element or a voice out of
    // range leaves the caller with two nulls rather than old pointers.
    before = after = nullptr;
    if (!element || !inVoiceRange(voice))
        return;
    before = FindPreviousVoiceElement(element, voice);
    after = FindNextVoiceElement(element, voice);
}

// The caller's array must have room for kSlots entries; it is overwritten from the start. Grace
// events count as well.
void CMeasure::GetUsedVoices(bool used[4]) const
{
    std::fill(used, used + CVerticalEventChunk::kSlots, false);
    for (const CVerticalEventChunk* event : GetVerticalEvents())
        for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
            used[v] = used[v] || !event->IsVoiceSlotFree(v);
}

// Keeps two answers apart: a voice whose elements are all hidden is held but not shown, and one
// visible element is enough to make it shown.
void CMeasure::GetVoiceVisibility(bool held[4], bool shown[4]) const
{
    std::fill(held, held + CVerticalEventChunk::kSlots, false);
    std::fill(shown, shown + CVerticalEventChunk::kSlots, false);
    for (const CVerticalEventChunk* event : GetVerticalEvents())
        for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
            if (const CDurationChunk* element = event->GetVoiceElement(v)) {
                held[v] = true;
                shown[v] = shown[v] || !element->IsHidden();
            }
}

bool CMeasure::HasVoice(int voice) const
{
    bool used[CVerticalEventChunk::kSlots];
    GetUsedVoices(used);
    // The range test has to stand first, as it keeps a bad voice number from indexing the array.
    return inVoiceRange(voice) && used[voice];
}

int CMeasure::CountUsedVoices() const
{
    bool used[CVerticalEventChunk::kSlots];
    GetUsedVoices(used);
    return static_cast<int>(std::count(std::begin(used), std::end(used), true));
}

// Works out how finely the elements divide a unit of code 4 and merges their counts into one for
// the measure. A measure without elements gives 1.
std::int64_t CMeasure::GetSubdivision() const
{
    // Codes are 1..9 and dots 0..6, so one element needs at most 2^11 times its tuplets' counts.
    constexpr std::int64_t kLimit = kSubdivisionLimit;
    std::int64_t result = 1;
    for (const CVerticalEventChunk* event : GetVerticalEvents())
        for (int v = 0; v < CVerticalEventChunk::kSlots; ++v) {
            const CDurationChunk* element = event->GetVoiceElement(v);
            if (!element)
                continue;
            const std::int32_t code = element->GetDurationCode();
            // Codes up to 4 count as one part and each higher code doubles that; each dot doubles
            // it again. Code 5 with one dot gives 2, then 4, and inside a tuplet of 3 it gives 12.
            std::int64_t count = (code <= 4 ? 1 : std::int64_t(1) << (code - 4)) << element->GetDots();
            // Nested tuplets multiply. Cutting back to the limit after each factor, not at the
            // end, keeps the product from growing without bound.
            for (const CTupletChunkData* tuplet : element->GetTuplets())
                count = std::min(count * tuplet->GetActual(), kLimit);
            result = CombineSubdivisions(result, count);
        }
    return result;
}

// Works in two walks: the first reassigns the voice slots forward along the staff, the second goes
// back over the same measures and brings times and twins into line. With graceOnly or noNeighbours
// the first walk stays within this measure and the second does not reach into the one before.
// Tablature measures are left alone.
void CMeasure::rebuildVerticalEvents(CUndoTransaction* transaction, bool graceOnly, bool noNeighbours,
                                     bool onlyAdded)
{
    if (IsTablature())
        return;
    // The staff's following measures are walked here rather than recursively: a staff may run to any
    // number of systems. A measure sees its neighbour's voices only through the slots of the elements
    // tied into it, so once a following measure keeps every slot, the measures after it see nothing new
    // and the walk ends there. After an edit that only added elements, it ends too at the edited measure
    // when none of its elements is tied past it (a removed tie would have freed the next measure's slots).
    // Each measure of the walk, and whether its voices changed: the edited measure always counts as changed.
    std::vector<std::pair<CMeasure*, bool>> chain;
    for (CMeasure* measure = this; measure; measure = measure->GetNextMeasure()) {
        if (measure->IsTablature())
            break;
        const std::vector<CVerticalEventChunk*> events = measure->GetVerticalEvents();
        bool reordered = false;
        // Compares the slots by pointer before and after the rebuild. Any slot that now holds
        // another element marks the measure as changed, and that decides whether the walk goes on.
        const auto rebuild = [&](CVerticalEventChunk* event) {
            std::array<const CDurationChunk*, CVerticalEventChunk::kSlots> before{};
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                before[static_cast<size_t>(slot)] = event->GetVoiceElement(slot);
            event->RebuildVoices(transaction);
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                reordered = reordered || before[static_cast<size_t>(slot)] != event->GetVoiceElement(slot);
        };
        if (!graceOnly)
            for (CVerticalEventChunk* event : events)
                if (!event->GetGrace())
                    rebuild(event);
        // Grace events come after the main ones and from right to left, because each looks at the
        // event following it, which must have its final slots by then.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if ((*it)->GetGrace())
                rebuild(*it);
        chain.emplace_back(measure, measure == this || reordered);
        if (graceOnly || noNeighbours || (measure != this && !reordered) ||
            (onlyAdded && measure == this && !continuesPastItself(*measure, events)))
            break;
    }
    // Goes from the last measure to the first. The step for one measure may rebuild grace events
    // in the measure before it, and that measure's own turn, with its times, comes afterwards.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto [measure, changed] = *it;
        // Only grace events look past their measure, to the event after them.
        if (!graceOnly && !noNeighbours)
            if (CMeasure* previous = measure->GetPrevMeasure(); previous && holdsGraceEvent(*previous))
                previous->RebuildVerticalEvents(transaction, true, true);
        // A measure's own times follow each change of its slots; its system's pass settles the others'
        // duration checks, which a measure that kept every slot leaves as they were.
        if (measure->m_system && changed)
            measure->m_system->ComputeEventTimes();
        // Done for each measure of the chain, changed or not, and after the times, so that the
        // commit works with the new ones. The cast gives null when there is no twin of this type.
        if (auto* twin = dynamic_cast<CMidiMeasure*>(measure->GetPeer()))
            twin->CommitChanges(false);
    }
}
