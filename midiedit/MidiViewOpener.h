#pragma once
// CMidiViewOpener: the commands that open a document's MIDI views (CVelmora4Doc::OpenMidiView) and
// their kinds: 0 piano roll, 1 event list, 2 overview, 3 karaoke, as the commands 33131 to 33134. Only
// the overview has a view: the other kinds open nothing.

class CVelmora4Doc;

class CMidiViewOpener
{
public:
    enum Kind { kPianoRoll = 0, kEventList = 1, kOverview = 2, kKaraoke = 3 };

    // The commands 22411 (new view), 33131 (piano roll), 33132 (event list), 33133 (overview): the
    // new-view dialog with the kind preset; the overview of a song of one part opens at once.
    static void RunNewViewCommand(CVelmora4Doc* document, unsigned command);
};
