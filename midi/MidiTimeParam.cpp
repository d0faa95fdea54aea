/*
 * Converts event times and lengths between ticks and the text a user reads or types. The owner
 * event supplies the context: its song for an absolute time, its measure's system for a length, so
 * the same tick count can read differently under another owner. A time without a usable song falls
 * back to the plain numeric form.
 */
#include "midi/MidiTimeParam.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/TrackEvent.h"

#include <cstdio>

namespace {

// The song whose times the event shows; null without one or without a part to count in.
const CMidi* songOf(const CMidiTrackEvent* event)
{
    const CMidi* song = event ? event->GetSong() : nullptr;
    return song && song->GetPartCount() > 0 ? song : nullptr;
}

const CMidiSystem* systemOf(const CMidiTrackEvent* event)
{
    return event && event->GetMeasure() ? event->GetMeasure()->GetSystem() : nullptr;
}

} // namespace

CString CMidiTimeParam::Format() const
{
    if (const CMidi* song = songOf(GetOwner()))
        return song->FormatTime(GetValue());
    return CMidiNumericParam::Format();
}

bool CMidiTimeParam::Parse(const CString& text)
{
    const CMidi* song = songOf(GetOwner());
    if (!song)
        return CMidiNumericParam::Parse(text);
    return SetValue(song->ParseTimeText(CString(trimmed(text))));
}

CString CMidiTimeParam::GetAllowedChars() const
{
    return vl::midi::GetTimeDisplay() == vl::midi::kTimeDisplayTicks ? "0123456789" : "0123456789:";
}

CString CMidiDurationParam::Format() const
{
    const CMidiSystem* system = systemOf(GetOwner());
    if (!system)
        return CString();
    int bars = 0, beats = 0, ticks = 0;
    system->SplitDuration(GetValue(), &bars, &beats, &ticks);
    CString text;
    // Ticks are padded to four digits: one bar, two beats and 30 ticks show as 1:2:0030.
    text.Format("%d:%d:%04d", bars, beats, ticks);
    return text;
}

bool CMidiDurationParam::Parse(const CString& text)
{
    const CMidiSystem* system = systemOf(GetOwner());
    int bars = 0, beats = 0, ticks = 0;
    char rest = 0;
    // The extra character catches trailing text: "1:2:30x" fills four fields and is refused. Plain
    // decimal reading takes the padded 0030 back as 30.
    if (!system || std::sscanf(trimmed(text).c_str(), "%d:%d:%d%c", &bars, &beats, &ticks, &rest) != 3 ||
        bars < 0 || beats < 0 || ticks < 0)
        return false;
    return SetValue(system->JoinDuration(bars, beats, ticks));
}
