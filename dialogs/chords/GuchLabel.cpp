/*
 * Translates between a chord's name fields and a set of dialog controls, for whichever dialog is
 * passed in. Fill builds the lists and ends in Show, which sets the controls from the chord; Read
 * goes the other way and rebuilds the whole name from all controls at once. No state is kept here:
 * the dialog and the chord hold everything. Letters are stored as 1 to 7 for C to B, with 0 for
 * none, and the list indexes depend on that numbering.
 */
#include "dialogs/chords/GuchLabel.h"

#include "elements/GuitarChordChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Dialog.h"

#include <cstring>
#include <string>

namespace GuchLabel {

namespace {

const char* const kTonalities[] = {"", "maj", "min", "dim", "aug"};
const char* const kExtensions[] = {"", "6", "7", "9", "11", "13"};

CComboBox* combo(CDialog& d, int id)
{
    return dynamic_cast<CComboBox*>(d.GetDlgItem(id));
}

// "C", "  D", "    E", ...: each letter indented two blanks more than the one before.
CString letterEntry(int index)
{
    // Index 2 gives four blanks and "E".
    return CString(std::string(static_cast<size_t>(2 * index), ' ') + "CDEFGAB"[index]);
}

std::string field(const char* chars, size_t width)
{
    // A text that fills its field has no ending zero, so the search for the end stops at the
    // field's width.
    return std::string(chars, strnlen(chars, width));
}

std::uint8_t accidentals(CDialog& d, int sharpId, int flatId)
{
    std::uint8_t bits = 0;
    if (d.IsDlgButtonChecked(sharpId))
        bits |= CGuitarChunkData::kSharp;
    if (d.IsDlgButtonChecked(flatId))
        bits |= CGuitarChunkData::kFlat;
    return bits;
}

CString listText(CDialog& d, int id, int chosenId)
{
    CString text;
    CComboBox* box = combo(d, id);
    if (!box)
        return text;
    // While a selection change is being reported, the edit field still holds the previous text, so
    // the chosen entry is read from the list instead.
    if (id == chosenId && box->GetCurSel() >= 0)
        box->GetLBText(box->GetCurSel(), text);
    else
        box->GetWindowText(text);
    return text;
}

// At most `bytes` bytes, never ending inside a character.
CString cut(const CString& text, int bytes)
{
    std::string s = text.str();
    if (static_cast<int>(s.size()) <= bytes)
        return text;
    size_t n = static_cast<size_t>(bytes);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Cutting 61 62 C3 97 to 3 bytes starts
    // at n = 3, where 97 is a continuation; n goes back to 2, and "ab" is left without half a
    // character.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return CString(s.substr(0, n));
}

void selectText(CComboBox* box, const CString& text)
{
    if (!box)
        return;
    const int index = box->FindStringExact(-1, text);
    if (index >= 0)
        box->SetCurSel(index);
    else
        box->SetWindowText(text);
}

} // namespace

bool LongForm(const CGuitarChordChunk& chord)
{
    const IPropertiesOwner* prefs = chord.GetPreferences();
    // The owner and its preferences can each be absent; both must be there before the setting is
    // read.
    return prefs && prefs->GetPreferences() ? prefs->GetPrefBool(CGuitarChordChunk::kLongNamesPref) : true;
}

bool IsNameControl(int id)
{
    // Relies on the ids being consecutive: 1001 to 1009 count, while the preview (1010) and the
    // long-form box (1011) do not.
    return id >= IDC_ROOT && id <= IDC_AUGMENTATION;
}

void Fill(CDialog& d, const CGuitarChordChunk& chord, const std::vector<const char*>& augmentations)
{
    if (CComboBox* root = combo(d, IDC_ROOT)) {
        root->ResetContent();
        for (int i = 0; i < 7; ++i)
            root->AddString(letterEntry(i));
    }
    if (CComboBox* bass = combo(d, IDC_BASS)) {
        bass->ResetContent();
        bass->AddString("none");
        for (int i = 0; i < 7; ++i)
            bass->AddString(letterEntry(i));
    }
    const bool longForm = LongForm(chord);
    if (CComboBox* tonality = combo(d, IDC_TONALITY)) {
        tonality->ResetContent();
        // The entries are added in the order of kTonalities in either form, which lets Respell
        // restore a selection by its index.
        for (const char* t : kTonalities)
            tonality->AddString(CGuitarChordChunk::MatchChordQuality(CString(t), longForm));
    }
    if (CComboBox* extension = combo(d, IDC_EXTENSION)) {
        extension->ResetContent();
        for (const char* e : kExtensions)
            extension->AddString(e);
    }
    if (CComboBox* augmentation = combo(d, IDC_AUGMENTATION)) {
        augmentation->ResetContent();
        for (const char* a : augmentations)
            augmentation->AddString(a);
    }
    d.CheckDlgButton(IDC_LONG_FORM, (chord.GetEditFlags() & kLongFormFlag) ? BST_CHECKED : BST_UNCHECKED);
    Show(d, chord);
}

void Show(CDialog& d, const CGuitarChordChunk& chord)
{
    const CGuitarChunkData& c = chord.GetChord();
    const int root = c.root & CGuitarChunkData::kLetterMask;
    // The root list starts with C at index 0, so letter 1 maps to index 0; a missing or unknown
    // letter clears the selection.
    if (CComboBox* box = combo(d, IDC_ROOT))
        box->SetCurSel(root >= 1 && root <= 7 ? root - 1 : -1);
    d.CheckDlgButton(IDC_ROOT_SHARP, (c.root & CGuitarChunkData::kSharp) ? BST_CHECKED : BST_UNCHECKED);
    d.CheckDlgButton(IDC_ROOT_FLAT, (c.root & CGuitarChunkData::kFlat) ? BST_CHECKED : BST_UNCHECKED);
    const int bass = c.bass & CGuitarChunkData::kLetterMask;
    // The bass list has "none" at index 0, so here the letter number is the index itself.
    if (CComboBox* box = combo(d, IDC_BASS))
        box->SetCurSel(bass <= 7 ? bass : 0);
    d.CheckDlgButton(IDC_BASS_SHARP, (c.bass & CGuitarChunkData::kSharp) ? BST_CHECKED : BST_UNCHECKED);
    d.CheckDlgButton(IDC_BASS_FLAT, (c.bass & CGuitarChunkData::kFlat) ? BST_CHECKED : BST_UNCHECKED);
    const bool longForm = LongForm(chord);
    selectText(combo(d, IDC_TONALITY), CGuitarChordChunk::MatchChordQuality(
                                           CString(field(c.tonality.data(), c.tonality.size())), longForm));
    selectText(combo(d, IDC_EXTENSION), CString(field(c.extension.data(), c.extension.size())));
    if (CComboBox* box = combo(d, IDC_AUGMENTATION)) {
        const std::string own = field(c.augmentation.data(), c.augmentation.size());
        int found = -1;
        for (int i = 0; i < box->GetCount() && found < 0; ++i) {
            CString entry;
            box->GetLBText(i, entry);
            if (entry.str().compare(0, own.size(), own) == 0)
                found = i;
        }
        // AddString returns the new entry's index, so one SetCurSel serves both cases.
        if (found < 0)
            found = box->AddString(CString(own));
        box->SetCurSel(found);
    }
    ShowPreview(d, chord);
}

void ShowPreview(CDialog& d, const CGuitarChordChunk& chord)
{
    CString name;
    chord.FormatName(name);
    d.SetDlgItemText(IDC_PREVIEW, name);
}

void Respell(CDialog& d, bool longForm)
{
    CComboBox* box = combo(d, IDC_TONALITY);
    if (!box)
        return;
    // Both the selection and the typed text must be read before ResetContent, which clears them. A
    // typed text that is no list entry is converted by itself below.
    const int selected = box->GetCurSel();
    CString typed;
    box->GetWindowText(typed);
    box->ResetContent();
    for (const char* t : kTonalities)
        box->AddString(CGuitarChordChunk::MatchChordQuality(CString(t), longForm));
    if (selected >= 0)
        box->SetCurSel(selected);
    else
        box->SetWindowText(CGuitarChordChunk::MatchChordQuality(typed, longForm));
}

void PressAccidental(CDialog& d, int id)
{
    const int other = id == IDC_ROOT_SHARP   ? IDC_ROOT_FLAT
                      : id == IDC_ROOT_FLAT  ? IDC_ROOT_SHARP
                      : id == IDC_BASS_SHARP ? IDC_BASS_FLAT
                      : id == IDC_BASS_FLAT  ? IDC_BASS_SHARP
                                             : 0;
    // Only a press that leaves the button checked releases its partner; releasing a button changes
    // nothing else. Ids that are no accidental give 0 and are ignored.
    if (other && d.IsDlgButtonChecked(id))
        d.CheckDlgButton(other, BST_UNCHECKED);
}

bool Read(CDialog& d, CGuitarChordChunk& chord, int chosenId)
{
    std::uint8_t root = 0;
    // Index 0 is C, so one is added: D with "#" becomes 2 | kSharp. Without a selected letter the
    // root stays 0 and its accidentals are dropped.
    if (CComboBox* box = combo(d, IDC_ROOT); box && box->GetCurSel() >= 0)
        root =
            static_cast<std::uint8_t>((box->GetCurSel() + 1) | accidentals(d, IDC_ROOT_SHARP, IDC_ROOT_FLAT));
    std::uint8_t bass = 0;
    // Index 0 is "none" and leaves the bass at 0, whatever its accidental buttons show.
    if (CComboBox* box = combo(d, IDC_BASS); box && box->GetCurSel() > 0)
        bass = static_cast<std::uint8_t>(box->GetCurSel() | accidentals(d, IDC_BASS_SHARP, IDC_BASS_FLAT));
    // The tonality in its long form; each text within its field.
    const CString tonality =
        cut(CGuitarChordChunk::MatchChordQuality(listText(d, IDC_TONALITY, chosenId), true),
            CGuitarChunkData::kTonalityWidth - 1);
    // One byte less than the field's width, which leaves room for an ending zero.
    const CString extension =
        cut(listText(d, IDC_EXTENSION, chosenId), CGuitarChunkData::kExtensionWidth - 1);
    const CString augmentation =
        cut(listText(d, IDC_AUGMENTATION, chosenId), CGuitarChunkData::kAugmentationWidth - 1);
    return chord.SetChordName(root, bass, tonality.c_str(), extension.c_str(), augmentation.c_str());
}

} // namespace GuchLabel
