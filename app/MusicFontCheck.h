#pragma once
// The start-up check of the music font: every code of the program's music face must resolve in the font
// file that is found, else the user is told once that some symbols will look wrong. Start-up goes on
// either way.

#include <string>

// Checks the font file the music face is built over.
bool CheckMusicFont();
// Checks the given font file; an empty path means no file was found.
bool CheckMusicFont(const std::string& fontFile);
