#pragma once
// A combo box of the 128 MIDI programs or keys, highest first: the key choosers of the metronome and
// drum kit set-ups.

class CComboBox;

// Adds entries for the numbers 127 down to 0, each with its number as item data, and selects the first.
// `named`: the entry shows the drum name of the number in name set `set`; else the pitch name of the key.
void FillProgramNameCombo(CComboBox* combo, bool named, int set);
