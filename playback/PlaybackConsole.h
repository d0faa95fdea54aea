#pragma once
// How the model, the router and the playback window tell the playback console what changed (13 transport,
// 14 tempo, 15-18 channel volume, pan, transposition and program, 0 devices). While no console exists the
// notifications go nowhere.

class CMidi;
class CObject;

void NotifyPlaybackConsole(CObject* sender, int code, int parameter);
// The playback position of the song moved: the console shows it when it shows that song.
void RefreshConsoleForSong(const CMidi* song);
