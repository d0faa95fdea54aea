/*
 * Holds a chord symbol with its fret diagram at a time position of a measure: it edits the name
 * and string entries, looks them up in the chord library, measures the hit area and draws. The
 * name, the diagram size and the strings live in one record, m_chord, which is read, written,
 * compared and replaced as a whole. Edits meant for undo go through ChangeChord, while the small
 * setters write to the record directly. Settings come from the document once the chord is in a
 * measure, and from a given owner while it is detached, as with the copies used for library work.
 * PlaceHitArea has to run before Draw, which does nothing without a layout area.
 */
#include "elements/GuitarChordChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/OpGuitarChordChunk.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "render/GuitarChordChunkDrawer.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "score/records/GuchLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr UINT kDeleteGuitarChordText = 44067;
constexpr std::uint16_t kFirstVersionWithDisplayMode = 515;
// Indexed by the letter part of a note byte: 0 is a blank, 1 to 7 are C to B, and 8 is the
// string's closing zero, which AppendNoteName leaves out.
constexpr char kLetters[] = " CDEFGAB";

} // namespace

CGuitarChordChunk::CGuitarChordChunk() : CGuitarChordChunk(0u) {}

CGuitarChordChunk::CGuitarChordChunk(std::uint32_t id)
    : CMeasureSimplePosChunk(vl::makeTag("guch"), id, kDefaultPositionWord)
{
    m_chord.diagramSize = kDefaultDiagramSize;
}

void CGuitarChordChunk::Read(CScoreReadStream& stream)
{
    CMeasureSimplePosChunk::Read(stream);
    m_chord.Read(stream);
    // Older files carry no mode byte; 0 makes the chord follow the document's setting.
    m_displayMode = stream.GetVersion() >= kFirstVersionWithDisplayMode ? stream.ReadU8() : 0;
}

void CGuitarChordChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureSimplePosChunk::WriteBody(stream, markedOnly);
    m_chord.Write(stream);
    stream.Write(static_cast<std::uint8_t>(m_displayMode));
}

void CGuitarChordChunk::Assign(const CGuitarChordChunk& other)
{
    if (&other == this)
        return;
    // The copy takes over the id as well, but not the measure.
    SetId(other.GetId());
    SetHidden(other.IsHidden());
    SetPosition(other.GetPosition());
    SetPositionWord(other.GetPositionWord());
    m_displayMode = other.m_displayMode;
    m_chord = other.m_chord;
    m_editFlags = other.m_editFlags;
    m_size = other.m_size;
    // The owner is looked up through the source's measure, so a copy that stands in no measure
    // still reads the same settings.
    m_preferencesOwner = other.GetPreferences();
}

const IPropertiesOwner* CGuitarChordChunk::GetPreferences() const
{
    const CMeasure* measure = GetMeasure();
    // The stored owner counts only outside a measure. Inside one the document decides, and without
    // a system manager the result is null, so the Pref functions return their fallbacks.
    if (!measure)
        return m_preferencesOwner;
    const CSystemManager* grid = measure->GetSystemManager();
    return grid ? grid->GetDocumentPreferences() : nullptr;
}

int CGuitarChordChunk::PrefInt(UINT id, int fallback) const
{
    const IPropertiesOwner* owner = GetPreferences();
    // The owner can exist before its preferences do, so both are checked before a value is asked
    // for.
    return owner && owner->GetPreferences() ? owner->GetPrefInt(id) : fallback;
}

bool CGuitarChordChunk::PrefBool(UINT id, bool fallback) const
{
    const IPropertiesOwner* owner = GetPreferences();
    return owner && owner->GetPreferences() ? owner->GetPrefBool(id) : fallback;
}

CString CGuitarChordChunk::PrefString(UINT id, const char* fallback) const
{
    const IPropertiesOwner* owner = GetPreferences();
    return owner && owner->GetPreferences() ? owner->GetPrefString(id) : CString(fallback);
}

int CGuitarChordChunk::GetEffectiveMode() const
{
    // The stored value is the mode plus one, which leaves 0 free for "as the document says": 1 is
    // mode 0 and 3 is mode 2.
    return m_displayMode != 0 ? m_displayMode - 1 : PrefInt(kDisplayModePref, 0);
}

bool CGuitarChordChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    if ((mask & 0x40) && (tool == 0 || tool == kPaletteCommand))
        return true;
    if (mask & (0x100 | 0x100000))
        return true;
    if (!(mask & 0x10))
        return false;
    // Bit 0x10 passes with the chord's own tool, or with no tool if 0x10000 is set too: mask
    // 0x10010 with tool 0 passes, mask 0x10 with tool 0 does not.
    return ((mask & 0x10000) && tool == 0) || tool == kPaletteCommand;
}

COperation* CGuitarChordChunk::NewDeleteOperation()
{
    return new COpGuitarChordChunkDel(this);
}

bool CGuitarChordChunk::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction->KeepsUndo())
        return COpGuitarChordChunkDel::Apply(this);
    transaction->Begin(kDeleteGuitarChordText);
    // Recorded at a new chord's values, so that undoing the deletion brings record and place back.
    CGuitarChunkData cleared;
    cleared.diagramSize = kDefaultDiagramSize;
    // Both changes have to come before the removal, because ChangeChord records a step only while
    // the chord is in a measure.
    ChangeChord(transaction, cleared, 0);
    ChangePitchPosition(transaction, 0);
    const bool done = transaction->Execute(new COpGuitarChordChunkDel(this));
    transaction->End();
    return done;
}

bool CGuitarChordChunk::ChangeChord(CUndoTransaction* transaction, const CGuitarChunkData& chord,
                                    std::int32_t mode)
{
    const GuitarChordValue value{chord, mode};
    // A detached chord takes the value at once, without an undo step, even when the transaction
    // keeps undo.
    if (transaction && transaction->KeepsUndo() && GetMeasure())
        return transaction->Execute(new COpGuitarChordChunkChange(this, value));
    return COpGuitarChordChunkChange::Apply(this, 0, value);
}

CGuitarChordChunk* CGuitarChordChunk::CreateInMeasure(CUndoTransaction* transaction, CMeasure* measure,
                                                      std::uint32_t position)
{
    if (!measure)
        return nullptr;
    // The id is fixed before the insertion, so that the new chord can be found by it whether the
    // insertion was recorded or applied directly. If it did not take place, the lookup decides
    // what is returned.
    const std::uint32_t id = transaction->NewObjectId();
    if (transaction->KeepsUndo())
        transaction->Execute(new COpGuitarChordChunkIns(measure, position, id, kDefaultPositionWord));
    else
        COpGuitarChordChunkIns::Apply(measure, id, position, kDefaultPositionWord);
    return dynamic_cast<CGuitarChordChunk*>(measure->FindChunkById(id));
}

CGuitarChordChunk* CGuitarChordChunk::PasteTo(CMeasure* measure, CUndoTransaction* transaction,
                                              std::int32_t offset) const
{
    // The sum is made in 64 bits and held inside the measure: position 100 with an offset of -300
    // lands on 0 and does not wrap to a huge unsigned value.
    const std::int64_t position =
        std::clamp<std::int64_t>(std::int64_t(GetPosition()) + offset, 0, kMeasureEnd);
    CGuitarChordChunk* chord = CreateInMeasure(transaction, measure, static_cast<std::uint32_t>(position));
    if (chord) {
        // The new chord starts with default values; record, mode and height follow as separate
        // changes, which are undo steps of their own when undo is kept.
        chord->ChangeChord(transaction, m_chord, m_displayMode);
        chord->ChangePitchPosition(transaction, GetPositionWord());
    }
    return chord;
}

bool CGuitarChordChunk::SetChordTextField(char* field, const char* text, int width)
{
    // The local buffer below has ten bytes, so a wider field is handled only in its first ten.
    const int size = std::min(width, 10);
    if (size <= 0)
        return false;
    if (!text) {
        // The whole width is tested, so bytes left behind an early zero still count as a change
        // and are wiped.
        if (field[0] == 0 && std::all_of(field, field + size, [](char c) { return c == 0; }))
            return false;
        std::memset(field, 0, static_cast<size_t>(size));
        return true;
    }
    char copy[10] = {};
    // The last byte stays free for the closing zero: width 4 and "sus42" store "sus".
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(copy, text, length);
    // The copy is padded with zeros and compared over the full width; an equal field reports no
    // change.
    if (std::memcmp(copy, field, static_cast<size_t>(size)) == 0)
        return false;
    std::memcpy(field, copy, static_cast<size_t>(size));
    return true;
}

CString CGuitarChordChunk::MatchChordQuality(const CString& text, bool longForm)
{
    // Case matters here: "M" is major and "m" is minor. Other texts, the empty one included, come
    // back unchanged.
    if (text == "maj" || text == "ma" || text == "M")
        return CString(longForm ? "maj" : "M");
    if (text == "min" || text == "mi" || text == "m")
        return CString(longForm ? "min" : "m");
    return text;
}

bool CGuitarChordChunk::SetChordName(std::uint8_t root, std::uint8_t bass, const char* tonality,
                                     const char* extension, const char* augmentation)
{
    bool changed = m_chord.root != root || m_chord.bass != bass;
    m_chord.root = root;
    m_chord.bass = bass;
    // A null text keeps the field as it is; an empty string clears it.
    if (tonality) {
        // The record holds the long form, so "m" is stored as "min". FormatName shortens it again
        // when the settings ask for short names.
        const CString quality = MatchChordQuality(CString(tonality), true);
        // The |= still calls the setter when something has changed already; a short-circuiting ||
        // would skip the write.
        changed |=
            SetChordTextField(m_chord.tonality.data(), quality.c_str(), CGuitarChunkData::kTonalityWidth);
    }
    if (extension)
        changed |= SetChordTextField(m_chord.extension.data(), extension, CGuitarChunkData::kExtensionWidth);
    if (augmentation)
        changed |= SetChordTextField(m_chord.augmentation.data(), augmentation,
                                     CGuitarChunkData::kAugmentationWidth);
    return changed;
}

bool CGuitarChordChunk::ResetRoot()
{
    // Root 1 is a plain C, and a bass of 0 means no bass note.
    const bool changed = m_chord.root != 1 || m_chord.bass != 0;
    m_chord.root = 1;
    m_chord.bass = 0;
    return changed;
}

void CGuitarChordChunk::AppendNoteName(CString& text, std::uint8_t note)
{
    // Letter values above 7 all end at index 8, the closing zero, and add no letter. Letter 4 with
    // the sharp bit gives "F#".
    const int index = std::min(note & CGuitarChunkData::kLetterMask, 8);
    if (kLetters[index] != 0)
        text += CString(std::string(1, kLetters[index]));
    if (note & CGuitarChunkData::kSharp)
        text += "#";
    if (note & CGuitarChunkData::kFlat)
        text += "b";
}

int CGuitarChordChunk::FormatName(CString& text) const
{
    text = CString();
    AppendNoteName(text, m_chord.root);
    // Fields read from files are terminated within their widths; a chord set in code may not be.
    const auto field = [](const auto& chars) {
        return std::string(chars.data(), strnlen(chars.data(), chars.size()));
    };
    // Root A, "min", "7" and bass E give "Amin7/E" with long names and a result of 7, or "Am7/E"
    // and 5 with short ones.
    text += MatchChordQuality(CString(field(m_chord.tonality)), PrefBool(kLongNamesPref, true));
    text += CString(field(m_chord.extension));
    text += CString(field(m_chord.augmentation));
    if (m_chord.bass != 0) {
        text += "/";
        AppendNoteName(text, m_chord.bass);
    }
    return static_cast<int>(text.GetLength());
}

void CGuitarChordChunk::SetStringFret(int string, int fret, int state)
{
    const int strings = m_chord.GetStringCount();
    const int frets = m_chord.GetFretCount();
    if (strings < 2 || frets < 1)
        return;
    std::uint16_t& entry = m_chord.strings[static_cast<size_t>(std::clamp(string, 0, strings - 1))];
    // The fret and its mark share the low seven bits; the barre data above them is kept. With at
    // least four frets, entry 0x1280, fret 3 and state 0 become 0x1283.
    const int value = (state | std::clamp(fret, 0, frets - 1)) & 0x7F;
    entry = static_cast<std::uint16_t>((entry & 0xFF80) | value);
}

void CGuitarChordChunk::SetStringMark(int string, int fret)
{
    const int strings = m_chord.GetStringCount();
    const int frets = m_chord.GetFretCount();
    if (strings < 2 || frets < 1)
        return;
    // The last string cannot begin a barre, since a barre needs a higher string to end on.
    std::uint16_t& entry = m_chord.strings[static_cast<size_t>(std::clamp(string, 0, strings - 2))];
    // Only the fret and mark bits survive, so an earlier barre end is lost. Call SetBarre after
    // this, not before.
    entry = static_cast<std::uint16_t>((entry & 0x7F) | CGuitarChunkData::kBarreStart |
                                       (std::clamp(fret, 0, frets - 1) << CGuitarChunkData::kBarreFretShift));
}

void CGuitarChordChunk::SetBarre(int from, int to)
{
    const int strings = m_chord.GetStringCount();
    if (strings < 2 || m_chord.GetFretCount() < 1)
        return;
    // On six strings a start of 5 is pulled back to 4, while the end may be 5.
    from = std::clamp(from, 0, strings - 2);
    to = std::clamp(to, 0, strings - 1);
    std::uint16_t& entry = m_chord.strings[static_cast<size_t>(from)];
    // The top four bits are cleared before the new end is put in. If the end is not above the
    // start they stay empty, which leaves the barre without an end.
    entry &= 0x0FFF;
    if (from < to)
        entry = static_cast<std::uint16_t>(entry | (to << CGuitarChunkData::kBarreEndShift));
}

void CGuitarChordChunk::ClearString(int string)
{
    const int strings = m_chord.GetStringCount();
    if (strings < 2 || m_chord.GetFretCount() < 1)
        return;
    const int index = string >= strings ? strings - 2 : std::max(string, 0);
    m_chord.strings[static_cast<size_t>(index)] = 0;
}

void CGuitarChordChunk::ClearEntryMarks()
{
    // A start bit with nothing in the top four bits is a barre that was begun and got no end. Its
    // barre data is dropped, while the string's fret and mark stay.
    for (std::uint16_t& entry : m_chord.strings)
        if ((entry & CGuitarChunkData::kBarreStart) && (entry >> 8) < 16)
            entry &= 0x7F;
}

bool CGuitarChordChunk::GetStringFret(int string, int& fret, int& state) const
{
    // The two outputs are left untouched when the string does not exist.
    if (string < 0 || string >= m_chord.GetStringCount())
        return false;
    const std::uint16_t entry = m_chord.strings[static_cast<size_t>(string)];
    fret = entry & CGuitarChunkData::kFretMask;
    state = entry & CGuitarChunkData::kMarkMask;
    return true;
}

bool CGuitarChordChunk::ClearDiagram()
{
    // Size, position and strings all go to zero here, while ResetDiagram sets up an empty diagram
    // of the default size at position 1. Both leave the name alone.
    m_chord.diagramSize = 0;
    m_chord.position = 0;
    m_chord.strings.fill(0);
    return true;
}

void CGuitarChordChunk::ResetDiagram()
{
    m_chord.strings.fill(0);
    m_chord.diagramSize = kDefaultDiagramSize;
    m_chord.position = 1;
}

bool CGuitarChordChunk::MatchesDiagram(const CGuitarChordChunk& other) const
{
    const int strings = m_chord.GetStringCount();
    if (strings != other.m_chord.GetStringCount())
        return false;
    // Moves a shape so that its lowest fretted string is at 1 and adds the distance to the offset:
    // frets 3, 5, 5 become 1, 3, 3 and the offset grows by 2. Only the fret bits are compared, not
    // the marks.
    const auto shifted = [strings](const CGuitarChunkData& chord, int& offset) {
        std::array<int, CGuitarChunkData::kMaxStrings> nibbles{};
        int lowest = 0;
        for (int s = 0; s < strings; ++s) {
            nibbles[static_cast<size_t>(s)] =
                chord.strings[static_cast<size_t>(s)] & CGuitarChunkData::kFretMask;
            if (nibbles[static_cast<size_t>(s)] > 0 &&
                (lowest == 0 || nibbles[static_cast<size_t>(s)] < lowest))
                lowest = nibbles[static_cast<size_t>(s)];
        }
        if (lowest > 0) {
            // Strings at 0 move along too and turn negative, so a shape with open strings matches
            // only one with the same lowest fret.
            for (int s = 0; s < strings; ++s)
                nibbles[static_cast<size_t>(s)] -= lowest - 1;
            offset += lowest - 1;
        }
        return nibbles;
    };
    int mine = 0;
    int theirs = other.m_chord.GetFirstFret();
    const auto a = shifted(m_chord, mine);
    const auto b = shifted(other.m_chord, theirs);
    // The other chord's offset starts at its first fret, this one's at 0, so the test is not
    // symmetric. Frets 3, 5, 5 here give 2; a stored 1, 3, 3 with first fret 3 gives 3 and is
    // accepted, with first fret 1 it gives 1 and is refused.
    if (theirs < mine)
        return false;
    return std::equal(a.begin(), a.begin() + strings, b.begin());
}

bool CGuitarChordChunk::FindInLibrary(const CGuchLibrary& library, bool preferSharp, bool preferFlat)
{
    bool found = false;
    for (int i = 0; i < library.GetCount(); ++i) {
        CGuitarChordChunk scratch;
        CGuitarChunkData data;
        if (library.GetChordData(i, data) < 0)
            continue;
        scratch.SetChord(data);
        if (!MatchesDiagram(scratch))
            continue;
        const bool flat = (data.root & CGuitarChunkData::kFlat) != 0;
        const bool sharp = (data.root & CGuitarChunkData::kSharp) != 0;
        // The first match is taken as a fallback, and a later one replaces it only if it has the
        // preferred accidental.
        if (!found || (preferFlat && flat) || (preferSharp && sharp)) {
            // The stored chord brings its own diagram size; this chord keeps the one it had.
            const std::uint8_t size = m_chord.diagramSize;
            m_chord = data;
            m_chord.diagramSize = size;
        }
        // A flat match leaves found unset, so the next match of whatever spelling may replace it.
        if (!flat)
            found = true;
        // Without a preference the first match ends the search. With one, the search runs on until
        // the wanted accidental turns up, and only that returns true.
        if ((!preferSharp && !preferFlat) || (preferFlat && flat) || (preferSharp && sharp))
            return true;
    }
    return false;
}

namespace {

// Guards g_runner, which is set and read through separate calls.
std::mutex g_runnerMutex;
CGuitarChordChunk::LibraryDialogRunner g_runner;

} // namespace

void CGuitarChordChunk::SetLibraryDialogRunner(LibraryDialogRunner runner)
{
    const std::lock_guard<std::mutex> lock(g_runnerMutex);
    g_runner = std::move(runner);
}

int CGuitarChordChunk::PickFromLibrary(CUndoTransaction* transaction, int ask, IQuestionSink* questions)
{
    CGuchLibrary library;
    // An empty library or a failed load ends here with -1 and leaves the chord as it was.
    if (library.LoadDefault(questions) <= 0)
        return -1;
    // The choice is worked out on a detached copy, so this chord stays unchanged until
    // ChangeChord. The copy has no measure and needs the preferences owner handed to it.
    CGuitarChordChunk chosen;
    chosen.SetPreferencesOwner(GetPreferences());
    chosen.SetChord(m_chord);
    chosen.SetDisplayMode(m_displayMode);
    const bool inLibrary = library.FindChord(m_chord) >= 0;
    // An exact chord is looked for first, then one of the same name. Only the name match replaces
    // the copy's record, as an exact one holds it already.
    int index = inLibrary ? library.FindChord(m_chord) : library.FindName(m_chord, 0);
    if (!inLibrary && index >= 0)
        chosen.SetChord(library.GetAt(index));
    // With 2 the dialog is shown regardless, with 1 only if neither chord nor name was found, and
    // with other values not at all.
    const bool shown = ask == 2 || (ask == 1 && index < 0);
    if (shown) {
        LibraryDialogRunner runner;
        {
            const std::lock_guard<std::mutex> lock(g_runnerMutex);
            // The runner is copied under the lock and called after it is released. A dialog that
            // set a new runner while the lock was held would block on the same mutex.
            runner = g_runner;
        }
        // Without a runner the result is -1, as if nothing was picked, and no change follows.
        index = runner ? runner(chosen, library) : -1;
    }
    // What the user chose in the editor holds even for a chord that was in the library already.
    if ((!inLibrary || shown) && index >= 0)
        ChangeChord(transaction, chosen.GetChord(), chosen.GetDisplayMode());
    return index;
}

int CGuitarChordChunk::GetScalePreference() const
{
    return PrefInt(kScalePref, 100);
}

int CGuitarChordChunk::SetSize(int percent)
{
    m_size = std::clamp(percent, 1, 100);
    return GetScalePreference();
}

int CGuitarChordChunk::PlaceHitArea(CHitAreaPool& pool, LONG xOffset, LONG staffSpace)
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return -1;
    // At a scale of 100 k is about 28.35. Six strings then give w1 = 3061, w2 = 2551, x0 = -1275
    // and u = 510, each cut to whole units.
    const double k = GetScalePreference() / 100.0 * 72.0 / 2.54;
    const long h = std::labs(-10L * PrefInt(kFontScalePref, 100) / 100);
    CString name;
    const long n = FormatName(name);
    const long strings = m_chord.GetStringCount();
    const long frets = m_chord.GetFretCount();
    const long w1 = static_cast<long>(strings * 18 * k);
    const long w2 = static_cast<long>((strings - 1) * 18 * k);
    const long x0 = -static_cast<long>((strings - 1) * 18 * k / 2);
    const long u = static_cast<long>(18 * k);
    // A staff without space gives one unit per step rather than a division by zero.
    const double step = std::max<long>(staffSpace / 2, 1);
    const int mode = GetEffectiveMode();
    long left = 0;
    long right = 0;
    long height = 0;
    // In mode 2 the height comes from the name alone. In the other modes the frets give it, and
    // mode 0 adds room for the name.
    if (mode == 2) {
        const long t = static_cast<long>(h * 1.9 * n * 72 / 2.54);
        left = t / 2 - w2 / 2 + 20;
        right = w1 / 2 + t / 2;
        height = static_cast<long>(h * 2.7 / step);
    } else {
        const int first = m_chord.GetFirstFret();
        // A diagram that starts above fret 1 gets 40 units more, and a two-digit fret another 20:
        // first fret 12 adds 60.
        const long w = w1 + (first > 1 ? 40 : 0) + (first > 9 ? 20 : 0);
        const long t = mode == 0 ? static_cast<long>(h * 1.9) * n : 0;
        // The larger extent wins on each side, so a long name over a narrow diagram can still be
        // hit at its ends.
        left = std::max(u, t / 2 - w2 / 2);
        right = std::max(w, w / 2 + t / 2);
        height = static_cast<long>(frets * 20 * k / step) + 1;
        if (mode == 0)
            height += static_cast<long>(h * 3.7 / step);
    }
    const LONG x =
        measure->GetSystemLeftPart() +
        static_cast<LONG>(std::int64_t(measure->GetSystemInnerWidth()) * GetPosition() / kMeasureEnd) +
        xOffset;
    const auto word = static_cast<LONG>(GetPositionWord());
    const int index = pool.Allocate();
    // Heights are counted in steps of 256 units, the scale of the position word.
    pool.Get(index)->Set(this, x - left + x0, word - GetStepsBelow() * 256, x + x0 + right,
                         word + (GetStepsAbove() + height) * 256, x);
    return index;
}

void CGuitarChordChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    // The area is the chord's already (Set registers it); the row lists it for drawing and hits.
    const int index = PlaceHitArea(pool, dx, row.GetLineSpacing());
    // A chord without a measure yields -1 and gets no area in the row.
    if (index >= 0)
        row.AddArea(index);
}

int CGuitarChordChunk::GetDiagramWidth() const
{
    // Six strings at a scale of 50 give 6 * 18 * 50 / 100 = 54.
    return static_cast<int>(std::int64_t{m_chord.GetStringCount()} * 18 * GetScalePreference() / 100);
}

void CGuitarChordChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    const int index = pool.Allocate();
    CLayoutNode* node = pool.Get(index);
    // The chord has this one handle, placed at its position word; the node also carries the
    // diagram's width in its first word.
    node->Place(area.m_kind, static_cast<LONG>(GetPositionWord()), 3, this, kPositionHandle);
    node->m_words[0] = static_cast<std::uint32_t>(GetDiagramWidth());
    row.AddHandle(index);
}

void CGuitarChordChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const CLayoutArea* own = GetFirstLayoutArea();
    if (!own)
        return;
    if (!area)
        area = own;
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0);
    context.PushElementColors(static_cast<signed char>(state), -1, 0);
    // The name's height follows the document's display mode, whatever this chord shows.
    LOGFONT font;
    MakeChordDiagramFont(&font, PrefString(kFontFacePref, "Times New Roman"), PrefBool(kFontBoldPref, false),
                         PrefBool(kFontItalicPref, false), PrefInt(kFontScalePref, 100),
                         PrefInt(kDisplayModePref, 0));
    CString name;
    FormatName(name);
    const IPropertiesOwner* owner = GetPreferences();
    // Black stands in when there are no preferences to ask.
    const COLORREF colour =
        owner && owner->GetPreferences() ? owner->GetPrefDword(kColourPref) : RGB(0, 0, 0);
    // The drawer is given the address of m_chord, so the record must stay in place until
    // RenderGuitarChord is done.
    CGuitarChordChunkDrawer drawer(&m_chord, name, font, colour);
    // Lengths in points of a centimetre, as the hit area measures them.
    drawer.SetUnit(CGuitarChordChunkDrawer::kUnitCentimetre);
    context.RenderGuitarChord(static_cast<int>(area->m_kind), static_cast<int>(GetPositionWord()),
                              GetScalePreference(), drawer, state, GetEffectiveMode());
    // Closes the push above; the early return comes before it, so the colour stack stays balanced.
    context.PopElementColors(1);
}
