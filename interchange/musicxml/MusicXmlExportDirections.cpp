// The direction and harmony writers of CMusicXmlExporter: dynamics, hairpins, octave lines, pedals, tempo
// marks, texts and chord symbols with their fret diagrams.
#include "interchange/musicxml/MusicXmlExporter.h"

#include "elements/DynaSymbolChunk.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/PedalChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/VerticalEventChunk.h"
#include "interchange/xml/VLXmlWriter.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/TypeTag.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/GuitarChunkData.h"

#include <cstdlib>
#include <cstring>

namespace {

// Model time units per quarter note.
constexpr std::int64_t kQuarterUnits = 43008;
// Position words up to this one lie below the staff's middle.
constexpr std::int32_t kBelowLimit = 0x08800600;

// Opens a direction and its direction-type and leaves both open, so the caller writes the content
// and then calls endDirection. The position word is compared as a signed number: 0x08800600 itself
// and all smaller words give "below", and so does a word with its top bit set, which turns
// negative in the cast.
void beginDirection(CVLXmlWriter& writer, std::uint32_t positionWord)
{
    writer.StartElement("direction", false, true);
    writer.Attribute("placement", static_cast<std::int32_t>(positionWord) <= kBelowLimit ? "below" : "above");
    writer.CloseStartTag();
    writer.StartElement("direction-type", false, false);
}

// Closes what beginDirection opened. The staff number goes in between the two closing calls,
// because it belongs to the direction and must follow the direction-type. A negative s leaves the
// staff out.
void endDirection(CVLXmlWriter& writer, int s)
{
    writer.EndElement();
    if (s >= 0)
        writer.IntElement("staff", s + 1);
    writer.EndElement();
}

// The height above the measure's top line, in tenths, of a position word.
double heightAboveTop(const CMeasure& measure, std::int64_t word)
{
    // Both the word and the top line are cut to their low 24 bits, so the word's highest byte has
    // no part in the height. With 5 lines and GetParam(5) at 0 the top line is (0 + 10 - 2) * 256
    // = 2048.
    const std::int64_t lines = measure.GetParam(4);
    const std::int64_t top = ((measure.GetParam(5) + 2 * lines - 2) * 256) & 0xFFFFFF;
    // A difference of 512 units is one GetParam(2), here turned into tenths. With the top at 2048,
    // a word whose low bits are 2560 lies one such unit above it, and a word under the top gives a
    // negative height.
    return double((word & 0xFFFFFF) - top) * measure.GetParam(2) / 512.0 / kMusicXmlUnitsPerTenth;
}

// The distance in tenths of an element at x (0..32768) from where its time position would stand if the
// system's width were shared in proportion to time.
double relativeX(const CMeasure& measure, std::uint32_t x, int cursor, int length)
{
    // The cast keeps the division from being done in integers, and a measure of no length counts
    // as share 0 instead of dividing by zero. At cursor 2 of length 4 the share is 0.5, so an x of
    // 16384 gives 0 and an x of 20480 gives an eighth of the system's width to the right.
    const double share = length > 0 ? double(cursor) / length : 0.0;
    return (x / 32768.0 - share) * measure.GetSystemWidth() / kMusicXmlUnitsPerTenth;
}

// Tonality texts as the chord names write them.
bool isOneOf(const char* text, std::initializer_list<const char*> list)
{
    // The comparison is exact and heeds letter case: "M" does not match "m", which matters where
    // the two mean major and minor.
    for (const char* item : list)
        if (std::strcmp(text, item) == 0)
            return true;
    return false;
}

} // namespace

// Tells whether a text can serve as the name of an element inside "dynamics". writeStaffElement
// uses a text found here directly as an element name and writes any other text as other-dynamics,
// so an entry added here must be an element the format knows.
bool CMusicXmlExporter::IsDynamicsName(const CString& text)
{
    static const char* const kNames[] = {"p",    "pp",  "ppp",  "pppp",  "ppppp",  "pppppp", "f",
                                         "ff",   "fff", "ffff", "fffff", "ffffff", "mp",     "mf",
                                         "sf",   "sfp", "sfpp", "fp",    "rf",     "rfz",    "sfz",
                                         "sffz", "fz",  "n",    "pf",    "sfzp"};
    for (const char* name : kNames)
        if (text == name)
            return true;
    return false;
}

const char* CMusicXmlExporter::HarmonyKind(const CGuitarChunkData& chord)
{
    // The texts sit in fixed arrays that may be filled to the last character without a terminator,
    // so strnlen stops at the array's size.
    const std::string tonality(chord.tonality.data(), strnlen(chord.tonality.data(), chord.tonality.size()));
    const std::string extension(chord.extension.data(),
                                strnlen(chord.extension.data(), chord.extension.size()));
    // The values are the column numbers of kRows and the indexes of kTriads, so their order must
    // stay the same as in both tables.
    enum Quality { kPlain, kMajor, kMinor, kDiminished, kAugmented };
    // Major is what remains for a tonality that is present but matches none of the tests below. A
    // text such as "maj" with "7" thus gives major-seventh, while an empty tonality with "7" gives
    // dominant.
    Quality quality = kMajor;
    if (tonality.empty())
        quality = kPlain;
    else if (isOneOf(tonality.c_str(), {"m", "min", "mi"}))
        quality = kMinor;
    else if (tonality == "dim")
        quality = kDiminished;
    else if (tonality == "aug")
        quality = kAugmented;
    // Rows: the extension; columns: plain (no tonality), major, minor, diminished, augmented. An empty
    // tonality with a seventh or more is a dominant chord; a diminished or augmented triad with an added
    // sixth, ninth or more is written as its triad.
    static const struct
    {
        const char* extension;
        const char* kinds[5];
    } kRows[] = {
        {"6", {"major-sixth", "major-sixth", "minor-sixth", "diminished", "augmented"}},
        {"7", {"dominant", "major-seventh", "minor-seventh", "diminished-seventh", "augmented-seventh"}},
        {"9", {"dominant-ninth", "major-ninth", "minor-ninth", "diminished", "augmented"}},
        {"11", {"dominant-11th", "major-11th", "minor-11th", "diminished", "augmented"}},
        {"13", {"dominant-13th", "major-13th", "minor-13th", "diminished", "augmented"}},
    };
    for (const auto& row : kRows)
        if (extension == row.extension)
            return row.kinds[quality];
    // An extension without a row, the empty one included, falls back to the plain triad of its
    // quality: "m" with an extension of "5" is written as "minor".
    static const char* const kTriads[5] = {"major", "major", "minor", "diminished", "augmented"};
    return kTriads[quality];
}

// Writes the fret diagram of a chord, or nothing at all when it has no strings, no fret row below
// the open one, or no string marked as played. These tests come before the first element is
// opened, so no empty frame is left behind. A null defaultY leaves the height out.
void CMusicXmlExporter::WriteFrame(CVLXmlWriter& writer, const CGuitarChunkData& chord,
                                   const double* defaultY)
{
    // The count comes from the chord's data, so it is held to the capacity of the strings array
    // that both loops index.
    const int strings = std::min(chord.GetStringCount(), CGuitarChunkData::kMaxStrings);
    // The rows include the open-string row: the diagram shows one fret fewer.
    const int frets = chord.GetFretCount() - 1;
    bool sounding = false;
    for (int s = 0; s < strings; ++s)
        sounding = sounding || (chord.strings[std::size_t(s)] & CGuitarChunkData::kMarkPlayed);
    if (strings < 1 || frets < 1 || !sounding)
        return;
    writer.StartElement("frame", false, true);
    if (defaultY)
        writer.AttributeDouble("default-y", *defaultY);
    writer.Attribute("valign", "top");
    writer.CloseStartTag();
    writer.IntElement("frame-strings", strings);
    writer.IntElement("frame-frets", frets);
    const int first = chord.GetFirstFret();
    // Rows count from the top of the diagram, frets from the nut. With a first fret of 5 the
    // offset is 4, so a dot in row 2 is written as fret 6. Row 0 is the open string and stays 0
    // wherever the diagram begins.
    int offset = 0;
    if (first > 1) {
        writer.IntElement("first-fret", first);
        offset = first - 1;
    }
    // Only strings that sound get a frame-note; muted and unmarked strings are left out.
    for (int s = 0; s < strings; ++s) {
        const std::uint16_t entry = chord.strings[std::size_t(s)];
        if (!(entry & CGuitarChunkData::kMarkPlayed))
            continue;
        const int row = entry & CGuitarChunkData::kFretMask;
        writer.StartElement("frame-note", false, false);
        // The format numbers strings from the highest-pitched one, the array runs the other way:
        // of six strings, index 0 is written as string 6 and index 5 as string 1.
        writer.IntElement("string", strings - s);
        writer.IntElement("fret", row == 0 ? 0 : row + offset);
        writer.EndElement();
    }
    writer.EndElement();
}

// Assigns each chord symbol of the measure to the vertical event nearest to it, so that
// writeStaffContent can write the symbol just before that event. Symbols of one event keep their
// order in the measure. A measure without events gives an empty map, and its symbols are then not
// written.
std::map<const CVerticalEventChunk*, std::vector<const CGuitarChordChunk*>>
CMusicXmlExporter::mapChordSymbols(const CMeasure* measure) const
{
    std::map<const CVerticalEventChunk*, std::vector<const CGuitarChordChunk*>> map;
    const CMeasureChunk* event = measure->FindFirstChunkByTag(vl::makeTag("vert"));
    if (!event)
        return map;
    for (const CMeasureChunk* element : measure->GetChunks()) {
        if (element->GetTag() != vl::makeTag("guch"))
            continue;
        const std::uint32_t at = element->GetPosition();
        // Positions are widened before the subtraction; an unsigned difference would wrap to a
        // huge number whenever the event lies left of the symbol.
        auto distance = [&](const CMeasureChunk* e) {
            return std::llabs(static_cast<long long>(e->GetPosition()) - static_cast<long long>(at));
        };
        // The event is kept from one symbol to the next and moves only forward, which relies on
        // symbols and events standing in ascending position. Only a strictly nearer event is
        // taken, so a tie stays with the earlier one: between events at 0 and 1000, a symbol at
        // 500 belongs to the first and one at 600 to the second.
        for (const CMeasureChunk* next = measure->FindNextChunkByTag(event, vl::makeTag("vert"));
             next && distance(next) < distance(event);
             next = measure->FindNextChunkByTag(event, vl::makeTag("vert")))
            event = next;
        map[static_cast<const CVerticalEventChunk*>(event)].push_back(
            static_cast<const CGuitarChordChunk*>(element));
    }
    return map;
}

// Writes one chord symbol as a harmony element, in the order the format demands: root, kind, bass,
// frame, offset, staff. A root without a letter writes nothing. A symbol without a measure is
// still written, but without its positions and offset.
void CMusicXmlExporter::writeHarmony(CVLXmlWriter& writer, const CGuitarChordChunk* symbol, int s, int cursor,
                                     int length)
{
    const CGuitarChunkData& chord = symbol->GetChord();
    if ((chord.root & CGuitarChunkData::kLetterMask) == 0)
        return;
    const CMeasure* measure = symbol->GetMeasure();
    static const char* const kLetters[7] = {"C", "D", "E", "F", "G", "A", "B"};
    auto letter = [](std::uint8_t note) {
        // Letters count from 1, so 1 is C and 7 is B, and the remainder keeps larger values inside
        // the table. A letter of 0 would give index -1, which is why root and bass are both tested
        // for a letter before this is called.
        return kLetters[((note & CGuitarChunkData::kLetterMask) - 1) % 7];
    };
    writer.StartElement("harmony", false, true);
    const bool hidden = symbol->IsHidden();
    if (hidden)
        writer.Attribute("print-object", "no");
    switch (symbol->GetDisplayMode()) {
    case 1:
        // A hidden symbol already has its print-object attribute; a second one on the same element
        // would make the XML malformed.
        if (!hidden)
            writer.Attribute("print-object", "yes");
        writer.Attribute("print-frame", "yes");
        break;
    case 2:
        writer.Attribute("print-frame", "yes");
        break;
    case 3:
        writer.Attribute("print-frame", "no");
        break;
    default:
        break;
    }
    double frameY = 0;
    if (measure) {
        writer.AttributeDouble("relative-x", relativeX(*measure, symbol->GetPosition(), cursor, length));
        const std::int64_t rows = chord.GetFretCount();
        // The symbol's word is raised by the height of its diagram to find where the chord name
        // stands: 5 rows add 4 * 72000 / 127 = 2267 units. The diagram's own top, frameY, lies 510
        // units under the name.
        const std::int64_t word =
            std::int64_t(symbol->GetPositionWord()) + std::int64_t((rows - 1) * 72000 / 127);
        writer.AttributeDouble("default-y", heightAboveTop(*measure, word));
        frameY = heightAboveTop(*measure, word - 510);
    }
    writer.CloseStartTag();
    writer.StartElement("root", false, false);
    writer.TextElement("root-step", letter(chord.root));
    // A note with neither mark gets no alter element, which the format reads as natural. The bass
    // below follows the same rule.
    if (chord.root & CGuitarChunkData::kSharp)
        writer.IntElement("root-alter", 1);
    else if (chord.root & CGuitarChunkData::kFlat)
        writer.IntElement("root-alter", -1);
    writer.EndElement();
    writer.TextElement("kind", HarmonyKind(chord));
    if (chord.bass & CGuitarChunkData::kLetterMask) {
        writer.StartElement("bass", false, false);
        writer.TextElement("bass-step", letter(chord.bass));
        if (chord.bass & CGuitarChunkData::kSharp)
            writer.IntElement("bass-alter", 1);
        else if (chord.bass & CGuitarChunkData::kFlat)
            writer.IntElement("bass-alter", -1);
        writer.EndElement();
    }
    WriteFrame(writer, chord, measure ? &frameY : nullptr);
    // A symbol right of the note it is written before changes the chord while that note sounds: its
    // time, from its place between the notes around it, to the nearest eighth.
    if (const CVerticalEventChunk* event =
            measure ? measure->FindNearestVerticalEvent(symbol->GetPosition(), -1) : nullptr;
        event && symbol->GetPosition() > event->GetPosition()) {
        // Half a quarter is an eighth, but an odd number of divisions has no whole half, so the
        // grid is then a full quarter.
        const std::int64_t grid = m_divisions % 2 == 0 ? m_divisions / 2 : m_divisions;
        // The product is taken in 64 bits and before the division by kQuarterUnits, so that
        // fractions of a quarter are not lost.
        const std::int64_t time = std::int64_t(measure->PositionToTime(symbol->GetPosition())) * m_divisions;
        // Adding half the grid rounds to the nearest step. With 8 divisions the grid is 4: a time
        // of 32256 units is 6 divisions, and (6 + 2) / 4 * 4 gives 8. The limit of length - 1
        // keeps the chord change inside this measure.
        const std::int64_t at =
            std::min<std::int64_t>((time / kQuarterUnits + grid / 2) / grid * grid, length - 1);
        // A time rounded back to the cursor or before it needs no offset: the harmony then takes
        // effect with the note it precedes.
        if (at > cursor)
            writer.IntElement("offset", static_cast<int>(at - cursor));
    }
    if (s >= 0)
        writer.IntElement("staff", s + 1);
    writer.EndElement();
}

// Writes a text as one words element with its position, font and colour. Both positions are
// computed from the measure's scale and width, so a text without a measure is left out before
// anything is opened.
void CMusicXmlExporter::writeTextDirection(CVLXmlWriter& writer, const CTextChunk* text, int s, int cursor,
                                           int length)
{
    const CMeasure* measure = text->GetMeasure();
    if (!measure)
        return;
    const std::uint32_t word = text->GetPositionWord();
    beginDirection(writer, word);
    writer.StartElement("words", false, true);
    writer.AttributeDouble("relative-x", relativeX(*measure, text->GetPosition(), cursor, length));
    writer.AttributeDouble("default-y", heightAboveTop(*measure, word));
    // A style outside the score's table is style 0.
    const CETextStyleMgr& styles = m_score->GetTextStyles();
    if (styles.GetCount() > 0) {
        const int index = text->GetStyle() < styles.GetCount() ? text->GetStyle() : 0;
        const tagETextStyle& style = styles.GetAt(index);
        // A face name may fill its whole array without a terminator, so its length is bounded by
        // the array's size.
        const std::string face(style.font.lfFaceName,
                               strnlen(style.font.lfFaceName, sizeof style.font.lfFaceName));
        if (!face.empty())
            writer.Attribute("font-family", face.c_str());
        writer.Attribute("font-style", style.font.lfItalic ? "italic" : "normal");
        // In a Windows font record a negative height is a character height and 0 asks for the
        // default. The sign is therefore dropped, and a height of 0 writes no size.
        if (style.font.lfHeight != 0)
            writer.AttributeInt("font-size", static_cast<int>(std::labs(style.font.lfHeight)));
        writer.Attribute("font-weight", style.font.lfWeight >= 700 ? "bold" : "normal");
        writer.AttributeColor("color", style.colour);
    }
    writer.CloseStartTag();
    const CTextLines& lines = text->GetText();
    for (int i = 0; i < lines.GetLineCount(); ++i) {
        // Line breaks go between the lines and not after the last, so the whole text stays in one
        // words element.
        if (i > 0)
            writer.WriteText("\n");
        writer.WriteText(lines.GetLine(i).c_str());
    }
    writer.EndElement();
    endDirection(writer, s);
}

// Writes one end of a hairpin, crescendo line or octave line. The beginning acquires a number
// under the spanner's id and the end releases it under the same id, which gives both elements the
// number that pairs them for a reader. The anchors must therefore come in score order, beginning
// first.
void CMusicXmlExporter::writeSpannerDirection(CVLXmlWriter& writer, const CLongChunkData* data, bool begin,
                                              int s)
{
    if (!data)
        return;
    const bool hairpin = data->GetTag() == vl::makeTag("dyn-");
    const bool line = data->GetTag() == vl::makeTag("cre-");
    // Crescendo lines take their numbers from the hairpins' pool: both are dynamics that change.
    CMusicXmlNumberPool& pool = hairpin || line ? m_wedges : m_octaveShifts;
    const int number = begin ? pool.Acquire(data->GetId()) : pool.Release(data->GetId());
    // A number of 0 means the pool has none for this spanner. Leaving here, before beginDirection,
    // keeps a half-written direction out of the file.
    if (number == 0)
        return;
    beginDirection(writer, data->GetBasePitchEx());
    const std::int32_t kind = data->GetVariant();
    if (line) {
        // The words ("cresc.", "dim." or the line's own name) and dashes on to the line's end.
        if (begin) {
            const CString name = data->GetUncommonName();
            writer.TextElement("words", !name.IsEmpty() ? name.c_str() : kind == 1 ? "cresc." : "dim.");
            // Words and dashes may not share a direction-type, so the first is closed and a second
            // opened within the same direction. endDirection closes this second one; at the line's
            // end only the dashes are written.
            writer.EndElement();
            writer.StartElement("direction-type", false, false);
        }
        writer.StartElement("dashes", true, true);
        writer.Attribute("type", begin ? "start" : "stop");
        writer.AttributeInt("number", number);
        writer.CloseStartTag();
        endDirection(writer, s);
        return;
    }
    writer.StartElement(hairpin ? "wedge" : "octave-shift", true, true);
    // Direction matters only at the beginning; an end is "stop" for both sorts. Hairpins of any
    // kind but 1 are diminuendos, and octave lines of any kind but 5 shift up. No size is written
    // for an octave line, which the format takes as one octave.
    const char* type = !begin      ? "stop"
                       : hairpin   ? (kind == 1 ? "crescendo" : "diminuendo")
                       : kind == 5 ? "down"
                                   : "up";
    writer.Attribute("type", type);
    writer.AttributeInt("number", number);
    writer.CloseStartTag();
    endDirection(writer, s);
}

// Chooses the writer for an element of a staff that is neither a clef nor a vertical event. Tags
// it does not know are passed over in silence; chord symbols arrive here too and are dropped,
// because writeStaffContent writes them from its map.
void CMusicXmlExporter::writeStaffElement(CVLXmlWriter& writer, const CMeasureChunk* element, int s,
                                          int cursor, int length)
{
    const std::uint32_t tag = element->GetTag();
    if (tag == vl::makeTag("al8[") || tag == vl::makeTag("al8]") || tag == vl::makeTag("dyn[") ||
        tag == vl::makeTag("dyn]") || tag == vl::makeTag("cre[") || tag == vl::makeTag("cre]")) {
        // Both anchors of a spanner lead to its data, and the tag alone tells which end this one
        // is.
        const auto* anchor = static_cast<const CLongChunkEnd*>(element);
        writeSpannerDirection(writer, anchor->GetData(), anchor->IsBeginTag(), s);
        return;
    }
    if (tag == vl::makeTag("text")) {
        writeTextDirection(writer, static_cast<const CTextChunk*>(element), s, cursor, length);
        return;
    }
    // This list guards the cast and the beginDirection call that follow. A new sort of element
    // needs its tag here as well as a branch below; without the branch its direction-type would
    // stay empty.
    const bool known = tag == vl::makeTag("dyns") || tag == vl::makeTag("expr") ||
                       tag == vl::makeTag("fing") || tag == vl::makeTag("pedl") ||
                       tag == vl::makeTag("temk") || tag == vl::makeTag("temp");
    if (!known)
        return;
    const auto* placed = static_cast<const CMeasureSimplePosChunk*>(element);
    // Tempo marks are handled before the common beginDirection, because a beat unit outside 1 to 9
    // has to leave without an open direction.
    if (tag == vl::makeTag("temk")) {
        const auto* mark = static_cast<const CTempoMarkChunk*>(element);
        std::int32_t beat = 4, dots = 0, tempo = 120;
        mark->GetData(beat, dots, tempo);
        // A beat unit of no note value gives no metronome.
        if (beat < 1 || beat > 9)
            return;
        beginDirection(writer, placed->GetPositionWord());
        writer.StartElement("metronome", false, false);
        WriteNoteType(writer, "beat-unit", beat);
        for (int d = 0; d < dots; ++d)
            writer.StartElement("beat-unit-dot", true, false);
        writer.IntElement("per-minute", tempo);
        writer.EndElement();
        endDirection(writer, s);
        return;
    }
    beginDirection(writer, placed->GetPositionWord());
    if (tag == vl::makeTag("dyns")) {
        static const char* const kNames[16] = {nullptr, nullptr, nullptr, "ppp", "pp",  "p",    "mp",   "mf",
                                               "f",     "ff",    "fff",   "sf",  "sfz", "pppp", "ffff", "fp"};
        const auto* symbol = static_cast<const CDynaSymbolChunk*>(element);
        const std::int32_t kind = symbol->GetKind();
        const CString shown = symbol->GetName();
        writer.StartElement("dynamics", false, false);
        // A mark shown with letters of its own writes them: as the mark of that name where the format
        // has one, else as other dynamics.
        if (!shown.IsEmpty() && CMusicXmlExporter::IsDynamicsName(shown))
            writer.StartElement(shown.c_str(), true, false);
        else if (!shown.IsEmpty())
            writer.TextElement("other-dynamics", shown.c_str());
        else if (kind >= 0 && kind < 16 && kNames[kind])
            writer.StartElement(kNames[kind], true, false);
        writer.EndElement();
    } else if (tag == vl::makeTag("expr")) {
        writer.StartElement("words", false, true);
        writer.Attribute("font-weight", "bold");
        writer.CloseStartTag();
        writer.WriteText(static_cast<const CExpressionChunk*>(element)->GetText().c_str());
        writer.EndElement();
    } else if (tag == vl::makeTag("fing")) {
        writer.StartElement("rehearsal", false, true);
        writer.Attribute("enclosure", "circle");
        writer.CloseStartTag();
        // Kinds count from 0 and the printed numbers from 1, so kind 0 is shown as 1.
        writer.WriteTextInt(static_cast<const CRehearsalChunk*>(element)->GetKind() + 1);
        writer.EndElement();
    } else if (tag == vl::makeTag("pedl")) {
        writer.StartElement("pedal", true, true);
        writer.Attribute("type",
                         static_cast<const CPedalChunk*>(element)->GetKindCode() != 0 ? "start" : "stop");
        writer.CloseStartTag();
    } else if (tag == vl::makeTag("temp")) {
        static const char* const kWords[10] = {nullptr,   "Lento",      "Largo",  "Adagio",      "Andante",
                                               "Allegro", "Allegretto", "Presto", "Prestissimo", "a tempo"};
        const auto* symbol = static_cast<const CTempoSymbolChunk*>(element);
        const std::int32_t kind = symbol->GetKind();
        writer.StartElement("words", false, true);
        writer.Attribute("font-weight", "bold");
        writer.CloseStartTag();
        // The symbol's own text comes before the word of its kind. The range test keeps kind 0,
        // which has no word, and kinds past the table out of kWords.
        if (symbol->HasText())
            writer.WriteText(symbol->GetName().c_str());
        else if (kind >= 1 && kind <= 9)
            writer.WriteText(kWords[kind]);
        writer.EndElement();
    }
    endDirection(writer, s);
}
