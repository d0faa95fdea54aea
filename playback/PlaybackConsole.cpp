#include "playback/PlaybackConsole.h"

#include "midiedit/console/MidiConsole.h"

void NotifyPlaybackConsole(CObject*, int code, int)
{
    if (CMidiConsole* console = CMidiConsole::GetConsole(); console && console->GetSafeHwnd())
        console->Notify(code);
}

void RefreshConsoleForSong(const CMidi* song)
{
    if (CMidiConsole* console = CMidiConsole::GetConsole();
        console && console->GetSafeHwnd() && song && console->GetSong() == song)
        console->RefreshPosition();
}
