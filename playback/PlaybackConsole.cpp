#include "playback/PlaybackConsole.h"

void NotifyPlaybackConsole(CObject*, int, int) {}
