// The measure writer of CMusicXmlExporter: measure frames, attributes, barlines, print and the walk over
// a staff's elements.
#include "interchange/musicxml/MusicXmlExporter.h"

#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/RestChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "interchange/xml/VLXmlWriter.h"
#include "midi/MidiInstrument.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

namespace {

// What the format needs to know of a clef. A line or an octaveChange of 0 means that WriteClef
// leaves the element out.
struct ClefRow
{
    const char* sign;
    int line;
    int octaveChange;
};

ClefRow clefRow(std::int32_t kind)
{
    switch (kind) {
    case CClefChunk::kBass:
        return {"F", 4, 0};
    case CClefChunk::kMezzoSoprano:
        return {"C", 2, 0};
    case CClefChunk::kAlto:
        return {"C", 3, 0};
    case CClefChunk::kTenor:
        return {"C", 4, 0};
    case CClefChunk::kTrebleOctaveUp:
        return {"G", 2, 1};
    case CClefChunk::kTrebleOctaveDown:
        return {"G", 2, -1};
    case CClefChunk::kBassOctaveUp:
        return {"F", 4, 1};
    case CClefChunk::kBassOctaveDown:
        return {"F", 4, -1};
    case CClefChunk::kPercussion:
        return {"percussion", 0, 0};
    case CClefChunk::kTablature:
        return {"TAB", 5, 0};
    default:
        return {"G", 2, 0};
    }
}

// Signed fifths of a key signature, 0 for none.
int fifthsOf(const CKeySignatureChunk* key)
{
    return key ? key->GetSignedCount() : 0;
}

// Only the signed counts are compared, so a missing key and a key with no accidentals are the
// same.
bool sameKey(const CKeySignatureChunk* a, const CKeySignatureChunk* b)
{
    return fifthsOf(a) == fifthsOf(b);
}

} // namespace

// Writes one clef, both for the opening attributes and for changes within a measure. A negative
// staffIndex leaves the number out, as a part with a single staff needs none. When present is
// false the sign is "none" and kind is not looked at.
void CMusicXmlExporter::WriteClef(CVLXmlWriter& writer, std::int32_t kind, bool present, int staffIndex,
                                  bool hidden)
{
    // The last argument announces attributes. Its condition must match the one before
    // CloseStartTag below, or the start tag would be left open or closed twice.
    writer.StartElement("clef", false, staffIndex >= 0 || hidden);
    if (staffIndex >= 0)
        writer.AttributeInt("number", staffIndex + 1);
    if (hidden)
        writer.Attribute("print-object", "no");
    if (staffIndex >= 0 || hidden)
        writer.CloseStartTag();
    if (!present) {
        writer.TextElement("sign", "none");
    } else {
        const ClefRow row = clefRow(kind);
        writer.TextElement("sign", row.sign);
        if (row.line > 0)
            writer.IntElement("line", row.line);
        if (row.octaveChange != 0)
            writer.IntElement("clef-octave-change", row.octaveChange);
    }
    writer.EndElement();
}

// Lists the endings whose bits are set, bit 0 being ending 1: a mask of 5 gives "1, 3", and a mask
// of 0 gives an empty text.
CString CMusicXmlExporter::FormatEndingNumbers(std::uint32_t mask)
{
    std::string text;
    for (int i = 0; i < 32; ++i)
        if (mask & (std::uint32_t(1) << i)) {
            if (!text.empty())
                text += ", ";
            text += std::to_string(i + 1);
        }
    return CString(text);
}

// The length of a measure in divisions, the unit of the cursors and of all forward and backup
// steps. With 8 divisions to the quarter, 4/4 gives 8 * 4 * 4 / 4 = 32 and 6/8 gives 24. Without a
// system the length is 0.
int CMusicXmlExporter::measureLength(const CSystem* system) const
{
    const CTimeSignatureChunk* time = system ? system->GetTimeSignature() : nullptr;
    if (!time) {
        // Without a time signature a measure is as long as its longest staff.
        std::int64_t used = 0;
        for (int s = 0; system && s < system->GetMeasureCount(); ++s)
            if (const CMeasure* measure = system->GetMeasureAt(s))
                used = std::max<std::int64_t>(used, measure->GetUsedLength());
        // Converts from model time, where a whole note is CMeasure::kWholeNote, to divisions, four
        // quarters to the whole. The multiplication comes first and in 64 bits, so short values
        // are not rounded away.
        return static_cast<int>(used * m_divisions * 4 / CMeasure::kWholeNote);
    }
    const std::int64_t beats = time->GetNumerator();
    // A denominator of 0 marks a time signature shown as a symbol, whose beat unit equals its
    // number of beats: 4 stands for 4/4 and 2 for 2/2. Should both be 0, the unit is 0 and the
    // test below avoids the division.
    const std::int64_t unit = time->GetDenominator() == 0 ? beats : time->GetDenominator();
    return unit > 0 ? static_cast<int>(std::int64_t(m_divisions) * beats * 4 / unit) : 0;
}

// Writes the measures that one system of the score stands for. Within a measure the order is
// print, attributes, left barline, the staves one after another, repeat stops and right barline.
// The part must have at least one staff, since its first staff leads to the system that all of
// them share.
void CMusicXmlExporter::writeMeasure(CVLXmlWriter& writer, CMusicXmlPartEntry& entry, int m)
{
    const CMeasure* firstMeasure = entry.staves.front()->GetMeasureAt(m);
    const CSystem* system = firstMeasure ? firstMeasure->GetSystem() : nullptr;
    if (!system)
        return;
    // A multi-measure rest is one system in the score but needs as many measures in the file. A
    // count of 4 starting at bar 9 writes measures 9 to 12, and a count of 0 still writes one.
    const int n = static_cast<int>(std::max<std::uint32_t>(1, system->GetMultiRestCount()));
    if (m > 0)
        writer.WriteSeparatorComment();
    const CBarlineChunk* start = system->GetStartBarline();
    const int firstNumber = start ? start->GetBarNumber() : m + 1;
    const int length = measureLength(system);
    for (int i = 0; i < n; ++i) {
        writer.StartElement("measure", false, true);
        writer.AttributeInt("number", firstNumber + i);
        // A first measure numbered 0 is a pickup: shorter than its time signature, and not counted.
        if (m == 0 && i == 0 && firstNumber == 0)
            writer.Attribute("implicit", "yes");
        if (i == 0)
            writer.AttributeInt("width", static_cast<int>(system->GetJustifiedWidth() / kMusicXmlUnitsPerTenth));
        writer.CloseStartTag();
        // Layout, attributes and the left barline belong to the system's beginning, so only the
        // first of several measures gets them. The right barline waits for the last one in the
        // same way.
        if (i == 0) {
            const auto line = m_lineStarts.find(system);
            if (line != m_lineStarts.end()) {
                writePrint(writer, line->second, entry);
            } else {
                writer.StartElement("print", true, true);
                writer.Attribute("new-system", "no");
                writer.CloseStartTag();
            }
            if (m == 0)
                writeFirstAttributes(writer, entry);
            // In the first measure this comes after the full attributes. Its key and time tests
            // ask for m > 0, so neither is written twice there.
            writeAttributeChanges(writer, entry, m);
            writeBarline(writer, start, true);
        }
        const int staves = static_cast<int>(entry.staves.size());
        int previous = 0;
        for (int s = 0; s < staves; ++s) {
            // Every staff starts at the measure's beginning, so the time the staff before it used
            // is taken back first. For the first staff that is 0.
            writeForwardBackup(writer, -previous);
            // A fresh cursor for every staff; a position kept from the staff above would shift all
            // that follows.
            StaffCursor staff;
            writeStaffContent(writer, entry, s, m, staff, length);
            previous = staff.cursor;
        }
        // The last staff may stop short of the measure's end or run past it. The difference brings
        // the position to the full length, so the right barline stands at the end: a staff that
        // stops at 24 of 32 is followed by a step of 8.
        if (previous != length)
            writeForwardBackup(writer, length - previous);
        writeMeasureRepeatStops(writer, entry, m);
        if (i == n - 1)
            writeBarline(writer, system->GetEndBarline(), false);
        writer.EndElement();
    }
}

// Writes the complete attributes at the beginning of a part. The format fixes their order:
// divisions, key, time, staves, clef, staff details, transposition, measure style. Each therefore
// has a loop of its own over the staves instead of one loop that writes everything for a staff.
void CMusicXmlExporter::writeFirstAttributes(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry)
{
    const int staves = static_cast<int>(entry.staves.size());
    writer.StartElement("attributes", false, false);
    writer.IntElement("divisions", m_divisions);
    writeKeys(writer, entry, 0, false);
    writeTimes(writer, entry, 0);
    if (staves > 1)
        writer.IntElement("staves", staves);
    for (int s = 0; s < staves; ++s) {
        const CMeasure* measure = entry.staves[std::size_t(s)]->GetMeasureAt(0);
        // The clef at position 0 is taken here, and writeStaffContent skips it later for the same
        // reason. A staff without one is written with the sign "none".
        const CClefChunk* clef = measure ? measure->GetClefAt(0) : nullptr;
        WriteClef(writer, clef ? clef->GetKind() : 0, clef != nullptr, staves > 1 ? s : -1,
                  clef && clef->IsHidden());
    }
    for (int s = 0; s < staves; ++s)
        if (const CMeasure* measure = entry.staves[std::size_t(s)]->GetMeasureAt(0))
            writeStaffDetails(writer, measure, s);
    for (int s = 0; s < staves; ++s)
        writeTranspose(writer, entry.staves[std::size_t(s)]);
    for (int s = 0; s < staves; ++s)
        writeMeasureStyle(writer, entry.staves[std::size_t(s)]->GetMeasureAt(0), s, true);
    writer.EndElement();
}

void CMusicXmlExporter::writeAttributeChanges(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m)
{
    const CMeasure* first = entry.staves.front()->GetMeasureAt(m);
    const CSystem* system = first ? first->GetSystem() : nullptr;
    const CTimeSignatureChunk* time = system ? system->GetTimeSignature() : nullptr;
    // Systems share the time signature that governs them, so having one is not a change. Only the
    // system where it begins writes it.
    const bool timeChanged = m > 0 && time && time->IsFirstSystem(system);
    auto lookChanged = [](const CMeasure* measure) {
        // Compares size and visibility with the measure before. A missing measure, or one with
        // nothing before it, counts as unchanged, so the loop further down can pass null.
        const CMeasure* before = measure ? measure->GetPrevMeasure() : nullptr;
        return before &&
               (before->GetParam(2) != measure->GetParam(2) || before->IsShown() != measure->IsShown());
    };
    bool keyChanged = false, anyLook = false;
    for (const CStaff* staff : entry.staves) {
        const CMeasure* measure = staff->GetMeasureAt(m);
        if (!measure)
            continue;
        const CKeySignatureChunk* key = measure->GetKeySignature();
        // As with time signatures, a measure may refer to a key that began earlier; only the
        // measure that owns the key marks a change. One such staff is enough to call writeKeys,
        // which then sorts out the staves that keep their key.
        if (m > 0 && key && key->IsOwnedBy(measure))
            keyChanged = true;
        anyLook = anyLook || lookChanged(measure);
    }
    const int staves = static_cast<int>(entry.staves.size());
    writer.StartElement("attributes", false, false);
    if (keyChanged)
        writeKeys(writer, entry, m, true);
    if (timeChanged)
        writeTimes(writer, entry, m);
    // Staff details are written only for the staves whose own look changed, not for the whole
    // part.
    if (anyLook)
        for (int s = 0; s < staves; ++s)
            if (const CMeasure* measure = entry.staves[std::size_t(s)]->GetMeasureAt(m); lookChanged(measure))
                writeStaffDetails(writer, measure, s);
    for (int s = 0; s < staves; ++s)
        writeMeasureStyle(writer, entry.staves[std::size_t(s)]->GetMeasureAt(m), s, true);
    writer.EndElement();
}

// Writes the keys of all staves at measure m. When they agree, one element without a number serves
// the whole part; otherwise each staff gets its own numbered element. With changesOnly, missing
// and unchanged keys are left out; without it, a staff with no key is written with 0 fifths.
void CMusicXmlExporter::writeKeys(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m,
                                  bool changesOnly)
{
    std::vector<const CKeySignatureChunk*> keys;
    for (const CStaff* staff : entry.staves) {
        const CMeasure* measure = staff->GetMeasureAt(m);
        keys.push_back(measure ? measure->GetKeySignature() : nullptr);
    }
    const bool allSame = std::all_of(keys.begin(), keys.end(),
                                     [&](const CKeySignatureChunk* k) { return sameKey(k, keys.front()); });
    auto write = [&](const CKeySignatureChunk* key, int staffIndex) {
        const CKeySignatureChunk* previous = key ? key->GetPrevious() : nullptr;
        // A key equal to the one before it changes nothing.
        if (changesOnly && (!key || (previous && sameKey(previous, key))))
            return;
        writer.StartElement("key", false, staffIndex >= 0);
        if (staffIndex >= 0) {
            writer.AttributeInt("number", staffIndex + 1);
            writer.CloseStartTag();
        }
        if (key && previous) {
            // The accidentals of the old key that the new one no longer has. From 3 sharps to 1
            // sharp that is 3 - 1 = 2; from 3 sharps to 2 flats the kinds differ and all 3 go.
            // From 1 sharp to 3 the result is negative and nothing is cancelled. Cancelled flats
            // are written as a negative number.
            int cancel = previous->GetCount();
            if (previous->GetKind() == key->GetKind())
                cancel -= key->GetCount();
            if (cancel > 0)
                writer.IntElement("cancel",
                                  previous->GetKind() == CKeySignatureChunk::kFlats ? -cancel : cancel);
        }
        writer.IntElement("fifths", fifthsOf(key));
        writer.EndElement();
    };
    if (allSame) {
        write(keys.front(), -1);
        return;
    }
    for (std::size_t s = 0; s < keys.size(); ++s)
        write(keys[s], static_cast<int>(s));
}

void CMusicXmlExporter::writeTimes(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m)
{
    const CMeasure* measure = entry.staves.front()->GetMeasureAt(m);
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    const CTimeSignatureChunk* time = system ? system->GetTimeSignature() : nullptr;
    // A score without a time signature has none in the file either: its measures are as long as they hold.
    if (!time)
        return;
    // The staves of a system share its time signature: one time element serves them all.
    writer.StartElement("time", false, time->GetDenominator() == 0);
    const int beats = static_cast<int>(time->GetNumerator());
    const int unit = time->GetDenominator() == 0 ? beats : static_cast<int>(time->GetDenominator());
    if (time->GetDenominator() == 0) {
        // The symbol only changes the look. The numbers are still written after it, 2 and 2 for
        // "cut" and the beats twice for "common", so a reader can compute the measure's length.
        writer.Attribute("symbol", beats == 2 ? "cut" : "common");
        writer.CloseStartTag();
    }
    writer.IntElement("beats", beats);
    writer.IntElement("beat-type", unit);
    writer.EndElement();
}

// Writes how one staff looks: whether it is shown, its lines, its tuning and its size. It serves
// both the opening attributes and later changes of look, and the staff number is written even for
// a part with one staff.
void CMusicXmlExporter::writeStaffDetails(CVLXmlWriter& writer, const CMeasure* measure, int staffIndex)
{
    writer.StartElement("staff-details", false, true);
    writer.AttributeInt("number", staffIndex + 1);
    writer.Attribute("print-object", measure->IsShown() ? "yes" : "no");
    writer.CloseStartTag();
    const int lines = measure->GetVisibleStaffLineCount();
    // Other staves are left to the format's usual five lines.
    if (measure->IsTablature() || measure->IsPercussion())
        writer.IntElement("staff-lines", lines);
    if (measure->IsTablature()) {
        static const char* const kSteps[6] = {"E", "A", "D", "G", "B", "E"};
        static const int kOctaves[6] = {2, 2, 3, 3, 3, 4};
        // Lines past the sixth have no string of the table: they get no tuning.
        for (int l = 1; l <= std::min(lines, 6); ++l) {
            writer.StartElement("staff-tuning", false, true);
            writer.AttributeInt("line", l);
            writer.CloseStartTag();
            writer.TextElement("tuning-step", kSteps[l - 1]);
            // The sounding open strings, as the notes give them.
            writer.IntElement("tuning-octave", kOctaves[l - 1]);
            writer.EndElement();
        }
    }
    // The size is a percentage, multiplied before the integer division: a GetParam(2) of 540 gives
    // 5400 / 54 = 100. A negative value is written as 0, and a hidden staff gets no size.
    if (measure->IsShown())
        writer.IntElement("staff-size", std::max(0, measure->GetParam(2) * 10 / 54));
    writer.EndElement();
}

// Takes the transposition from the instrument in the staff's first voice slot, in semitones.
// Without an instrument or with a shift of 0 nothing is written, which the format reads as
// sounding as written.
void CMusicXmlExporter::writeTranspose(CVLXmlWriter& writer, const CStaff* staff)
{
    const CMidiInstrument* instrument = staff ? staff->GetVoiceSlot(0) : nullptr;
    const int semitones = instrument ? instrument->GetTransposition() : 0;
    if (semitones == 0)
        return;
    writer.StartElement("transpose", false, false);
    writer.IntElement("chromatic", semitones);
    writer.EndElement();
}

// Writes a measure-style element when the measure begins or ends something of that sort, and
// returns whether it did. It is called with opening set for the attributes at a measure's
// beginning, and without it for those at the end. A missing measure writes nothing.
bool CMusicXmlExporter::writeMeasureStyle(CVLXmlWriter& writer, const CMeasure* measure, int staffIndex,
                                          bool opening)
{
    if (!measure)
        return false;
    const std::uint32_t rests = measure->GetSystem() ? measure->GetSystem()->GetMultiRestCount() : 0;
    if (!(opening && rests > 0) && !measure->IsRepeatLast())
        return false;
    writer.StartElement("measure-style", false, true);
    writer.AttributeInt("number", staffIndex + 1);
    writer.CloseStartTag();
    // A multi-measure rest is named once, with its count, and has no end mark. It comes before a
    // repeat at the opening; on closing, only the repeat's "stop" can be written.
    if (opening && rests > 0) {
        writer.IntElement("multiple-rest", static_cast<int>(rests));
    } else {
        writer.StartElement("measure-repeat", true, true);
        writer.Attribute("type", opening ? "start" : "stop");
        writer.CloseStartTag();
    }
    writer.EndElement();
    return true;
}

// Closes measure repeats after the music of the measure. The staves are tested first, by the
// condition writeMeasureStyle uses when closing, so that no empty attributes element is written.
void CMusicXmlExporter::writeMeasureRepeatStops(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m)
{
    const bool any = std::any_of(entry.staves.begin(), entry.staves.end(), [&](const CStaff* staff) {
        const CMeasure* measure = staff->GetMeasureAt(m);
        return measure && measure->IsRepeatLast();
    });
    if (!any)
        return;
    writer.StartElement("attributes", false, false);
    for (std::size_t s = 0; s < entry.staves.size(); ++s)
        writeMeasureStyle(writer, entry.staves[s]->GetMeasureAt(m), static_cast<int>(s), false);
    writer.EndElement();
}

// Walks the elements of one staff in their stored order. Only writeVerticalEvent is handed the
// cursor to change; everything else is written at the time reached so far. A staff without this
// measure leaves the cursor at 0, and the caller then has nothing to take back.
void CMusicXmlExporter::writeStaffContent(CVLXmlWriter& writer, CMusicXmlPartEntry& entry, int s, int m,
                                          StaffCursor& staff, int length)
{
    const CMeasure* measure = entry.staves[std::size_t(s)]->GetMeasureAt(m);
    if (!measure)
        return;
    const int n = static_cast<int>(entry.staves.size());
    const std::vector<CVerticalEventChunk*> events = measure->GetVerticalEvents();
    const auto chords = mapChordSymbols(measure);
    // A measure holding nothing but one undotted whole rest is the measure's rest: it lasts the measure.
    bool measureRest = false;
    // Such a rest fills the measure whatever its time: in 3/4 it lasts three quarters, not the
    // four of a whole note. Dots, a tuplet or a second voice make it an ordinary rest with its own
    // duration.
    if (events.size() == 1 && events.front()->CountVoices(false) == 1) {
        const CDurationChunk* element = events.front()->GetNextVoiceChunk(nullptr);
        measureRest = element && element->GetTag() == vl::makeTag("rest") &&
                      element->GetDurationCode() == 2 && element->GetDots() == 0 &&
                      element->GetTuplets().empty();
    }
    for (const CMeasureChunk* element : measure->GetChunks()) {
        const std::uint32_t tag = element->GetTag();
        if (tag == vl::makeTag("clef")) {
            // This clef is already in the opening attributes. A clef further on in the first
            // measure, or at the start of a later one, still has to be written.
            if (m == 0 && element->GetPosition() == 0)
                continue;
            writer.StartElement("attributes", false, false);
            WriteClef(writer, static_cast<const CClefChunk*>(element)->GetKind(), true, n > 1 ? s : -1,
                      element->IsHidden());
            writer.EndElement();
        } else if (tag == vl::makeTag("vert")) {
            const auto* event = static_cast<const CVerticalEventChunk*>(element);
            // A harmony applies to the note that follows it, so the symbols go out before their
            // event, while the cursor still stands at the event's beginning.
            if (const auto found = chords.find(event); found != chords.end())
                for (const CGuitarChordChunk* symbol : found->second)
                    writeHarmony(writer, symbol, s, staff.cursor, length);
            writeVerticalEvent(writer, event, staff, s, n, entry, measureRest, length);
        } else {
            writeStaffElement(writer, element, s, staff.cursor, length);
        }
    }
}

// Writes one side of a barline. The same kind can mean different things at the two sides: kind 6
// is a forward repeat at the left and a backward repeat at the right, and kind 7 is a forward
// repeat at the left but a plain double bar at the right.
void CMusicXmlExporter::writeBarline(CVLXmlWriter& writer, const CBarlineChunk* barline, bool left)
{
    if (!barline)
        return;
    const std::int32_t kind = barline->GetKind();
    // Jumps at the right come before the barline, as they belong to the measure that ends there.
    // Coda and segno signs are written after the left barline, at the beginning of the measure
    // they mark.
    if (!left)
        writeBarlineJumps(writer, barline);
    // These are the endings that begin at this barline. The ones that close here are a separate
    // mask, as a barline can close one ending and begin the next. The left side uses the first
    // mask, the right side the second.
    const std::uint32_t startMask = barline->GetEndingMask();
    std::uint32_t closedMask = 0;
    if (barline->IsEndingEnd()) {
        CBarlineChunk* found = nullptr;
        closedMask = barline->GetClosedEndingMask(&found);
    }
    const char* style = nullptr;
    bool repeat = false;
    if (left) {
        if (kind == 4 || kind == 6 || kind == 7 || kind == 8) {
            style = "heavy-light";
            repeat = true;
        }
    } else {
        switch (kind) {
        case 2:
        case 7:
            style = "light-light";
            break;
        case 3:
        case 8:
            style = "light-heavy";
            break;
        case 5:
        case 6:
            style = "light-heavy";
            repeat = true;
            break;
        default:
            break;
        }
    }
    const bool endingHere = left ? startMask != 0 : closedMask != 0;
    // An ordinary barline writes nothing: the format assumes one where no barline element stands.
    if (style || repeat || endingHere) {
        writer.StartElement("barline", false, true);
        writer.Attribute("location", left ? "left" : "right");
        writer.CloseStartTag();
        if (style)
            writer.TextElement("bar-style", style);
        if (endingHere) {
            writer.StartElement("ending", false, true);
            writer.Attribute("number", FormatEndingNumbers(left ? startMask : closedMask).c_str());
            writer.Attribute("type", left ? "start" : "stop");
            writer.CloseStartTag();
            writer.EndElement();
        }
        if (repeat) {
            writer.StartElement("repeat", true, true);
            writer.Attribute("direction", left ? "forward" : "backward");
            writer.CloseStartTag();
        }
        writer.EndElement();
    }
    if (left) {
        if (barline->HasJump(CJumpChunk::kCoda))
            writeJump(writer, CJumpChunk::kCoda);
        if (barline->HasJump(CJumpChunk::kSegno))
            writeJump(writer, CJumpChunk::kSegno);
    }
}

void CMusicXmlExporter::writeBarlineJumps(CVLXmlWriter& writer, const CBarlineChunk* barline)
{
    static const int kKinds[] = {1, 2, 3, 4, 5, 7, 9, 11, 12};
    // A barline may carry several jumps, and each becomes a direction of its own, in the order of
    // the table.
    for (int kind : kKinds)
        if (barline->HasJump(kind))
            writeJump(writer, kind);
}

void CMusicXmlExporter::writeJump(CVLXmlWriter& writer, int kind)
{
    // Indexed by jump kind. The empty slots have no words, and the test below turns them away
    // unless the kind is the segno or the coda, which are written as signs.
    static const char* const kWords[13] = {
        nullptr,        "D.C. al Coda", "D.S. al Coda", "D.C. al Fine", "D.C. al Segno", "Fine", nullptr,
        "D.S. al Fine", nullptr,        "To Coda",      nullptr,        "D.C.",          "D.S."};
    if (kind < 1 || kind > 12 || (kind != CJumpChunk::kSegno && kind != CJumpChunk::kCoda && !kWords[kind]))
        return;
    writer.StartElement("direction", false, true);
    writer.Attribute("placement", "above");
    writer.CloseStartTag();
    writer.StartElement("direction-type", false, false);
    if (kind == CJumpChunk::kSegno || kind == CJumpChunk::kCoda)
        writer.StartElement(kind == CJumpChunk::kSegno ? "segno" : "coda", true, false);
    else
        writer.TextElement("words", kWords[kind]);
    writer.EndElement();
    writer.EndElement();
}

// Writes the layout where a new line of the score begins: page layout first, then the system's
// margins and distance, then the distances between staves, in the order the format requires.
// writeMeasure calls it only for systems that start a line.
void CMusicXmlExporter::writePrint(CVLXmlWriter& writer, const CLayoutLine* line,
                                   const CMusicXmlPartEntry& entry)
{
    const bool firstOfPart = line->IsFirstLineOfPart();
    const bool firstOnPage = line->IsFirstOnPage();
    // The first line of a part breaks from nothing, so it gets a print element without attributes.
    // The last argument must agree with the block below, which closes the start tag only when
    // there are attributes.
    writer.StartElement("print", false, !firstOfPart);
    if (!firstOfPart) {
        writer.Attribute("new-system", "yes");
        if (firstOnPage)
            writer.Attribute("new-page", "yes");
        writer.CloseStartTag();
    }
    const CLayoutPage* page = line->GetPage();
    if (firstOnPage && page)
        writePageLayoutOfPage(writer, *page);
    writer.StartElement("system-layout", false, false);
    writer.StartElement("system-margins", false, false);
    writer.IntElement("left-margin", static_cast<int>(line->GetLeftIndent() / kMusicXmlUnitsPerTenth));
    writer.IntElement("right-margin", static_cast<int>(line->GetRightIndent() / kMusicXmlUnitsPerTenth));
    writer.EndElement();
    // The first line on a page is measured from the page's top margin, even though another line
    // comes before it on the previous page. Lengths are cut to whole tenths here and below.
    const CLayoutLine* previous = firstOnPage ? nullptr : line->GetPreviousLine();
    if (page && !previous) {
        writer.IntElement("top-system-distance",
                          static_cast<int>((page->GetLineTop(line) - page->m_top) / kMusicXmlUnitsPerTenth));
    } else if (page && previous) {
        const LONG gap = page->GetLineTop(line) - page->GetLineTop(previous);
        writer.IntElement("system-distance", static_cast<int>(gap / kMusicXmlUnitsPerTenth));
    }
    writer.EndElement();
    // Each staff's distance from the row above it in the line; the line's first row has none.
    for (std::size_t i = 0; i < entry.staves.size(); ++i) {
        // Starts anew for every staff, since each search walks the rows of the line from the
        // first. The row above may belong to another part, and its space counts all the same. A
        // staff with no row in this line writes nothing.
        const CLineStaff* above = nullptr;
        for (int r = 0; const CLineStaff* row = line->GetRegularStaffRow(r); ++r) {
            if (row->GetStaff() == entry.staves[i]) {
                if (above) {
                    writer.StartElement("staff-layout", false, true);
                    writer.AttributeInt("number", static_cast<int>(i) + 1);
                    writer.CloseStartTag();
                    // The gap is shared between two rows: what this one keeps above itself and
                    // what the one over it keeps below.
                    writer.IntElement(
                        "staff-distance",
                        static_cast<int>((row->GetSpaceAbove() + above->GetSpaceBelow()) / kMusicXmlUnitsPerTenth));
                    writer.EndElement();
                }
                break;
            }
            above = row;
        }
    }
    writer.EndElement();
}
