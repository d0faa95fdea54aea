#pragma once
// The MIDI views' edit commands, as the views call them: copy, cut, delete and paste through the
// application's clipboard, and the scaling of the selected notes. A view commits its range selection
// first (the clipboard acts on marked events), then calls one of these; each changing command is one undo
// step of the song's transaction and answers whether it did anything.

class CMidiClipboard;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;

namespace vl::midiedit {

// The four ways of Paste Special, in the order its dialog offers them.
enum class PasteHow { AsNewTracks = 0, Mix = 1, Replace = 2, Shift = 3 };

// Gives the events inside the part's range selection, and the events selected one by one, the mark the
// clipboard reads.
void CommitRangeSelection(CMidiPart* part);
// Whether the part has a range selection or a selected event.
bool HasEditSelection(const CMidiPart* part);
bool CopySelection(CMidiClipboard& clipboard, CMidiPart* part);
bool CutSelection(CMidiClipboard& clipboard, CMidiPart* part);
bool DeleteSelection(CMidiClipboard& clipboard, CMidiPart* part);
// Plain Paste: once, at the song's time cursor (tick 0 without one), from the first track of the last
// copy on, mixed.
bool Paste(CMidiClipboard& clipboard, CMidiPart* part);
bool PasteSpecial(CMidiClipboard& clipboard, CMidiPart* part, int count, int time, int trackIndex, PasteHow how,
                  bool intoOneTrack);

// Scales the velocity (kept within 1-127) and the length (at least 1 tick) of every selected or marked
// note by percentages, as one step "Change velocities/durations"; with both at 100 nothing happens.
bool ScaleVelocitiesDurations(CMidiPart* part, int velocityPercent, int durationPercent);

// What the song and system settings dialogs give: metre, key signature (-7..7) with its mode, and the
// tempo in beats per minute.
struct MetreKeyTempo
{
    int numerator = 4;
    int denominator = 4;
    int key = 0;
    int mode = 0;
    int tempo = 120;
};

// Gives the system the metre, the key (on one measure of it, or on every measure without one) and the
// tempo at its start, and re-resolves the part's instruments, as one step "Change key signature".
bool ApplySystemSettings(CMidiSystem* system, CMidiMeasure* keyMeasure, const MetreKeyTempo& settings);
// The same for the part's first system, with the song's resolution besides, as one step
// "Chagne file settings"; then the song's score, when it has one, takes the program name set (0-5 as the
// instrument templates number them; -1 keeps it), which is no part of the step.
bool ApplySongSettings(CMidiPart* part, CMidiMeasure* keyMeasure, const MetreKeyTempo& settings,
                       int ticksPerQuarter, int nameKind = -1);

} // namespace vl::midiedit
