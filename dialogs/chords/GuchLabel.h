#pragma once
// The chord label controls that the "Guitar Chord" dialog and the "Label" page share (same control ids
// in both templates): root and bass letters with their "#"/"b" buttons, the tonality, extension and
// augmentation lists, the composed name's preview and the long-form box. They fill the controls from a
// chord and rebuild the chord's name fields from them.

#include "platform/core/String.h"

#include <vector>

class CDialog;
class CGuitarChordChunk;

namespace GuchLabel {

enum : int {
    IDC_ROOT = 1001,
    IDC_ROOT_SHARP = 1002,
    IDC_ROOT_FLAT = 1003,
    IDC_BASS = 1004,
    IDC_BASS_SHARP = 1005,
    IDC_BASS_FLAT = 1006,
    IDC_TONALITY = 1007,
    IDC_EXTENSION = 1008,
    IDC_AUGMENTATION = 1009,
    IDC_PREVIEW = 1010,
    IDC_LONG_FORM = 1011,
};

// The edit flag of a chord that holds the "Long Tonality Form" box of the Label page.
constexpr unsigned kLongFormFlag = 0x1;

// Whether the chord's preferences ask for the long tonality form (on without preferences).
bool LongForm(const CGuitarChordChunk& chord);
// Fills the lists (the augmentation entries given) and shows the chord in all controls.
void Fill(CDialog& d, const CGuitarChordChunk& chord, const std::vector<const char*>& augmentations);
// Shows the chord's name in the controls; the augmentation list gains the chord's own text when no
// entry begins with it.
void Show(CDialog& d, const CGuitarChordChunk& chord);
void ShowPreview(CDialog& d, const CGuitarChordChunk& chord);
// Writes the tonality entries in the form asked for, keeping the selected entry.
void Respell(CDialog& d, bool longForm);
// "#" and "b" of one note: pressing one releases the other.
void PressAccidental(CDialog& d, int id);
// The name fields from the controls; `chosenId`, when a list's entry was just chosen, takes that entry's
// text rather than the edit field's. True when the chord changed.
bool Read(CDialog& d, CGuitarChordChunk& chord, int chosenId = 0);
// Whether the control id is one of the label controls that change the name.
bool IsNameControl(int id);

} // namespace GuchLabel
