#pragma once
// CMidiViewOpener: how a document opens its MIDI views: the kind of view (0 piano roll, 1 event list,
// 2 overview, 3 karaoke, as the commands 33131 to 33134) in a new window of the MIDI template, showing
// a part. Only the overview has a view: the other kinds open nothing.

class CMidiPart;
class CMidiTrack;
class CVelmora4Doc;
class CView;

class CMidiViewOpener
{
public:
    enum Kind { kPianoRoll = 0, kEventList = 1, kOverview = 2, kKaraoke = 3 };

    // The new view, or null for a kind without a view, a document without a song or no MIDI template.
    static CView* OpenMidiView(CVelmora4Doc* document, int kind, CMidiPart* part, CMidiTrack* track);
    // A view that shows one part gets the part, else the track's part, else the song's first part; then
    // the view updates itself.
    static void InitMidiView(CVelmora4Doc* document, CView* view, CMidiPart* part, CMidiTrack* track);
    // The commands 22411 (new view), 33131 (piano roll), 33132 (event list), 33133 (overview): the
    // new-view dialog with the kind preset; the overview of a song of one part opens at once.
    static void RunNewViewCommand(CVelmora4Doc* document, unsigned command);
};
