#include "playback/PlaybackConsole.h"

#include "midiedit/console/MidiConsole.h"
#include "platform/msg/WindowHandles.h"

void NotifyPlaybackConsole(CObject*, int code, int)
{
    CMidiConsole* console = CMidiConsole::GetConsole();
    if (!console || !console->GetSafeHwnd())
        return;
    // A job's worker (a MIDI file converted to a score splits its tracks) changes the song too: the
    // console's windows belong to the main thread, which hears of the change through its queue.
    if (!vl::isMainThread())
        console->PostMessage(CMidiConsole::kNotifyMessage, static_cast<WPARAM>(code), 0);
    else
        console->Notify(code);
}

void RefreshConsoleForSong(const CMidi* song)
{
    if (CMidiConsole* console = CMidiConsole::GetConsole();
        console && console->GetSafeHwnd() && song && console->GetSong() == song)
        console->RefreshPosition();
}
