#pragma once
// CMidiViewOpener: the commands that open a document's MIDI views (CVelmora4Doc::OpenMidiView) and
// their kinds: 0 piano roll, 1 event list, 2 overview, 3 karaoke, as the commands 33131 to 33134. The
// overview's template is the MIDI document template; the other kinds have a place each for theirs, empty
// in the program, so that asking for them opens nothing.

class CDocTemplate;
class CVelmora4Doc;

class CMidiViewOpener
{
public:
    enum Kind { kPianoRoll = 0, kEventList = 1, kOverview = 2, kKaraoke = 3 };
    enum : unsigned { ID_PIANO_ROLL_VIEW = 33131, ID_EVENT_LIST_VIEW = 33132, ID_OVERVIEW = 33133 };

    // The commands 22411 (new view), 33131 (piano roll), 33132 (event list), 33133 (overview): the
    // new-view dialog with the kind preset; the overview of a song of one part opens at once.
    static void RunNewViewCommand(CVelmora4Doc* document, unsigned command);

    // The template that opens views of the kind other than the overview; null when there is none.
    static CDocTemplate* GetViewTemplate(int kind);
    static void SetViewTemplate(int kind, CDocTemplate* viewTemplate);
};
