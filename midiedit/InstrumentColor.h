#pragma once
// The colour the MIDI views give an instrument's notes. An instrument of a staff follows the score's
// colouring setting: by voice (the voice colour preferences), by part (the colour of the staff's instrument
// template), or black. Any other instrument takes the colour of its channel.

#include "platform/core/Color.h"

class CMidiInstrument;

COLORREF GetInstrumentColor(const CMidiInstrument& instrument);

// The colour preference of a voice (0-3) of the score's staves; black without the program's preferences.
COLORREF GetVoiceColor(int voice);
