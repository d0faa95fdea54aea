#pragma once
// How the model, the router and the playback window tell the playback console what changed (13 transport,
// 14 tempo, 15-18 channel volume, pan, transposition and program, 0 devices). While no console exists the
// notifications go nowhere.

class CObject;

void NotifyPlaybackConsole(CObject* sender, int code, int parameter);
