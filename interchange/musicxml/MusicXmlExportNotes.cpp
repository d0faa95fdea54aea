// The note writers of CMusicXmlExporter: vertical events with their voices, the time cursor, note bodies,
// beams, lyrics and notations.
#include "interchange/musicxml/MusicXmlExporter.h"

#include "elements/ArpeggioChunk.h"
#include "elements/ArticulationSet.h"
#include "elements/BeamChunkData.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "interchange/xml/VLXmlWriter.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Indexed by diatonic step with C as 0, so callers reduce a step modulo 7 before the lookup.
const char* const kStepLetters[7] = {"C", "D", "E", "F", "G", "A", "B"};

// Rounds toward minus infinity, where C++ division truncates toward zero. For a = -1 and b = 7
// this gives -((1 + 6) / 7) = -1, not 0, so steps just below octave zero land in the octave
// beneath. It holds for positive b only.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Returns null for a code it has no name for, and the callers then leave the accidental out
// altogether. The parenthesis bit is masked off first, because it changes only how the sign is
// drawn.
const char* accidentalText(std::uint8_t code)
{
    switch (code & ~vl::kParenthesized) {
    case vl::kNatural:
        return "natural";
    case vl::kFlat:
        return "flat";
    case vl::kDoubleFlat:
        return "flat-flat";
    case vl::kSharp:
        return "sharp";
    case vl::kDoubleSharp:
        return "double-sharp";
    default:
        return nullptr;
    }
}

// Mark bytes: below 0 (as a signed byte) above the chord, else below.
const char* placementOf(std::uint8_t mark)
{
    return static_cast<std::int8_t>(mark) < 0 ? "above" : "below";
}

// Whether a breath mark stands after the element's column, before the next one of its measure, and the
// element is the column's first voice, which carries it.
bool exportBreathFollows(const CDurationChunk& element)
{
    const CVerticalEventChunk* event = element.GetVerticalEvent();
    const CMeasure* measure = event ? event->GetMeasure() : nullptr;
    if (!measure)
        return false;
    // The first occupied slot counts as the first voice, whichever slot that is. Comparing
    // pointers against it keeps a breath from being repeated by the other voices of the column.
    const CDurationChunk* first = nullptr;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots && !first; ++slot)
        first = event->GetVoiceElement(slot);
    if (first != &element)
        return false;
    bool after = false;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        if (chunk == event) {
            after = true;
        } else if (after && chunk->GetTag() == vl::makeTag("brth")) {
            // A grace column between the element and the breath mark does not end the search, so
            // the breath still belongs to the main note before it. The next column with a grace
            // value of zero does end it.
            return true;
        } else if (after && chunk->GetTag() == vl::makeTag("vert") &&
                   !static_cast<const CVerticalEventChunk*>(chunk)->GetGrace()) {
            return false;
        }
    }
    return false;
}

// Writes an element with no content. With true as its second argument StartElement needs no
// EndElement, and with true as its third the start tag stays open for attributes until
// CloseStartTag is called.
void emptyWithAttribute(CVLXmlWriter& writer, const char* name, const char* attribute, const char* value)
{
    writer.StartElement(name, true, true);
    writer.Attribute(attribute, value);
    writer.CloseStartTag();
}

// A note element, not printed when its element is hidden.
void startNote(CVLXmlWriter& writer, bool hidden)
{
    writer.StartElement("note", false, hidden);
    if (hidden) {
        writer.Attribute("print-object", "no");
        writer.CloseStartTag();
    }
}

// The step may be negative or exceed 6: the double modulo maps -1 to 6, which is B. The octave is
// held to 0 through 9, the range MusicXML accepts, and an alteration of zero is left out because
// it is the default.
void writePitch(CVLXmlWriter& writer, int step, int alter, int octave)
{
    writer.StartElement("pitch", false, false);
    writer.TextElement("step", kStepLetters[((step % 7) + 7) % 7]);
    if (alter != 0)
        writer.IntElement("alter", alter);
    writer.IntElement("octave", std::clamp(octave, 0, 9));
    writer.EndElement();
}

} // namespace

// A code outside 1 to 9 writes nothing, which also keeps the null entry at index 0 from reaching
// the writer. Code 4 is a quarter and 5 an eighth, which is why GetBeamLinks subtracts 4 to count
// beams.
void CMusicXmlExporter::WriteNoteType(CVLXmlWriter& writer, const char* name, int code)
{
    static const char* const kTypes[10] = {nullptr,  "breve", "whole", "half", "quarter",
                                           "eighth", "16th",  "32nd",  "64th", "128th"};
    if (code >= 1 && code <= 9)
        writer.TextElement(name, kTypes[code]);
}

// MusicXML holds one time position per measure, and each voice is placed by moving it. The sign of
// the difference picks the element, since the duration itself has to be positive.
void CMusicXmlExporter::writeForwardBackup(CVLXmlWriter& writer, int difference)
{
    if (difference == 0)
        return;
    writer.StartElement(difference < 0 ? "backup" : "forward", false, false);
    writer.IntElement("duration", difference < 0 ? -difference : difference);
    writer.EndElement();
}

// Counts beam levels around one stem: a is shared with the previous stem and b with the next,
// while c and d repeat them, raised to the stem's own count where a hook hangs. For a dotted
// eighth followed by a sixteenth, the sixteenth has own = 2, a = 1, b = 0, c = 2 and d = 0.
void CMusicXmlExporter::GetBeamLinks(const CDurationChunk& element, int& a, int& b, int& c, int& d)
{
    a = b = c = d = 0;
    const CBeamChunkData* beam = element.GetBeam();
    if (!beam)
        return;
    // A missing neighbour counts as zero levels, so the stems at the ends of a group need no
    // special case. An eighth (code 5) has one level and a sixteenth (code 6) two.
    auto levels = [](const CDurationChunk* stem) {
        return stem ? std::max(stem->GetDurationCode() - 4, 0) : 0;
    };
    const CDurationChunk* previous = beam->GetPrevStem(&element);
    const CDurationChunk* next = beam->GetNextStem(&element);
    const int own = levels(&element);
    a = std::min(own, levels(previous));
    b = std::min(own, levels(next));
    c = a;
    d = b;
    // A hook is needed only when the stem has more levels than it shares with either side. If one
    // neighbour covers them, the beam to that side already draws them.
    if (own > a && own > b) {
        // Levels no neighbour shares hang as a hook: outward at the group's ends, else the stem's way.
        if (!next && previous)
            c = own;
        else if (!previous && next)
            d = own;
        else if (element.GetHalfBeamDirection() == 0)
            c = own;
        else
            d = own;
    }
}

void CMusicXmlExporter::WriteBeams(CVLXmlWriter& writer, const CDurationChunk& element)
{
    int a = 0, b = 0, c = 0, d = 0;
    GetBeamLinks(element, a, b, c, d);
    // Level i is present when one of the four counts exceeds it. Level 0 is the primary beam,
    // written as number 1.
    for (int i = 0; i < 6; ++i) {
        if (a <= i && b <= i && c <= i && d <= i)
            continue;
        // Shared levels are tested before hooks because c is at least a and d at least b; testing
        // c first would turn ordinary beam ends into hooks. The sixteenth with a = 1 and c = 2
        // gets "end" on beam 1 and "backward hook" on beam 2.
        const char* text = a > i && b > i ? "continue"
                           : a > i        ? "end"
                           : b > i        ? "begin"
                           : c > i        ? "backward hook"
                                          : "forward hook";
        writer.StartElement("beam", false, true);
        writer.AttributeInt("number", i + 1);
        writer.CloseStartTag();
        writer.WriteText(text);
        writer.EndElement();
    }
}

// Writes the voices of one column, each from the same start time, and leaves the cursor where the
// next column can pick it up. The staff cursor must mirror the notes, backups and forwards already
// written, so a change to what is written here needs the same change to staff.cursor or
// staff.voiceEnds.
void CMusicXmlExporter::writeVerticalEvent(CVLXmlWriter& writer, const CVerticalEventChunk* event,
                                           StaffCursor& staff, int s, int n, const CMusicXmlPartEntry& entry,
                                           bool measureRest, int length)
{
    const bool grace = event->GetGrace() != 0;
    // The column starts where the last of its own voices becomes free. If slot 0 ended at 4 and
    // slot 1 at 8, a column holding both starts at 8, while one holding slot 0 alone starts at 4.
    int start = 0;
    for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
        if (event->GetVoiceElement(v))
            start = std::max(start, staff.voiceEnds[std::size_t(v)]);
    // A negative s tells the chord and rest writers that the part has a single staff, so they
    // write no staff number.
    if (n == 1)
        s = -1;
    writeForwardBackup(writer, start - staff.cursor);
    staff.cursor = start;
    const int k = event->CountVoices(false);
    int j = 0;
    for (int v = 0; v < CVerticalEventChunk::kSlots; ++v) {
        const CDurationChunk* element = event->GetVoiceElement(v);
        if (!element) {
            // An absent voice is carried up to this start, so that it cannot enter later at a time
            // before this column. A grace column takes no time and leaves the ends alone.
            if (!grace)
                staff.voiceEnds[std::size_t(v)] = std::max(staff.voiceEnds[std::size_t(v)], start);
            continue;
        }
        const bool firstVoice = j == 0;
        const std::uint32_t tag = element->GetTag();
        if (tag == vl::makeTag("stem"))
            writeChord(writer, static_cast<const CStemChunk*>(element), s, n, firstVoice, entry);
        else if (tag == vl::makeTag("tstm"))
            writeTablatureChord(writer, static_cast<const CTabulatureStemChunk*>(element), s, firstVoice);
        else if (tag == vl::makeTag("rest"))
            writeRest(writer, static_cast<const CRestChunk*>(element), s, firstVoice,
                      measureRest ? length : 0);
        // Grace notes are written without a duration, so they must move neither the cursor nor the
        // voice ends.
        if (grace)
            continue;
        // A measure rest lasts the given measure length whatever its own note value says, and this
        // has to match the duration writeRest puts out.
        const int d = measureRest ? length : static_cast<int>(element->GetLengthInDivisions(m_divisions));
        staff.voiceEnds[std::size_t(v)] = start + d;
        // Each voice but the last is followed by a backup to the common start. The last leaves the
        // position at its end, so k has to equal the number of voices this loop meets. With
        // lengths 2 and 4 the output is a note of 2, a backup of 2, then a note of 4.
        if (++j == k)
            staff.cursor += d;
        else
            writeForwardBackup(writer, -d);
    }
    if (grace)
        return;
    // The cursor goes back to the earliest end among the voices present, because the next column
    // may begin there. In the 2 and 4 case it stands at start + 4 and is moved back by 2.
    int earliest = INT_MAX;
    for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
        if (event->GetVoiceElement(v))
            earliest = std::min(earliest, staff.voiceEnds[std::size_t(v)]);
    if (earliest < staff.cursor) {
        writeForwardBackup(writer, earliest - staff.cursor);
        staff.cursor = earliest;
    }
}

// Writes one note element per head. MusicXML prescribes the order of a note's children, so the
// sequence of calls in the loop, from grace and chord through pitch, body, stem, staff and beams
// to notations and lyrics, must be kept.
void CMusicXmlExporter::writeChord(CVLXmlWriter& writer, const CStemChunk* stem, int s, int n,
                                   bool firstVoice, const CMusicXmlPartEntry& entry)
{
    const CVerticalEventChunk* event = stem->GetVerticalEvent();
    const bool grace = event && event->GetGrace();
    const CMeasure* measure = stem->GetMeasure();
    const bool percussion = measure && measure->IsPercussion();
    const int shift = stem->GetOctaveShift();
    const int duration = static_cast<int>(stem->GetLengthInDivisions(m_divisions));
    bool firstHead = true;
    for (const CNoteChunk* head : stem->GetNotes()) {
        startNote(writer, stem->IsHidden() || head->IsHidden());
        // A grace note standing alone gets the slash, and one under a beam does not.
        if (grace)
            emptyWithAttribute(writer, "grace", "slash", stem->IsBeamed() ? "no" : "yes");
        // A chord marker makes the note share the start of the one before it, so the whole chord
        // advances time by a single duration.
        if (!firstHead)
            writer.StartElement("chord", true, false);
        const std::uint32_t position = head->GetPosition();
        int key = -1;
        if (percussion) {
            // Percussion heads have a display position and no pitch. The biased step is turned
            // into a count of diatonic steps from C of octave 0: on a five-line staff a step field
            // of 0x8000 gives 0 + 4 + 26 = 30, so step 30 % 7 = 2 (E) and octave 30 / 7 = 4. The
            // clamp to 69 keeps the octave within 0 to 9.
            static const int kAdjust[6] = {0, 0, -2, 0, 3, 4};
            const int lines = measure->GetVisibleStaffLineCount();
            const int adjust = lines >= 0 && lines < 6 ? kAdjust[lines] : 0;
            const int q =
                std::clamp(static_cast<int>(position & vl::kStepMask) - 0x8000 + adjust + 26, 0, 69);
            writer.StartElement("unpitched", false, false);
            writer.TextElement("display-step", kStepLetters[q % 7]);
            writer.IntElement("display-octave", q / 7);
            writer.EndElement();
            // The sounding key is kept apart from the display position, as it selects the
            // instrument further down.
            key = head->GetMidiPitch(true);
        } else if (const std::optional<CNoteChunk::Spelling> spelling = head->ComputeSpelling()) {
            // A tied head sounds the pitch of the head it continues; the step is its own.
            writePitch(writer, spelling->step, std::clamp(spelling->alter, -2, 2),
                       floorDiv(spelling->step, 7) + shift - 1);
        } else {
            // With no spelling to go by, the head is written as C in octave 4, so that the note
            // stays valid. In the spelled branch, with no octave shift, step 35 gives 5 - 1 = 4
            // and step 34 gives 4 - 1 = 3, so the octave changes between B and C.
            writePitch(writer, 0, 0, 4);
        }
        // A head can be drawn on the neighbouring staff. The offset applies only if that staff
        // exists, and with s at -1 neither test passes. It feeds both the staff number and the
        // voice number, so the two stay in step.
        int offset = 0;
        const int direction = vl::staffDirectionOf(position);
        if (direction < 0 && s > 0)
            offset = -1;
        else if (direction > 0 && s >= 0 && s < n - 1)
            offset = 1;
        CString instrument;
        // The instrument id has to match one declared for the part. A percussion part has one per
        // key, built as the part id, "-M" and the key, whereas a pitched part names an instrument
        // only when it uses more than one voice or staff.
        if (percussion) {
            if (key >= 0 && key < 128) {
                char id[96];
                std::snprintf(id, sizeof id, "%s-M%i", entry.id.c_str(), key);
                instrument = id;
            }
        } else if (entry.usedVoices.size() > 1 || entry.staves.size() > 1) {
            instrument = instrumentOf(entry, s, stem->GetVoiceSlot());
        }
        // Tie 0 comes in from an earlier head and so is a stop; tie 1 leaves this head and is a
        // start.
        writeNoteBody(writer, stem, head->GetTie(0) != nullptr, head->GetTie(1) != nullptr,
                      head->GetAccidental(), s + offset, grace, instrument, duration);
        // Breves and whole notes, codes 1 and 2, have no stem to give a direction to.
        writer.TextElement("stem",
                           stem->GetDurationCode() > 2 ? (stem->IsStemDown() ? "down" : "up") : "none");
        if (s >= 0)
            writer.IntElement("staff", s + offset + 1);
        WriteBeams(writer, *stem);
        // Passing firstHead as the spanner flag makes the first head carry the slurs, tuplets and
        // trills, which belong to the stem. Ties and glissandi belong to a head and are written
        // for each.
        writeNotations(writer, head, stem, firstHead);
        // Lyrics belong to the column, so within a chord only the first head writes them.
        if (firstVoice && firstHead && event)
            writeLyrics(writer, event);
        writer.EndElement();
        firstHead = false;
    }
}

// Follows the same element order as writeChord, but takes the pitch from the sounding key, as a
// tablature note has no spelling here. Accidental and instrument are passed empty.
void CMusicXmlExporter::writeTablatureChord(CVLXmlWriter& writer, const CTabulatureStemChunk* stem, int s,
                                            bool firstVoice)
{
    const CVerticalEventChunk* event = stem->GetVerticalEvent();
    const bool grace = event && event->GetGrace();
    const int duration = static_cast<int>(stem->GetLengthInDivisions(m_divisions));
    bool firstHead = true;
    for (const CTabulatureNoteChunk* note : stem->GetNotes()) {
        startNote(writer, stem->IsHidden());
        if (grace)
            emptyWithAttribute(writer, "grace", "slash", stem->IsBeamed() ? "no" : "yes");
        if (!firstHead)
            writer.StartElement("chord", true, false);
        // A six-line staff is a guitar's, whose tablature keeps the written pitch, an octave above the
        // sound; MusicXML wants the sound (as a treble-8 staff gives it).
        const CMeasure* measure = stem->GetMeasure();
        const int octave = measure && measure->GetVisibleStaffLineCount() == 6 ? 12 : 0;
        const int key = std::clamp(note->GetMidiPitch(true) - octave, 0, 127);
        // Turns a semitone into a step and a sharp. Adding 1 from F upward leaves a gap after E,
        // so that halving gives the step and the remainder the sharp: F sharp is 6, becomes 7, and
        // yields step 3 with alter 1; B is 11, becomes 12, and yields step 6 with alter 0. Key 60
        // comes out as C in octave 4.
        int r = key % 12;
        if (r >= 5)
            ++r;
        writePitch(writer, r / 2, r % 2, key / 12 - 1);
        writeNoteBody(writer, stem, note->GetTie(0) != nullptr, note->GetTie(1) != nullptr, 0, s, grace,
                      CString(), duration);
        writer.TextElement("stem", "none");
        if (s >= 0)
            writer.IntElement("staff", s + 1);
        WriteBeams(writer, *stem);
        writeNotations(writer, note, stem, true);
        if (firstVoice && firstHead && event)
            writeLyrics(writer, event);
        writer.EndElement();
        firstHead = false;
    }
}

// A positive measureLength marks a rest that fills the measure and replaces the rest's own length.
// Zero means an ordinary rest.
void CMusicXmlExporter::writeRest(CVLXmlWriter& writer, const CRestChunk* rest, int s, bool firstVoice,
                                  int measureLength)
{
    startNote(writer, rest->IsHidden());
    if (measureLength > 0)
        emptyWithAttribute(writer, "rest", "measure", "yes");
    else
        writer.StartElement("rest", true, false);
    const int duration =
        measureLength > 0 ? measureLength : static_cast<int>(rest->GetLengthInDivisions(m_divisions));
    writeNoteBody(writer, rest, false, false, 0, s, false, CString(), duration);
    if (s >= 0)
        writer.IntElement("staff", s + 1);
    // A rest has no head, so the null note rules out ties, articulations and slurs, and leaves
    // tuplets and a fermata.
    writeNotations(writer, nullptr, rest, true);
    if (firstVoice && rest->GetVerticalEvent())
        writeLyrics(writer, rest->GetVerticalEvent());
    writer.EndElement();
}

// Writes the part of a note that chords, tablature and rests share, in the order MusicXML demands:
// duration, ties, instrument, voice, type, dots, accidental, time modification. The caller must
// have written the pitch or rest before it.
void CMusicXmlExporter::writeNoteBody(CVLXmlWriter& writer, const CDurationChunk* element, bool tieStop,
                                      bool tieStart, std::uint8_t accidental, int staffIndex, bool grace,
                                      const CString& instrument, int duration)
{
    // The duration is raised to at least 1, since MusicXML requires a positive value and a very
    // short note can round down to zero divisions.
    if (!grace)
        writer.IntElement("duration", std::max(duration, 1));
    // These elements describe the sound of the tie; its drawn curve is the "tied" element written
    // by writeNotations.
    if (tieStop)
        emptyWithAttribute(writer, "tie", "type", "stop");
    if (tieStart)
        emptyWithAttribute(writer, "tie", "type", "start");
    if (!instrument.IsEmpty())
        emptyWithAttribute(writer, "instrument", "id", instrument.c_str());
    // Each staff gets its own block of four voice numbers, since they must be distinct across a
    // part. Slot 2 on staff index 1 becomes 2 + 4 + 1 = 7, and a staff index of -1 counts as the
    // first staff.
    writer.IntElement("voice", std::clamp(element->GetVoiceSlot(), 0, 3) + 4 * std::max(staffIndex, 0) + 1);
    WriteNoteType(writer, "type", element->GetDurationCode());
    for (int d = 0; d < element->GetDots(); ++d)
        writer.StartElement("dot", true, false);
    if (const char* text = accidental ? accidentalText(accidental) : nullptr) {
        writer.StartElement("accidental", false, true);
        writer.Attribute("parentheses", (accidental & vl::kParenthesized) ? "yes" : "no");
        writer.CloseStartTag();
        writer.WriteText(text);
        writer.EndElement();
    }
    // A plain note in a two-note tremolo comes out as 2 in the time of 1, and one inside a 3:2
    // triplet as 6 in the time of 2. The ratio is 64-bit, so it is checked against int before the
    // narrowing casts.
    std::int64_t actual = 1, normal = 1;
    const bool tuplet = element->GetTupletRatio(actual, normal);
    // A two-note tremolo's notes sound half their written value.
    if (element->IsInTwoNoteTremolo())
        actual *= 2;
    if (!grace && (tuplet || element->IsInTwoNoteTremolo()) && actual > 0 && normal > 0 &&
        actual <= INT_MAX && normal <= INT_MAX) {
        writer.StartElement("time-modification", false, false);
        writer.IntElement("actual-notes", static_cast<int>(actual));
        writer.IntElement("normal-notes", static_cast<int>(normal));
        writer.EndElement();
    }
}

// The number written is the verse index plus one. Skipped verses keep their place, so a text in
// the second verse is numbered 2 even when the first is empty here.
void CMusicXmlExporter::writeLyrics(CVLXmlWriter& writer, const CVerticalEventChunk* event)
{
    // The column after this one in its measure, where an extender line may go on; looked for once, by the
    // first lone extender.
    const CVerticalEventChunk* next = nullptr;
    bool nextFound = false;
    auto nextColumn = [&] {
        if (!nextFound)
            if (const CMeasure* measure = event->GetMeasure())
                next = static_cast<const CVerticalEventChunk*>(
                    measure->FindNextChunkByTag(event, vl::makeTag("vert")));
        // Set even when no column was found, so that a failed search is not repeated for the next
        // verse.
        nextFound = true;
        return next;
    };
    for (int k = 0; k < event->GetLyricCount(); ++k) {
        const CLyricEntry lyric = event->GetLyric(k);
        if (lyric.IsEmpty() || lyric.m_text.IsEmpty())
            continue;
        writer.StartElement("lyric", false, true);
        writer.AttributeInt("number", k + 1);
        writer.CloseStartTag();
        if (lyric.IsLoneExtender()) {
            // A note of a melisma: the extender line goes on to it, and stops at the run's last note.
            const bool goesOn = nextColumn() && next->GetLyric(k).IsLoneExtender();
            // The line goes on only if the same verse has a lone extender in the next column. That
            // search stays inside the measure, so at the last column the type is "stop".
            writer.StartElement("extend", true, true);
            writer.Attribute("type", goesOn ? "continue" : "stop");
            writer.CloseStartTag();
        } else {
            writeSyllable(writer, lyric, k);
        }
        writer.EndElement();
    }
}

// Whether a syllable starts, continues or ends a word depends on the one before it in the same
// verse, remembered in m_lyricContinues. Syllables must therefore arrive in musical order.
// Separators '-', '-' and then anything else give "begin", "middle" and "end".
void CMusicXmlExporter::writeSyllable(CVLXmlWriter& writer, const CLyricEntry& lyric, int verse)
{
    // An extended syllable ends its word.
    const bool continued = m_lyricContinues[verse];
    const bool wordEnds = lyric.m_separator != '-';
    // Updated after the old value was read, since this syllable's own hyphen concerns the next
    // one.
    m_lyricContinues[verse] = !wordEnds;
    writer.TextElement("syllabic",
                       !continued ? (wordEnds ? "single" : "begin") : (wordEnds ? "end" : "middle"));
    writeLyricText(writer, lyric.m_text.str());
    if (lyric.m_separator == '_') {
        writer.StartElement("extend", true, true);
        writer.Attribute("type", "start");
        writer.CloseStartTag();
    }
}

void CMusicXmlExporter::writeLyricText(CVLXmlWriter& writer, const std::string& text)
{
    // Syllables joined by the undertie are an elision between their texts.
    static const std::string kUndertie = "\u203F";
    // Each pass writes the text before an undertie and then an elision, and the remainder follows
    // after the loop. Two vowels joined by one undertie give text, elision, text; a syllable
    // without one gives a single text element.
    std::size_t from = 0;
    for (std::size_t at = text.find(kUndertie); at != std::string::npos; at = text.find(kUndertie, from)) {
        writer.TextElement("text", text.substr(from, at - from).c_str());
        writer.StartElement("elision", true, false);
        from = at + kUndertie.size();
    }
    writer.TextElement("text", text.substr(from).c_str());
}

// Gathers what there is to write, returns early if there is nothing, and then writes the groups.
// The note is null for a rest. The spanners flag guards what belongs to the whole stem or element,
// so that it is not repeated for further heads of a chord. Tie, slur, tuplet, glissando and
// wavy-line numbers live in members between calls, so notes must be written in order for a stop to
// find the number its start took.
void CMusicXmlExporter::writeNotations(CVLXmlWriter& writer, const CNoteBaseChunk* note,
                                       const CDurationChunk* element, bool spanners)
{
    // By tag: the casts were a fair share of every note's writing.
    const std::uint32_t noteTag = note ? note->GetTag() : 0;
    // The tag decides the static_cast, so tag and class must agree. As stem depends on head, it
    // stays null for tablature notes and rests, and with it the slurs, trills and articulation
    // marks.
    const auto* head = noteTag == vl::makeTag("note") ? static_cast<const CNoteChunk*>(note) : nullptr;
    const auto* tabNote =
        noteTag == vl::makeTag("tnot") ? static_cast<const CTabulatureNoteChunk*>(note) : nullptr;
    const auto* stem =
        head && element->GetTag() == vl::makeTag("stem") ? static_cast<const CStemChunk*>(element) : nullptr;
    const CArticulationSet* marks = stem ? &stem->GetArticulations() : nullptr;
    // Returns 0 where there is no articulation set, so the tests below need no null check of their
    // own.
    auto mark = [&](int index) { return marks ? marks->Get(index) : std::uint8_t(0); };
    // A chord's trills go with its first head only.
    const bool trills = spanners && stem && stem->GetTrillByIndex(0);
    // A two-note tremolo's strokes go with each stem's first head.
    const CLongTremoloChunkData* tremolo = spanners && stem ? stem->GetTremolo() : nullptr;
    const bool ornaments = trills || tremolo || mark(3) || mark(5) || mark(6) || mark(7);
    const bool technical = mark(CArticulationSet::kBowing) || tabNote;
    const bool breath = spanners && stem && exportBreathFollows(*stem);
    const bool articulations = mark(0) || mark(1) || mark(2) || mark(4) || breath;
    const CArpeggioChunk* arpeggio = nullptr;
    // An arpeggio may cover only some heads of the column, so each head is looked up in its notes.
    if (head && stem && stem->GetVerticalEvent())
        if (const CArpeggioChunk* spread = stem->GetVerticalEvent()->GetArpeggio()) {
            const std::vector<CNoteChunk*> notes = spread->CollectNotes();
            if (std::find(notes.begin(), notes.end(), head) != notes.end())
                arpeggio = spread;
        }
    const bool any = !element->GetTuplets().empty() || (stem && !stem->GetSlurs().empty()) ||
                     (note && (note->GetTie(0) || note->GetTie(1))) ||
                     (head && (head->GetGlissando(0) || head->GetGlissando(1))) ||
                     element->GetFermata() != 0 || arpeggio || ornaments || technical || articulations;
    // A new kind of marking has to be added to this condition as well as written below; otherwise
    // a note carrying nothing else would lose it here.
    if (!any)
        return;
    writer.StartElement("notations", false, false);
    // A broken curve names its line type where it starts.
    auto lineType = [&](const CArcChunkData& arc) {
        if (arc.GetLineStyle() != CArcChunkData::kSolid)
            writer.Attribute("line-type", arc.GetLineStyle() == CArcChunkData::kDashed ? "dashed" : "dotted");
    };
    auto numbered = [&](const char* name, const char* type, int number, const CArcChunkData* arc = nullptr) {
        writer.StartElement(name, true, true);
        writer.Attribute("type", type);
        writer.AttributeInt("number", number);
        if (arc)
            lineType(*arc);
        writer.CloseStartTag();
    };
    if (note) {
        // The incoming tie is handled first, so that it gives back its number before the outgoing
        // one asks for its own. A number of 0 means none could be had, and the element is dropped.
        for (int side = 0; side < 2; ++side) {
            const auto* tie = dynamic_cast<const CTieChunkData*>(note->GetTie(side));
            if (!tie)
                continue;
            const int number = side == 1 ? m_ties.Acquire(tie->GetId()) : m_ties.Release(tie->GetId());
            if (number == 0)
                continue;
            writer.StartElement("tied", true, true);
            writer.Attribute("type", side == 1 ? "start" : "stop");
            writer.AttributeInt("number", number);
            writer.Attribute("orientation", tie->IsBelow() ? "under" : "over");
            if (side == 1)
                lineType(*tie);
            writer.CloseStartTag();
        }
    }
    if (spanners && stem)
        for (const CSlurChunkData* slur : stem->GetSlurs()) {
            // The empty check also protects the front() and back() calls that follow.
            if (slur->CountPositions() < 2 || slur->GetStems().empty())
                continue;
            // A slur may start and stop on the same stem. If it then got no number for its start,
            // open keeps the stop from being written alone.
            bool open = true;
            if (slur->GetStems().front() == stem) {
                const int number = m_slurs.Acquire(slur->GetId());
                open = number != 0;
                if (open)
                    numbered("slur", "start", number, slur);
            }
            if (open && slur->GetStems().back() == stem)
                if (const int number = m_slurs.Release(slur->GetId()))
                    numbered("slur", "stop", number);
        }
    if (spanners)
        for (const CTupletChunkData* tuplet : element->GetTuplets()) {
            const std::vector<CDurationChunk*>& members = tuplet->GetElements();
            if (members.empty())
                continue;
            // Works as for slurs: a tuplet with a single member starts and stops on that element,
            // and a refused start suppresses its stop.
            bool open = true;
            if (members.front() == element) {
                const int number = m_tuplets.Acquire(tuplet->GetId());
                open = number != 0;
                if (open)
                    numbered("tuplet", "start", number);
            }
            if (open && members.back() == element)
                if (const int number = m_tuplets.Release(tuplet->GetId()))
                    numbered("tuplet", "stop", number);
        }
    // Glissandi join single heads, so they do not depend on the spanners flag.
    if (head)
        for (int side = 0; side < 2; ++side)
            if (const CLongChunkData* glissando = head->GetGlissando(side)) {
                const int number = side == 1 ? m_glissandi.Acquire(glissando->GetId())
                                             : m_glissandi.Release(glissando->GetId());
                if (number != 0)
                    numbered("glissando", side == 1 ? "start" : "stop", number);
            }
    if (ornaments) {
        writer.StartElement("ornaments", false, false);
        // A null placement leaves out the attribute, and then the start tag must not be closed by
        // hand. A code of zero or one without a name writes nothing.
        auto accidentalMark = [&](std::uint8_t code, const char* placement) {
            const char* text = code ? accidentalText(code) : nullptr;
            if (!text)
                return;
            writer.StartElement("accidental-mark", false, placement != nullptr);
            if (placement) {
                writer.Attribute("placement", placement);
                writer.CloseStartTag();
            }
            writer.WriteText(text);
            writer.EndElement();
        };
        for (int t = 0; trills && stem->GetTrillByIndex(t); ++t) {
            const CTrillChunkData* trill = stem->GetTrillByIndex(t);
            const std::vector<CStemChunk*>& covered = trill->GetStems();
            if (covered.front() == stem) {
                writer.StartElement("trill-mark", true, false);
                accidentalMark(static_cast<std::uint8_t>(trill->GetAccidental()), "above");
            }
            // A trill over a single stem is just the sign; the wavy line needs at least two stems
            // to run between.
            if (covered.size() < 2)
                continue;
            const bool first = covered.front() == stem, last = covered.back() == stem;
            // The first stem takes a number, the last gives it back, and those between only look
            // it up. Over three stems the same number thus appears as start, continue and stop.
            const int number = first  ? m_wavyLines.Acquire(trill->GetId())
                               : last ? m_wavyLines.Release(trill->GetId())
                                      : m_wavyLines.Find(trill->GetId());
            if (number != 0)
                numbered("wavy-line", first ? "start" : last ? "stop" : "continue", number);
        }
        // Mark 13 holds the accidental above and mark 14 the one below. A turn can show both, so
        // each needs a placement, while the inverted mordent uses only 13 and the mordent only 14.
        if (mark(3)) {
            emptyWithAttribute(writer, "turn", "placement", placementOf(mark(3)));
            accidentalMark(mark(13), "above");
            accidentalMark(mark(14), "below");
        }
        if (mark(6)) {
            emptyWithAttribute(writer, "inverted-mordent", "placement", placementOf(mark(6)));
            accidentalMark(mark(13), nullptr);
        }
        if (mark(5)) {
            emptyWithAttribute(writer, "mordent", "placement", placementOf(mark(5)));
            accidentalMark(mark(14), nullptr);
        }
        // A complete two-note tremolo takes precedence over the stem's own tremolo mark, so one
        // stem does not get both. Strokes are capped at 8, the most MusicXML allows.
        if (tremolo && tremolo->IsComplete()) {
            writer.StartElement("tremolo", false, true);
            writer.Attribute("type", tremolo->GetStem(0) == stem ? "start" : "stop");
            writer.CloseStartTag();
            writer.WriteTextInt(std::clamp<int>(tremolo->GetStrokes(), 1, 8));
            writer.EndElement();
        } else if (mark(7)) {
            writer.IntElement("tremolo", std::min<int>(mark(7), 8));
        }
        writer.EndElement();
    }
    if (technical) {
        writer.StartElement("technical", false, false);
        if (tabNote) {
            const CMeasure* measure = tabNote->GetStem() ? tabNote->GetStem()->GetMeasure() : nullptr;
            // MusicXML counts strings from the highest as 1, so the index is turned round by the
            // line count. On six lines, index 0 becomes string 6 and index 5 becomes string 1.
            const int string = measure ? measure->GetVisibleStaffLineCount() - tabNote->GetString() : 0;
            writer.IntElement("fret", std::max(tabNote->GetFret(), 0));
            // A string the staff has no line for is left out.
            if (string >= 1)
                writer.IntElement("string", string);
        } else {
            // Reached only through a bowing mark, where 254 means an up-bow and any other non-zero
            // value a down-bow.
            emptyWithAttribute(writer, mark(CArticulationSet::kBowing) == 254 ? "up-bow" : "down-bow",
                               "placement", "above");
        }
        writer.EndElement();
    }
    if (articulations) {
        writer.StartElement("articulations", false, false);
        // The indices here must stay the same set that the articulations flag tests, or a mark
        // would be missed or an empty group written.
        static const struct
        {
            int index;
            const char* name;
        } kMarks[] = {{1, "accent"}, {2, "strong-accent"}, {0, "staccato"}, {4, "tenuto"}};
        for (const auto& m : kMarks)
            if (mark(m.index))
                emptyWithAttribute(writer, m.name, "placement", placementOf(mark(m.index)));
        if (breath)
            writer.StartElement("breath-mark", true, false);
        writer.EndElement();
    }
    // The sign gives the side: a negative fermata is upright and a positive one inverted.
    if (element->GetFermata() != 0)
        emptyWithAttribute(writer, "fermata", "type", element->GetFermata() < 0 ? "upright" : "inverted");
    // The arrow of a chain is drawn, and so written, by its lowest arpeggio.
    const std::vector<CArpeggioChunk*> chain =
        arpeggio ? arpeggio->GetChain() : std::vector<CArpeggioChunk*>{};
    // The chain is empty when this head has no arpeggio. Each covered head gets its own arpeggiate
    // element, and a direction is named only when the arrow of the chain's last arpeggio is 1.
    if (!chain.empty() && chain.back()->GetArrow() == 1)
        emptyWithAttribute(writer, "arpeggiate", "direction", "down");
    else if (arpeggio)
        writer.StartElement("arpeggiate", true, false);
    writer.EndElement();
}
