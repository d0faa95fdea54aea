#pragma once
// The names of MIDI programs and drum keys that the program shows: twelve numbered name sets, six for
// instruments and six for drum keys. Four come from the string table, two give numbers only, one gives
// nothing, and two ("Custom") are lists the user edits, kept for the whole run.

#include "platform/core/String.h"

constexpr int kNameSetGeneralMidi = 0;
constexpr int kNameSetCustomInstruments = 5;
constexpr int kNameSetGeneralMidiDrums = 7;
constexpr int kNameSetCustomDrums = 11;
constexpr int kNameSetCount = 12;

// The name of a program (0..127) in a set; a program the set has no name for gets " - n - " with n from 1.
CString GetInstrumentName(int index, int set);
// The name of a drum key; only the custom drum set differs from GetInstrumentName.
CString GetDrumName(int index, int set);
// The display name of a set; empty for a set number out of range.
CString GetNameSetName(int set);
void SetCustomInstrumentName(int index, const CString& text);
void SetCustomDrumName(int index, const CString& text);
// Fills the custom lists from the General MIDI programs and drum keys.
void InitCustomNames();

// Custom name files (".CIF"): an initialization file with the sections "InstrumentNames" and "DrumNames",
// keys 0 to 127. Saving writes the names of the two sets given; loading fills the custom lists. Either
// remembers the path as the last custom name file (setting 147). Loading needs an existing, writable
// file and changes nothing otherwise.
bool SaveCustomNames(int instrumentSet, int drumSet, const CString& path);
bool LoadCustomNames(const CString& path);
// The custom names of the last file, else the General MIDI names.
void LoadCustomNamesAtStartup();
