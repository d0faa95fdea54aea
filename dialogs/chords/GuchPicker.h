#pragma once
// Installs the "Guitar Chord" dialog as the chord editor that chord symbols show when they take their
// diagram from the library (CGuitarChordChunk::PickFromLibrary): run on the main thread through the
// application's request queue, starting from the last chord used with the symbol's record and
// preferences.

namespace vl {
class MainThreadRequests;
}

// Null requests run the dialog directly (main thread only); Uninstall removes it.
void InstallChordLibraryPicker(vl::MainThreadRequests* requests);
void UninstallChordLibraryPicker();
