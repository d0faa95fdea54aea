#pragma once
// The colour the MIDI views give an instrument's notes. An instrument of a staff follows the score's
// colouring setting: by voice (the voice colour preferences), by part (the colour of the staff's instrument
// template), or black. Any other instrument takes the colour of its channel.

#include "platform/core/Color.h"

class CMidiInstrument;

COLORREF GetInstrumentColor(const CMidiInstrument& instrument);
