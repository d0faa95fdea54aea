/*
 * Feeds short MusicXML texts to the importer and checks the score built from them, or the message
 * with which a text is refused. The usual path wraps measures in a one-part file, imports it,
 * asserts success before anything else is read, and then walks the grid, where one system holds
 * one measure and a measure is picked by staff and system, both from 0. Contents are compared as
 * text: a time in 128th notes (or, after t, in ticks of 1344 to the 128th), then voices from 0
 * with s for a stem or r for a rest, a duration code and the pitches. The static readers are
 * called directly, and the last case drives the importer itself so that it can cancel it.
 */
#include "tests/interchange/musicxml/MusicXmlFixture.h"

#include "elements/DynamicsChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/SlurChunkData.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TupletChunkData.h"
#include "host/ProgressSink.h"
#include "interchange/xml/VLXmlDocument.h"
#include "midi/MidiInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace vl::test;

namespace {

// Builds one pitched note of voice 1 without a staff number. The duration counts in the divisions
// of the surrounding measure, so it must agree with the type the caller names. The extra text goes
// in after the type, which suits dots, beams, ties, notations and lyrics.
std::string note(const char* step, int octave, int duration, const char* type, const std::string& extra = "")
{
    // The first piece has to be a std::string: two character pointers can't be added, and the rest
    // of the chain appends to the string this makes.
    return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" +
           type + "</type>" + extra + "</note>";
}

// With one division to the quarter, durations read as plain beats: 1 is a quarter, 4 fills the
// measure. The case that writes other divisions in its notes must bring its own attributes.
const char* kAttributes44 = "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
                            "<time><beats>4</beats><beat-type>4</beat-type></time>"
                            "<clef><sign>G</sign><line>2</line></clef></attributes>";

// Picks the spanners of one kind out of the staff's mixed list by dynamic cast, keeping the list's
// order. The result holds the staff's own pointers, not copies, so the imported score must outlive
// it. An empty result means that no such spanner was made, which is why callers assert the size
// before they index.
template <class T> std::vector<T*> spannersOf(const CStaff* staff)
{
    std::vector<T*> found;
    for (CLongChunkData* data : staff->GetSpanners())
        if (auto* t = dynamic_cast<T*>(data))
            found.push_back(t);
    return found;
}

} // namespace

// Follows a plain two-measure file from text to grid. The second measure names neither time nor
// clef, so what it shows about the time signature comes from the first.
TEST(MusicXmlImport, NotesRestsAndMeasuresTakeTheirPositionsAndPitches)
{
    const ImportedScore s =
        importText(onePart(std::string("<measure number=\"1\">") + kAttributes44 +
                           note("C", 4, 1, "quarter") + note("E", 4, 1, "quarter") +
                           "<note><rest/><duration>1</duration><voice>1</voice><type>quarter</type></note>" +
                           note("G", 4, 1, "quarter") +
                           "</measure><measure number=\"2\"><note><rest "
                           "measure=\"yes\"/><duration>4</duration><voice>1</voice></note>"
                           "</measure>"));
    // Must stop the test rather than note a failure, because the lines below reach into the score.
    // The importer's message is printed as the reason.
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.score->GetPartCount(), 1);
    // Two measures give two systems, one for each measure.
    EXPECT_EQ(s.grid().GetSystemCount(), 2);
    EXPECT_EQ(s.grid().GetStaffCount(), 1);
    EXPECT_EQ(s.grid().GetStaff(0)->GetName().str(), "Music");
    // Quarters lie 32 apart, since a quarter is 32 128ths: C4 (60) at 0, E4 (64) at 32, the rest
    // at 64, G4 (67) at 96. Code 4 is a quarter; the whole rest of the next measure has code 2.
    EXPECT_EQ(describeMeasure(s.measure(0, 0)), "0: v0 s4 60;32: v0 s4 64;64: v0 r4;96: v0 s4 67;");
    // A whole-measure rest without a type: its duration makes it a whole rest.
    EXPECT_EQ(describeMeasure(s.measure(0, 1)), "0: v0 r2;");
    const CTimeSignatureChunk* time = s.grid().GetSystem(0)->GetTimeSignature();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 4u);
    EXPECT_EQ(time->GetDenominator(), 4u);
    // Compares pointers, not values: a measure without a time element refers to the very same
    // signature object as the measure before it.
    EXPECT_EQ(s.grid().GetSystem(1)->GetTimeSignature(), time);
    ASSERT_NE(s.measure(0, 0)->GetClefAt(0), nullptr);
    EXPECT_EQ(s.measure(0, 0)->GetClefAt(0)->GetKind(), CClefChunk::kTreble);
    EXPECT_TRUE(s.measure(0, 0)->IsShown());
    // Layout ran: the part has pages.
    s.score->Repaginate(nullptr);
    EXPECT_GT(s.part()->GetPageCount(), 0);
}

// Separates what sounds from what is drawn. The sounding pitch comes from step, alter and octave
// alone; the sign at the head is then worked out from the key and the earlier notes of the
// measure, unless the file writes an accidental, which is taken as written.
TEST(MusicXmlImport, PitchIsStepAlterAndOctaveWhateverTheAccidentalElementSays)
{
    struct Case
    {
        int fifths;
        std::string notes;
        // An a after the pitch introduces the code of the sign shown at the head: 128 a sharp, 8 a
        // natural, 48 a double flat. Without an a the head shows none. F#4 is 66, and B3 lowered
        // twice is 59 - 2 = 57.
        std::string expected;
    } cases[] = {
        // No accidental element: C major gives F# no sharp, so the head shows one.
        {0,
         "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>1</"
         "duration><type>quarter</type></note>",
         "0: v0 s4 66a128;"},
        // G major gives the sharp: nothing shown.
        {1,
         "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>1</"
         "duration><type>quarter</type></note>",
         "0: v0 s4 66;"},
        // G major, F natural written without an accidental element: the natural is shown.
        {1,
         "<note><pitch><step>F</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type></"
         "note>",
         "0: v0 s4 65a8;"},
        // An earlier sharp in the measure carries; the second F# needs nothing.
        {0,
         "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>1</"
         "duration><type>quarter</type></note>"
         "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>1</"
         "duration><type>quarter</type></note>",
         "0: v0 s4 66a128;32: v0 s4 66;"},
        // The written accidental is shown as written (a courtesy natural, a double flat).
        {0,
         "<note><pitch><step>B</step><octave>4</octave></pitch><duration>1</duration><type>quarter</"
         "type><accidental>natural</accidental></note>"
         "<note><pitch><step>B</step><alter>-2</alter><octave>3</octave></pitch><duration>1</"
         "duration><type>quarter</type><accidental>flat-flat</accidental></note>",
         "0: v0 s4 71a8;32: v0 s4 57a48;"},
        // Flats of the key: B-flat in F major shows nothing.
        {-1,
         "<note><pitch><step>B</step><alter>-1</alter><octave>4</octave></pitch><duration>1</"
         "duration><type>quarter</type></note>",
         "0: v0 s4 70;"},
    };
    // Only the key and the notes change from case to case. Time, clef and divisions stay fixed, so
    // a difference in the signs can come only from the key or from the notes before.
    for (const Case& c : cases) {
        const ImportedScore s = importText(
            onePart("<measure><attributes><divisions>1</divisions><key><fifths>" + std::to_string(c.fifths) +
                    "</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</"
                    "sign><line>2</line>"
                    "</clef></attributes>" +
                    c.notes + "</measure>"));
        ASSERT_TRUE(s.ok) << s.error;
        // The notes are printed on failure because the expected text alone doesn't tell which case
        // of the table broke.
        EXPECT_EQ(describeMeasure(s.measure(0, 0)), c.expected) << c.notes;
    }
}

// Checks the clef tables by direct calls first, then keys, times and a clef change within a
// measure through a whole import.
TEST(MusicXmlImport, KeysClefsAndTimesOfTheTables)
{
    struct ClefCase
    {
        const char* sign;
        // Here octave is the clef's octave change, not an octave number: 0 for none, 1 for up, -1
        // for down. The kind is compared as a bare number, so renumbering the clef kinds breaks
        // this table.
        int line, octave, kind;
    } clefs[] = {{"G", 2, 0, 1},  {"F", 4, 0, 2},           {"C", 2, 0, 3},   {"C", 3, 0, 4},
                 {"C", 4, 0, 5},  {"G", 2, 1, 6},           {"G", 2, -1, 7},  {"F", 4, 1, 8},
                 {"F", 4, -1, 9}, {"percussion", 0, 0, 10}, {"TAB", 5, 0, 11}};
    for (const ClefCase& c : clefs) {
        EXPECT_EQ(CMusicXmlImport::ClefKind(c.sign, c.line, c.octave), c.kind)
            << c.sign << c.line << c.octave;
        // Exact is true when the score has a symbol for this very sign, line and octave change.
        // The table below holds combinations where it must be false.
        EXPECT_TRUE(CMusicXmlImport::MapClef(c.sign, c.line, c.octave).exact) << c.sign << c.line << c.octave;
    }
    // Clefs the score has no symbol for: the one of the same sign that puts middle C nearest, on which the
    // notes keep their pitches; a clef without a symbol reads as a hidden treble clef.
    const ClefCase nearest[] = {{"G", 1, 0, 1}, {"F", 3, 0, 2},    {"F", 5, 0, 2},     {"C", 1, 0, 3},
                                {"C", 5, 0, 5}, {"G", 2, 2, 6},    {"G", 2, -2, 7},    {"F", 4, -3, 9},
                                {"C", 3, 1, 3}, {"none", 0, 0, 1}, {"jianpu", 0, 0, 1}};
    for (const ClefCase& c : nearest) {
        const CMusicXmlClef clef = CMusicXmlImport::MapClef(c.sign, c.line, c.octave);
        EXPECT_EQ(clef.kind, c.kind) << c.sign << c.line << c.octave;
        EXPECT_FALSE(clef.exact) << c.sign << c.line << c.octave;
        // Both signs without a counterpart fall back to the treble clef, but only "none" hides it;
        // "jianpu" stays visible though it isn't exact.
        EXPECT_EQ(clef.hidden, std::string(c.sign) == "none") << c.sign;
    }

    // The second measure leaves out divisions, and its first note comes before any new clef, so
    // both the 2 divisions and the F clef have to carry over from the first. A dotted quarter is
    // then 3 divisions, or 48 128ths.
    const ImportedScore s = importText(
        onePart("<measure><attributes><divisions>2</divisions><key><fifths>-3</fifths></key>"
                "<time><beats>3</beats><beat-type>4</beat-type></time><clef><sign>F</sign><line>4</line></"
                "clef></attributes>" +
                note("E", 3, 2, "quarter") + note("C", 3, 2, "quarter") + note("G", 2, 2, "quarter") +
                "</measure><measure><attributes><key><fifths>2</fifths></key><time><beats>6</"
                "beats><beat-type>8</beat-type></time>"
                "</attributes>" +
                note("D", 3, 3, "quarter", "<dot/>") +
                "<attributes><clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></"
                "clef></attributes>" +
                note("D", 3, 3, "quarter", "<dot/>") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // E without alter is E natural whatever the key: the head shows the natural.
    EXPECT_EQ(describeMeasure(s.measure(0, 0)), "0: v0 s4 52a8;32: v0 s4 48;64: v0 s4 43;");
    const CKeySignatureChunk* key = s.measure(0, 0)->GetKeySignature();
    ASSERT_NE(key, nullptr);
    // A negative count of fifths is split into a positive count and a kind: -3 becomes 3 flats,
    // and 2 in the next measure becomes 2 sharps.
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetKind(), vl::kFlat);
    key = s.measure(0, 1)->GetKeySignature();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 2);
    EXPECT_EQ(key->GetKind(), vl::kSharp);
    EXPECT_EQ(s.grid().GetSystem(1)->GetTimeSignature()->GetNumerator(), 6u);
    // The clef change governs the note at its time, not the one before: both D3.
    EXPECT_EQ(describeMeasure(s.measure(0, 1)), "0: v0 s4. 50;48: v0 s4. 50;");
    // Positions within a measure run below 32768, so asking at 32767 yields the clef in force at
    // its end, which is the changed one and not the F clef at its start.
    const CClefChunk* change = s.measure(0, 1)->GetClefAt(32767);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetKind(), CClefChunk::kTrebleOctaveDown);
    // It stands between the two notes.
    std::vector<std::uint32_t> columns;
    // A measure's chunks mix clefs, marks and note columns. Only vertical events are columns of
    // notes, so the cast filters out the rest before positions are compared.
    for (const CMeasureChunk* chunk : s.measure(0, 1)->GetChunks())
        if (dynamic_cast<const CVerticalEventChunk*>(chunk))
            columns.push_back(chunk->GetPosition());
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_GT(change->GetPosition(), columns[0]);
    EXPECT_LT(change->GetPosition(), columns[1]);
}

// Times must be worked out from the divisions and not from positions in the measure. The half note
// starts after 20160 divisions, which is 20160 / 10080 = 2 quarters, or 64 128ths.
TEST(MusicXmlImport, PositionsNeverLoseAMeasureOfManyDivisions)
{
    // 10080 divisions in 4/4: a measure of 40320 divisions, more than the measure's 32768 units.
    const ImportedScore s =
        importText(onePart("<measure><attributes><divisions>10080</divisions><time><beats>4</"
                           "beats><beat-type>4</beat-type></time>"
                           "<clef><sign>G</sign><line>2</line></clef></attributes>" +
                           note("C", 5, 10080, "quarter") + note("D", 5, 10080, "quarter") +
                           note("E", 5, 20160, "half") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(describeMeasure(s.measure(0, 0)), "0: v0 s4 72;32: v0 s4 74;64: v0 s3 76;");
}

// Mixes what moves the reading time with what doesn't. Chord tones share the start of the note
// before them, grace notes take no time, and backup moves back. Voice 1 counts 1 + 2 + 1 = 4
// beats, so a backup of 4 puts voice 2 at the start of the measure.
TEST(MusicXmlImport, ChordsGraceNotesDotsAndVoices)
{
    // The chord mark stands late in the E, where the helper puts its extra text, and first in the
    // G. Both must join the C, so the import can't depend on where in the note the mark stands.
    const ImportedScore s = importText(onePart(
        std::string("<measure>") + kAttributes44 + note("C", 4, 1, "quarter") +
        note("E", 4, 1, "quarter", "<chord/>") +
        "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration><type>quarter</"
        "type></note>"
        "<note><grace "
        "slash=\"yes\"/><pitch><step>D</step><octave>5</octave></pitch><voice>1</voice><type>eighth</type></"
        "note>"
        "<note><grace/><pitch><step>E</step><octave>5</octave></pitch><voice>1</voice><type>eighth</type></"
        "note>" +
        // Without a type the duration decides: 1.5 quarters at divisions 2 would be dotted; here 2 = half.
        "<note><pitch><step>F</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice></note>"
        "<note><pitch><step>B</step><octave>4</octave></pitch><duration>1</duration><voice>1</"
        "voice><type>quarter</type></note>"
        "<backup><duration>4</duration></backup>"
        "<note><pitch><step>A</step><octave>3</octave></pitch><duration>4</duration><voice>2</"
        "voice><type>whole</type></note>"
        "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // The graces, marked g, stand before the F they lead to, a sixth of a quarter apart. A quarter
    // is 32 * 1344 = 43008 ticks and a sixth of it 7168, so they fall at 43008 - 14336 = 28672 and
    // 43008 - 7168 = 35840. The F itself keeps its time of 32.
    EXPECT_EQ(describeMeasure(s.measure(0, 0)),
              "0: v0 s4 60 64 67 v1 s2 57;t28672g: v0 s5 74;t35840g: v0 s5 76;32: v0 s3 77;96: v0 s4 71;");
}

// Lays the staves of all listed parts out one after another in a single part of the score. P1
// brings two staves and P2 one. P9 has music but no entry in the part list, so its measure adds no
// staff and no system.
TEST(MusicXmlImport, PartsBecomeStaffGroupsOfOnePart)
{
    const std::string text =
        "<score-partwise><part-list>"
        "<score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>Cello</part-name></score-part></part-list>"
        "<part "
        "id=\"P1\"><measure><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</"
        "beat-type>"
        "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef "
        "number=\"2\"><sign>F</sign>"
        "<line>4</line></clef></attributes>"
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><voice>1</"
        "voice><type>whole</type><staff>1</staff></note>"
        "<backup><duration>4</duration></backup>"
        "<note><pitch><step>C</step><octave>3</octave></pitch><duration>4</duration><voice>5</"
        "voice><type>whole</type><staff>2</staff></note>"
        "</measure></part>"
        "<part id=\"P9\"><measure><note><rest/><duration>4</duration></note></measure></part>"
        "<part id=\"P2\"><measure><attributes><clef><sign>F</sign><line>4</line></clef></attributes>"
        "<note><pitch><step>G</step><octave>2</octave></pitch><duration>4</duration><voice>1</"
        "voice><type>whole</type></note>"
        "</measure></part></score-partwise>";
    const ImportedScore s = importText(text);
    ASSERT_TRUE(s.ok) << s.error;
    // Two staves of the piano and one of the cello; a fourth would mean that P9 had been taken in.
    ASSERT_EQ(s.grid().GetStaffCount(), 3);
    EXPECT_EQ(s.grid().GetSystemCount(), 1);
    EXPECT_EQ(describeMeasure(s.measure(0, 0)), "0: v0 s2 72;");
    // The file writes voice 5 here, yet it comes out as v0, because voices are counted anew within
    // each staff.
    EXPECT_EQ(describeMeasure(s.measure(1, 0)), "0: v0 s2 48;");
    EXPECT_EQ(describeMeasure(s.measure(2, 0)), "0: v0 s2 43;");
    // The mask keeps only the brace flags, so other grouping flags on a staff don't disturb the
    // comparison. A two-staff part is marked as begin on its upper staff and end on its lower one,
    // while a part of one staff gets none of the three.
    const std::uint32_t grand = CStaff::kGrand | CStaff::kGrandBegin | CStaff::kGrandEnd;
    EXPECT_EQ(s.grid().GetStaff(0)->GetGroupingFlags() & grand, CStaff::kGrand | CStaff::kGrandBegin);
    EXPECT_EQ(s.grid().GetStaff(1)->GetGroupingFlags() & grand, CStaff::kGrand | CStaff::kGrandEnd);
    EXPECT_EQ(s.grid().GetStaff(2)->GetGroupingFlags() & grand, 0u);
    EXPECT_EQ(s.grid().GetStaff(1)->GetName().str(), "Piano");
    EXPECT_EQ(s.grid().GetStaff(2)->GetName().str(), "Cello");
}

// A voice's number on its staff must be settled for the staff as a whole and not column by column.
// Otherwise the C of voice 6, which is alone at beat two, would slip into the first voice.
TEST(MusicXmlImport, VoicesNumberedOnAcrossStavesKeepTheirStaffsVoices)
{
    // Voices 5 and 6 of a piano's second staff (as MuseScore numbers them) are that staff's first and second
    // voice in every column, also where the second sounds alone.
    auto lower = [](const char* step, int duration, const char* type, int voice) {
        // Writes the staff number into each note, since that and not the voice number places a
        // note on the lower staff.
        return std::string("<note><pitch><step>") + step + "</step><octave>3</octave></pitch><duration>" +
               std::to_string(duration) + "</duration><voice>" + std::to_string(voice) + "</voice><type>" +
               type + "</type><staff>2</staff></note>";
    };
    const std::string text =
        "<score-partwise><part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
        "</part-list><part id=\"P1\"><measure><attributes><divisions>1</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line>"
        "</clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>"
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><voice>1</voice>"
        "<type>whole</type><staff>1</staff></note><backup><duration>4</duration></backup>" +
        lower("E", 2, "half", 5) + lower("G", 2, "half", 5) + "<backup><duration>4</duration></backup>" +
        "<forward><duration>1</duration><voice>6</voice><staff>2</staff></forward>" +
        lower("C", 1, "quarter", 6) + lower("D", 2, "half", 6) + "</measure></part></score-partwise>";
    const ImportedScore s = importText(text);
    ASSERT_TRUE(s.ok) << s.error;
    // The forward of one beat in voice 6 appears as a quarter rest, r4, at time 0, so the second
    // voice is complete from the start of the measure: rest, C3 (48), then D3 (50) together with
    // the G3 (55) of the first voice.
    EXPECT_EQ(describeMeasure(s.measure(1, 0)), "0: v0 s3 52 v1 r4;32: v1 s4 48;64: v0 s3 55 v1 s3 50;");
}

// Reads one file with several kinds of spanners at once, some closing in their own measure and
// some across a barline. Starts and stops are written in different notes or directions, so the
// import has to keep the open ones while it reads on.
TEST(MusicXmlImport, BeamsTiesSlursTupletsAndDynamics)
{
    // The four notes carry a single beam from begin to end with two continues between, so one
    // spanner with four stems is expected, not a beam for each pair.
    const std::string eighths = note("C", 5, 1, "eighth", "<beam number=\"1\">begin</beam>") +
                                note("D", 5, 1, "eighth", "<beam number=\"1\">continue</beam>") +
                                note("E", 5, 1, "eighth", "<beam number=\"1\">continue</beam>") +
                                note("F", 5, 1, "eighth", "<beam number=\"1\">end</beam>");
    // The middle note stops slur 1 and starts it again in the same notations. The marks must be
    // handled in the order written: the start taken first would replace the open slur before its
    // stop was seen.
    const std::string triplet =
        "<note><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><voice>1</"
        "voice><type>eighth</type>"
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
        "<notations><tuplet type=\"start\"/><slur number=\"1\" type=\"start\"/></notations></note>"
        "<note><pitch><step>A</step><octave>4</octave></pitch><duration>2</duration><voice>1</"
        "voice><type>eighth</type>"
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
        // Ends the first slur and begins the next of the same number.
        "<notations><slur number=\"1\" type=\"stop\"/><slur number=\"1\" type=\"start\"/></notations></note>"
        "<note><pitch><step>B</step><octave>4</octave></pitch><duration>2</duration><voice>1</"
        "voice><type>eighth</type>"
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
        "<notations><tuplet type=\"stop\"/></notations></note>";
    const ImportedScore s = importText(onePart(
        "<measure><attributes><divisions>3</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
        "<clef><sign>G</sign><line>2</line></clef></attributes>"
        "<direction><direction-type><dynamics><mf/></dynamics></direction-type></direction>"
        "<direction><direction-type><wedge type=\"crescendo\" number=\"1\"/></direction-type></direction>" +
        std::string(
            "<note><pitch><step>C</step><octave>5</octave></pitch><duration>3</duration><voice>1</voice>"
            "<type>quarter</type></note>") +
        triplet +
        "</measure><measure>"
        "<note><pitch><step>B</step><octave>4</octave></pitch><duration>3</duration><voice>1</"
        "voice><type>quarter</type>"
        "<tie type=\"start\"/><notations><slur number=\"1\" type=\"stop\"/></notations></note>"
        "<note><pitch><step>B</step><octave>4</octave></pitch><duration>3</duration><voice>1</"
        "voice><type>quarter</type>"
        "<tie type=\"stop\"/></note>"
        "<direction><direction-type><wedge type=\"stop\" number=\"1\"/></direction-type></direction>"
        "<direction><direction-type><dynamics><sfz/><ff/></dynamics></direction-type></direction>"
        "</measure><measure><attributes><divisions>2</divisions></attributes>" +
        eighths + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const CStaff* staff = s.grid().GetStaff(0);
    const auto beams = spannersOf<CBeamChunkData>(staff);
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->GetStemCount(), 4);
    const auto ties = spannersOf<CTieChunkData>(staff);
    ASSERT_EQ(ties.size(), 1u);
    // Both heads lie in the second measure. The B that ends the first has no tie mark, so equal
    // pitch and nearness alone must not join it.
    EXPECT_EQ(ties[0]->GetNote(0)->GetStem()->GetMeasure(), s.measure(0, 1));
    EXPECT_EQ(ties[0]->GetNote(1)->GetStem()->GetMeasure(), s.measure(0, 1));
    // Two slurs: G-A in measure 1, and A over the barline to B.
    const auto slurs = spannersOf<CSlurChunkData>(staff);
    ASSERT_EQ(slurs.size(), 2u);
    int crossing = 0;
    // Adding the comparison counts 1 for a slur whose ends lie in different measures, which avoids
    // relying on the order of the slurs in the staff's list.
    for (const CSlurChunkData* slur : slurs)
        crossing += slur->GetBeginAnchor()->GetMeasure() != slur->GetEndAnchor()->GetMeasure();
    EXPECT_EQ(crossing, 1);
    const auto tuplets = spannersOf<CTupletChunkData>(staff);
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->GetActual(), 3);
    EXPECT_EQ(tuplets[0]->GetNormal(), 2);
    EXPECT_EQ(tuplets[0]->GetElements().size(), 3u);
    // The triplet fills the second beat: the tied B of the next measure begins it.
    EXPECT_EQ(describeMeasure(s.measure(0, 1)).substr(0, 12), "0: v0 s4 71;");
    // The wedge starts and stops in directions, not in notes, so its anchors are looked up from
    // the reading time. The ends are checked by measure only.
    const auto hairpins = spannersOf<CHairpinChunkData>(staff);
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_EQ(hairpins[0]->GetBeginAnchor()->GetMeasure(), s.measure(0, 0));
    EXPECT_EQ(hairpins[0]->GetEndAnchor()->GetMeasure(), s.measure(0, 1));
    std::vector<int> dynamics;
    // Only the first two measures contain dynamics. The two marks written in one dynamics element
    // become two symbols in their written order: 7 for mf, then 12 for sfz and 9 for ff.
    for (int y = 0; y < 2; ++y)
        for (const CMeasureChunk* chunk : s.measure(0, y)->GetChunks())
            if (const auto* mark = dynamic_cast<const CDynaSymbolChunk*>(chunk))
                dynamics.push_back(mark->GetKind());
    EXPECT_EQ(dynamics, (std::vector<int>{7, 12, 9}));
    // Every column plays at the mark in force where it stands: mf up to the sfz/ff of measure 2, which
    // governs measure 3.
    std::vector<int> inForce;
    // There are 4 + 2 + 4 = 10 columns. The sfz and ff are written after the last note of the
    // second measure, so six columns play at 7 and only the four eighths at 9. A column without a
    // mark would add -1.
    for (int y = 0; y < 3; ++y)
        for (const CMeasureChunk* chunk : s.measure(0, y)->GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                inForce.push_back(event->GetDynamicSymbol() ? event->GetDynamicSymbol()->GetKind() : -1);
    EXPECT_EQ(inForce, (std::vector<int>{7, 7, 7, 7, 7, 7, 9, 9, 9, 9}));
}

// A start that stays open must be dropped at the next note of that pitch. If it were kept, the
// first C could be joined to a much later one and the count below would be 2.
TEST(MusicXmlImport, ATieStartWithoutItsStopTiesNothingLater)
{
    // The first C starts a tie that no note stops; a plain C ends it, and the last tie pair is joined.
    const std::string start = "<tie type=\"start\"/>";
    const ImportedScore s = importText(
        onePart(std::string("<measure>") + kAttributes44 + note("C", 5, 1, "quarter", start) +
                note("D", 5, 1, "quarter") + note("C", 5, 1, "quarter") + note("C", 5, 1, "quarter", start) +
                "</measure><measure>" + note("C", 5, 4, "whole", "<tie type=\"stop\"/>") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const auto ties = spannersOf<CTieChunkData>(s.grid().GetStaff(0));
    ASSERT_EQ(ties.size(), 1u);
    EXPECT_EQ(ties[0]->GetNote(0)->GetStem()->GetMeasure(), s.measure(0, 0));
    EXPECT_EQ(ties[0]->GetNote(0)->GetStem()->GetTime(), 96 * 1344); // the fourth quarter
    EXPECT_EQ(ties[0]->GetNote(1)->GetStem()->GetMeasure(), s.measure(0, 1));
}

// A system has a start and an end barline, and the location in the file decides which of them an
// element sets. Each case goes into the second measure, so that its left barline isn't the
// beginning of the piece.
TEST(MusicXmlImport, BarlinesOfTheTable)
{
    struct Case
    {
        const char* barline;
        // Chooses the side to inspect. An element without a location counts as the right one, as
        // the light-light case shows.
        bool right;
        // For a middle barline the end barline is inspected and must still be single, so the style
        // isn't carried over to the edge of the measure. A backward repeat with no bar style also
        // leaves the single line.
        std::int32_t kind;
    } cases[] = {
        {"<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>", true,
         CBarlineChunk::kFinal},
        {"<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
         "direction=\"backward\"/></barline>",
         true, CBarlineChunk::kRightRepeat},
        {"<barline><bar-style>light-light</bar-style></barline>", true, CBarlineChunk::kDouble},
        {"<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
         "direction=\"forward\"/></barline>",
         false, CBarlineChunk::kLeftRepeat},
        {"<barline location=\"middle\"><bar-style>light-heavy</bar-style></barline>", true,
         CBarlineChunk::kSingle},
        {"<barline><repeat direction=\"backward\"/></barline>", true, CBarlineChunk::kSingle},
    };
    for (const Case& c : cases) {
        const ImportedScore s =
            importText(onePart(std::string("<measure>") + kAttributes44 +
                               "<note><rest/><duration>4</duration></note></measure><measure>" + c.barline +
                               "<note><rest/><duration>4</duration></note></measure>"));
        ASSERT_TRUE(s.ok) << s.error;
        const CSystem* system = s.grid().GetSystem(1);
        const CBarlineChunk* barline = c.right ? system->GetEndBarline() : system->GetStartBarline();
        EXPECT_EQ(barline->GetKind(), c.kind) << c.barline;
    }
}

// Maps the file's ranges to those of MIDI: channel and program go from 1-based to 0-based, volume
// from 0..100 and pan from -90..90 to 0..127. Volume 50 gives 50 * 127 / 100 = 63.5, cut to 63,
// and pan 0 gives 63.
TEST(MusicXmlImport, InstrumentValuesAreBounded)
{
    struct Case
    {
        const char* midi;
        // The last pan, 1e9, must be read as a floating number to reach 127. Read as an integer
        // that stops at the e it would be 1, a value next to the centre.
        int channel, program, volume, pan;
    } cases[] = {
        {"<midi-channel>10</midi-channel><midi-program>41</midi-program><volume>50</volume><pan>90</pan>", 9,
         40, 63, 127},
        {"<midi-channel>1</midi-channel><midi-program>1</midi-program><volume>100</volume><pan>0</pan>", 0, 0,
         127, 63},
        // Outside the MIDI ranges: channel and program ignored, volume and pan clamped.
        {"<midi-channel>17</midi-channel><midi-program>0</midi-program><volume>250</volume><pan>-900</pan>",
         0, 0, 127, 0},
        {"<midi-channel>0</midi-channel><midi-program>129</midi-program><volume>-5</volume><pan>1e9</pan>", 0,
         0, 0, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midi);
        // I2 is declared before I1 and has no MIDI values. If declaration order decided, the name
        // checked below would be "Second" instead of "Piano".
        const ImportedScore s = importText(
            std::string(
                "<score-partwise><part-list><score-part id=\"P1\"><part-name>A</part-name>"
                "<score-instrument id=\"I2\"><instrument-name>Second</instrument-name></score-instrument>"
                "<score-instrument id=\"I1\"><instrument-name>Piano</instrument-name></score-instrument>"
                "<midi-instrument id=\"I1\">") +
            c.midi +
            "</midi-instrument></score-part></part-list>"
            "<part "
            "id=\"P1\"><measure><note><rest/><duration>4</duration></note></measure></part></"
            "score-partwise>");
        ASSERT_TRUE(s.ok) << s.error;
        // Every voice plays I1, the first of the ids.
        for (int voice = 0; voice < 4; ++voice) {
            // All four voices of the staff are asked, though the file has a single rest in it: the
            // instrument is set for the staff's voices whether or not they have notes.
            CMidiInstrument* instrument = s.grid().GetStaff(0)->GetVoiceInstrument(voice);
            ASSERT_NE(instrument, nullptr);
            CString name;
            instrument->GetName(&name);
            EXPECT_EQ(name.str(), "Piano");
            EXPECT_EQ(instrument->GetChannel(), c.channel);
            EXPECT_EQ(instrument->GetOwnProgram(), c.program);
            EXPECT_EQ(instrument->GetVolume(), c.volume);
            EXPECT_EQ(instrument->GetPan(), c.pan);
        }
    }
}

// Damaged and hostile files: each is refused with its cause, or the element is ignored and the rest read.
TEST(MusicXmlImport, BadInputIsRefusedOrIgnoredNeverHalfMade)
{
    const std::string good = note("C", 4, 1, "quarter");
    const std::string attributes =
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time></attributes>";
    // Counts beyond what the import builds: 65 score-parts, 10001 measures of a few bytes each.
    std::string manyParts = "<score-partwise><part-list>";
    // The bound is included in the loop, so it makes exactly one more than allowed: ids P0 to P64
    // for a limit of 64. The measures below do the same with 10001 for a limit of 10000. The
    // table's messages spell these numbers out, so they change together with the limits.
    for (int i = 0; i <= CMusicXmlImport::kMaxParts; ++i)
        manyParts += "<score-part id=\"P" + std::to_string(i) + "\"><part-name>A</part-name></score-part>";
    // The text has no part at all, so the count of score-parts has to be checked before the
    // missing measures are noticed; otherwise the message would be the one about no measure.
    manyParts += "</part-list></score-partwise>";
    std::string manyMeasures;
    for (int i = 0; i <= CMusicXmlImport::kMaxMeasures; ++i)
        manyMeasures += "<measure/>";
    struct Case
    {
        const char* name;
        std::string text;
        // A piece of the message is enough, since the parser's own wording isn't fixed here. Where
        // a number is quoted it is the one read: a duration of 99999999999 is reported as
        // 2147483647, the value at which the integer reader stops.
        const char* error; // null: imported
        // For the imported cases this guards against notes lost with the ignored element. Six
        // quarters in a 4/4 measure still count 6, and a note with step X and octave 99 still
        // leaves 1 element in the measure.
        int notes;         // heads and rests in the first measure when imported
    } cases[] = {
        {"65 parts", manyParts, "the number of parts 65", 0},
        {"10001 measures", onePart(manyMeasures), "the number of measures 10001", 0},
        {"truncated", onePart("<measure>" + attributes + good).substr(0, 150), "line 1, column", 0},
        {"not xml", "this is not a MusicXML file", "line 1, column 1", 0},
        {"empty", "", "line", 0},
        {"timewise", "<score-timewise><part-list/></score-timewise>", "<score-timewise>", 0},
        {"no measure",
         "<score-partwise><part-list><score-part id=\"P1\"><part-name>A</part-name></score-part>"
         "</part-list></score-partwise>",
         "no measure", 0},
        {"staff 2000000",
         onePart("<measure number=\"7\">" + attributes +
                 "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><staff>2000000</"
                 "staff></note>"
                 "</measure>"),
         "part P1, measure 7: the staff number 2000000", 0},
        {"staves 17", onePart("<measure><attributes><staves>17</staves></attributes></measure>"), "staves 17",
         0},
        {"clef number 99",
         onePart("<measure><attributes><clef number=\"99\"><sign>G</sign></clef></attributes></measure>"),
         "staff number 99", 0},
        {"direction staff",
         onePart("<measure><direction><direction-type><dynamics><p/></dynamics></direction-type>"
                 "<staff>40</staff></direction></measure>"),
         "staff number 40", 0},
        {"forward staff",
         onePart("<measure><forward><duration>1</duration><staff>300</staff></forward></measure>"),
         "staff number 300", 0},
        {"divisions 2147483647",
         onePart("<measure><attributes><divisions>2147483647</divisions></attributes>" + good + "</measure>"),
         "divisions 2147483647", 0},
        {"duration past the bound",
         onePart("<measure>" + attributes + "<note><rest/><duration>99999999999</duration></note></measure>"),
         "the duration 2147483647", 0},
        {"negative duration",
         onePart("<measure>" + attributes + "<backup><duration>-5</duration></backup></measure>"),
         "the duration -5", 0},
        // Ignored elements: the rest of the file is read.
        {"divisions 0",
         onePart("<measure><attributes><divisions>0</divisions></attributes>" + good + "</measure>"), nullptr,
         1},
        {"beats 0",
         onePart("<measure><attributes><divisions>1</divisions><time><beats>0</beats><beat-type>4</beat-type>"
                 "</time></attributes>" +
                 good + "</measure>"),
         nullptr, 1},
        {"beat-type 0",
         onePart("<measure><attributes><time><beats>4</beats><beat-type>0</beat-type></time></attributes>" +
                 good + "</measure>"),
         nullptr, 1},
        {"fifths 12",
         onePart("<measure><attributes><key><fifths>12</fifths></key></attributes>" + good + "</measure>"),
         nullptr, 1},
        {"tuplet 0",
         onePart(
             "<measure>" + attributes +
             "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type>"
             "<time-modification><actual-notes>0</actual-notes><normal-notes>2</normal-notes>"
             "</time-modification><notations><tuplet type=\"start\"/></notations></note></measure>"),
         nullptr, 1},
        {"tuplet 70000",
         onePart(
             "<measure>" + attributes +
             "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type>"
             "<time-modification><actual-notes>70000</actual-notes><normal-notes>2</normal-notes>"
             "</time-modification><notations><tuplet type=\"start\"/></notations></note></measure>"),
         nullptr, 1},
        {"backup past the start",
         onePart("<measure>" + attributes + "<backup><duration>9</duration></backup>" + good + "</measure>"),
         nullptr, 1},
        {"notes past the measure",
         onePart("<measure>" + attributes + good + good + good + good + good + good + "</measure>"), nullptr,
         6},
        {"octave 99 and step X",
         onePart("<measure>" + attributes +
                 "<note><pitch><step>X</step><octave>99</octave></pitch><duration>1</duration>"
                 "</note></measure>"),
         nullptr, 1},
        {"part without score-part",
         "<score-partwise><part-list/><part id=\"P1\"><measure>" + good +
             "</measure></part></score-partwise>",
         "no measure", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same call serves both outcomes. A case without an error text must import and leave
        // through the continue; the others fall through to the checks of the message.
        const ImportedScore s = importText(c.text);
        if (!c.error) {
            ASSERT_TRUE(s.ok) << s.error;
            int count = 0;
            for (const CMeasureChunk* chunk : s.measure(0, 0)->GetChunks())
                if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (const CDurationChunk* e = event->GetVoiceElement(slot)) {
                            // A slot of a column holds either a stem with its heads or a rest. A
                            // chord therefore counts once for each head, and an element that isn't
                            // a stem counts as 1.
                            const auto* stem = dynamic_cast<const CStemChunk*>(e);
                            count += stem ? static_cast<int>(stem->GetNotes().size()) : 1;
                        }
            EXPECT_EQ(count, c.notes);
            continue;
        }
        EXPECT_FALSE(s.ok);
        // Searching backwards from position 0 can match only at the very start, so this asks for
        // the file name as a prefix of the message. It is the name under which the text was
        // imported.
        EXPECT_EQ(s.error.rfind("test.xml: ", 0), 0u) << s.error;
        EXPECT_NE(s.error.find(c.error), std::string::npos) << s.error;
    }
}

// Calls the static readers directly, which pins down their edge values without building a score
// around them.
TEST(MusicXmlImport, ValueReaders)
{
    // Reading skips leading blanks and stops at the first character that doesn't belong to the
    // number, so a decimal is cut: 80.5 gives 80. Text without a number gives 0, and a number too
    // long for an int ends at the nearest limit instead of wrapping round.
    EXPECT_EQ(CMusicXmlImport::ParseInt(" 80.5"), 80);
    EXPECT_EQ(CMusicXmlImport::ParseInt("-3x"), -3);
    EXPECT_EQ(CMusicXmlImport::ParseInt("abc"), 0);
    EXPECT_EQ(CMusicXmlImport::ParseInt("99999999999999999999"), 2147483647);
    // The lowest int is written as a subtraction because 2147483648 alone doesn't fit an int, so
    // negating it wouldn't give an int expression.
    EXPECT_EQ(CMusicXmlImport::ParseInt("-99999999999999999999"), -2147483647 - 1);
    struct Row
    {
        // The length in quarters is duration / divisions. Code 1 is 8 quarters, code 2 a whole
        // note, and each further code halves it down to 9. Lengths between two values go down to
        // the next that fits: 7/2 = 3.5 is a half with two dots, 5/2 = 2.5 a plain half, and 3/4 a
        // plain eighth. Length 0 gives the shortest code.
        int duration, divisions, code, dots;
    } rows[] = {{8, 1, 1, 0}, {6, 1, 2, 1},  {5, 1, 2, 0},  {7, 2, 3, 2}, {3, 1, 3, 1},
                {5, 2, 3, 0}, {3, 2, 4, 1},  {1, 1, 4, 0},  {3, 4, 5, 0}, {1, 4, 6, 0},
                {1, 8, 7, 0}, {1, 16, 8, 0}, {1, 32, 9, 0}, {0, 1, 9, 0}};
    for (const Row& r : rows) {
        int code = 0, dots = 0;
        CMusicXmlImport::DurationToCode(r.duration, r.divisions, code, dots);
        EXPECT_EQ(code, r.code) << r.duration << "/" << r.divisions;
        EXPECT_EQ(dots, r.dots) << r.duration << "/" << r.divisions;
    }
    // Code 0 stands for a sign the score can't show. The spelling with a leading natural gets 128,
    // the same code as the plain sharp in the pitch cases above.
    EXPECT_EQ(CMusicXmlImport::AccidentalCode("natural-sharp"), 128);
    EXPECT_EQ(CMusicXmlImport::AccidentalCode("quarter-flat"), 0);
    // 32768 is 0x8000, and the low digits count staff steps from there. The same step and octave
    // land 4 steps higher when the first argument is 3 instead of 5.
    EXPECT_EQ(CMusicXmlImport::PercussionPosition(5, 2, 4), 32768);
    EXPECT_EQ(CMusicXmlImport::PercussionPosition(3, 2, 4), 32772);
    EXPECT_EQ(CMusicXmlImport::DynamicsKind("sfz"), 12);
    EXPECT_EQ(CMusicXmlImport::DynamicsKind("fz"), 0);
    EXPECT_EQ(CMusicXmlImport::DynamicsKind("pppppp"), 13);
    // Only for names without a mark of their own: fz has none (0 above) and gets 12, the kind of
    // sfz. For ff, which has its own kind, the answer is 0, so the two readers never both give a
    // kind for these names.
    EXPECT_EQ(CMusicXmlImport::NearestDynamicsKind("fz"), 12);
    EXPECT_EQ(CMusicXmlImport::NearestDynamicsKind("ff"), 0);
    // Wording is compared loosely, since dots and blanks inside "D. C." don't matter. A result of
    // 0 means that the words are no jump, as with the plain expression "dolce".
    EXPECT_EQ(CMusicXmlImport::JumpKindOfWords(CString("D. C. al Fine")), 3);
    EXPECT_EQ(CMusicXmlImport::JumpKindOfWords(CString("Da Capo")), 11);
    EXPECT_EQ(CMusicXmlImport::JumpKindOfWords(CString("dolce")), 0);
}

// Turns root, kind, bass and degrees into the separate text fields of a chord symbol. An unknown
// root step, an unknown kind or a missing root gives no symbol, while the measure and its note are
// still imported.
TEST(MusicXmlImport, HarmonyBecomesChordSymbols)
{
    struct Case
    {
        std::string harmony;
        // Letters count from C = 1 to B = 7, with 64 added for a sharp and 128 for a flat: C sharp
        // is 1 + 64, E flat 3 + 128. A bass of 0 means that none is written.
        int root, bass;
        // The kind is split over the first two fields, and altered or added degrees go to the
        // third. Half-diminished thus becomes min, 7 and (b5). Degrees get brackets when the kind
        // asks for them; the plain added ninth in F has none.
        std::string tonality, extension, augmentation;
        // A value other than 0 and 1 leads to the last check, which wants the symbol well to the
        // right of the note.
        int place; // 0: none made, 1: with the whole note, 2: after it
    } cases[] = {
        {"<root><root-step>C</root-step><root-alter>1</root-alter></root><kind>minor-seventh</kind>"
         "<bass><bass-step>E</bass-step><bass-alter>-1</bass-alter></bass>",
         1 + 64, 3 + 128, "min", "7", "", 1},
        {"<root><root-step>B</root-step></root><kind>half-diminished</kind>", 7, 0, "min", "7", "(b5)", 1},
        {"<root><root-step>G</root-step></root><kind parentheses-degrees=\"yes\">dominant</kind>"
         "<degree><degree-value>9</degree-value><degree-alter>-1</degree-alter><degree-type>alter</"
         "degree-type></degree>"
         "<degree><degree-value>13</degree-value><degree-alter>0</degree-alter><degree-type>add</"
         "degree-type></degree>",
         5, 0, "", "7", "(b9add13)", 1},
        {"<root><root-step>F</root-step></root><kind>major</kind><degree><degree-value>9</degree-value>"
         "<degree-alter>0</degree-alter><degree-type>add</degree-type></degree>",
         4, 0, "", "", "add9", 1},
        // The offset (in divisions) moves the symbol: two beats later.
        {"<root><root-step>D</root-step></root><kind>minor</kind><offset>2</offset>", 2, 0, "min", "", "",
         24575},
        {"<root><root-step>H</root-step></root><kind>major</kind>", 0, 0, "", "", "", 0},
        {"<root><root-step>C</root-step></root><kind>mystery</kind>", 0, 0, "", "", "", 0},
        {"<kind>major</kind>", 0, 0, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.harmony);
        const ImportedScore s =
            importText(onePart(std::string("<measure>") + kAttributes44 + "<harmony>" + c.harmony +
                               "</harmony>" + note("C", 4, 4, "whole") + "</measure>"));
        ASSERT_TRUE(s.ok) << s.error;
        const CGuitarChordChunk* symbol = nullptr;
        std::uint32_t column = 0;
        // Looks for the symbol and the note's column in one pass. The measure has a single note,
        // so there is just one column to remember.
        for (const CMeasureChunk* chunk : s.measure(0, 0)->GetChunks()) {
            if (const auto* found = dynamic_cast<const CGuitarChordChunk*>(chunk))
                symbol = found;
            if (dynamic_cast<const CVerticalEventChunk*>(chunk))
                column = chunk->GetPosition();
        }
        if (c.place == 0) {
            EXPECT_EQ(symbol, nullptr);
            continue;
        }
        ASSERT_NE(symbol, nullptr);
        const CGuitarChunkData& chord = symbol->GetChord();
        EXPECT_EQ(chord.root, c.root);
        EXPECT_EQ(chord.bass, c.bass);
        EXPECT_EQ(std::string(chord.tonality.data()), c.tonality);
        EXPECT_EQ(std::string(chord.extension.data()), c.extension);
        EXPECT_EQ(std::string(chord.augmentation.data()), c.augmentation);
        // An offset of 2 at one division to the quarter is half of the measure, or about 16000 of
        // its 32768 units. The check asks only for more than 8000, since layout shifts columns a
        // little from their exact share.
        if (c.place == 1)
            EXPECT_LE(symbol->GetPosition(), column);
        else
            EXPECT_GT(symbol->GetPosition(), column + 8000);
    }
}

// The lyric number picks the verse, counted from 0 in the score: number 1 is verse 0. Verse 99 is
// beyond what the score holds, so its text is left out and the import still succeeds.
TEST(MusicXmlImport, LyricsGoToTheirVerses)
{
    const ImportedScore s = importText(
        onePart(std::string("<measure>") + kAttributes44 +
                note("C", 4, 2, "half",
                     "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text></lyric>"
                     "<lyric number=\"2\"><syllabic>single</syllabic><text>Sun</text><extend/></lyric>") +
                note("D", 4, 2, "half",
                     "<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>"
                     "<lyric number=\"99\"><text>dropped</text></lyric>") +
                "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<std::string> lyrics;
    // Goes column by column and, within a column, verse by verse, which fixes the order of the
    // expected list. Each entry joins the verse, the text and the separator: a hyphen inside a
    // word, an underscore for a held syllable, a blank at a word's end.
    for (const CMeasureChunk* chunk : s.measure(0, 0)->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            for (int i = 0; i < event->GetLyricCount(); ++i)
                if (!event->GetLyric(i).IsEmpty())
                    lyrics.push_back(std::to_string(i) + event->GetLyric(i).m_text.str() +
                                     event->GetLyric(i).m_separator);
    // "Sun" is held on to the next note: its extender line reaches it.
    EXPECT_EQ(lyrics, (std::vector<std::string>{"0Hal-", "1Sun_", "0lo ", "1_ "}));
}

TEST(MusicXmlImport, FramesBecomeFretDiagrams)
{
    // Strings from the lowest (entry 0); each entry's row and mark, "-" for not played.
    struct Case
    {
        // A file counts strings from the highest, which is 1, so string s of n goes to entry n -
        // s: string 6 of 6 is entry 0 and string 1 is entry 5.
        std::string frame;
        bool complete;
        // Rows are one more than the frets of the frame, because row 0 is the open string. With a
        // first fret above 1 the rows are relative: from fret 3, fret 5 is row 5 - 3 + 1 = 3.
        // Without a first fret the value stays 0.
        int strings, rows, firstFret;
        // A dot is an entry with neither mark. It shows up only in readings that broke off,
        // because unplayed strings are marked, shown as a dash, once the whole frame has been
        // read.
        std::string entries;
    } cases[] = {
        // Six strings, four frets from fret 3: strings 1 and 6 played, the others not.
        {"<frame-strings>6</frame-strings><frame-frets>4</frame-frets><first-fret>3</first-fret>"
         "<frame-note><string>1</string><fret>3</fret></frame-note>"
         "<frame-note><string>6</string><fret>5</fret></frame-note>",
         true, 6, 5, 3, "3 - - - - 1"},
        // An open string under a diagram from fret 3 is row 0 and the frame goes on.
        {"<frame-strings>6</frame-strings><frame-frets>4</frame-frets><first-fret>3</first-fret>"
         "<frame-note><string>1</string><fret>0</fret></frame-note>"
         "<frame-note><string>2</string><fret>4</fret><fingering>2</fingering></frame-note>",
         true, 6, 5, 3, "- - - - 2 0"},
        // A barre from string 6 to string 1 at fret 1.
        {"<frame-strings>6</frame-strings><frame-frets>5</frame-frets>"
         "<frame-note><string>6</string><fret>1</fret><barre type=\"start\"/></frame-note>"
         "<frame-note><string>1</string><fret>1</fret><barre type=\"stop\"/></frame-note>",
         true, 6, 6, 0, "1b5 - - - - 1"},
        // A fret past the diagram ends the reading: what was read stays, nothing is filled in.
        {"<frame-strings>4</frame-strings><frame-frets>3</frame-frets>"
         "<frame-note><string>4</string><fret>2</fret></frame-note>"
         "<frame-note><string>1</string><fret>9</fret></frame-note>",
         false, 4, 4, 0, "2 . . ."},
        // Children out of order, a string outside the diagram, a barre stop without start.
        {"<frame-frets>3</frame-frets><frame-strings>4</frame-strings>", false, 0, 0, 0, ""},
        {"<frame-strings>4</frame-strings><frame-frets>3</frame-frets>"
         "<frame-note><string>5</string><fret>1</fret></frame-note>",
         false, 4, 4, 0, ". . . ."},
        {"<frame-strings>4</frame-strings><frame-frets>3</frame-frets>"
         "<frame-note><string>2</string><fret>1</fret><barre type=\"stop\"/></frame-note>",
         false, 4, 4, 0, ". . 1 ."},
        {"<frame-strings>6</frame-strings><frame-frets>4</frame-frets>", false, 6, 5, 0, ". . . . . ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::string text = "<frame>" + c.frame + "</frame>";
        // Parsing happens here and not in the importer, so that the frame reader can be tried on a
        // bare element. The document has to stay alive while its root is being read.
        CVLXmlDocument document;
        ASSERT_TRUE(document.ParseBuffer(text.data(), text.size()));
        CGuitarChunkData chord;
        // The return value tells a full reading from one that broke off. After false the chord
        // still holds what was read up to that point, and the checks below compare that too.
        EXPECT_EQ(CMusicXmlImport::ReadFrame(document.GetRoot(), chord), c.complete);
        EXPECT_EQ(chord.GetStringCount(), c.strings);
        EXPECT_EQ(chord.GetFretCount(), c.rows);
        EXPECT_EQ(chord.GetFirstFret(), c.firstFret);
        std::string entries;
        for (int i = 0; i < chord.GetStringCount(); ++i) {
            const std::uint16_t entry = chord.strings[std::size_t(i)];
            if (i > 0)
                entries += " ";
            // The mute mark is tested first; only a played entry has a row worth printing, which
            // the mask cuts out of the other bits.
            if (entry & CGuitarChunkData::kMarkMuted)
                entries += "-";
            else if (entry & CGuitarChunkData::kMarkPlayed)
                entries += std::to_string(entry & CGuitarChunkData::kFretMask);
            else
                entries += ".";
            // The upper bits hold the entry at which a barre ends and are 0 without one. A barre
            // from string 6 to string 1 sits in entry 0 and points to entry 5, printed as 1b5.
            if (entry >> CGuitarChunkData::kBarreEndShift)
                entries += "b" + std::to_string(entry >> CGuitarChunkData::kBarreEndShift);
        }
        EXPECT_EQ(entries, c.entries);
    }
}

// Several symbols can be due at the same time, here all three at the second half note. They must
// not lie on top of each other, nor spread back beyond the note before.
TEST(MusicXmlImport, ChordSymbolsAtOnePositionSpreadBeforeIt)
{
    const std::string chord = "<harmony print-frame=\"no\"><root><root-step>%</root-step></root>"
                              "<kind>major</kind></harmony>";
    auto harmony = [&](const char* step) {
        std::string text = chord;
        // The percent sign holds the place of the root letter. Only the first one is replaced, and
        // the lambda works on a copy, so the pattern stays good for the next call.
        text.replace(text.find('%'), 1, step);
        return text;
    };
    const ImportedScore s = importText(onePart(std::string("<measure>") + kAttributes44 +
                                               note("C", 4, 2, "half") + harmony("C") + harmony("D") +
                                               harmony("E") + note("D", 4, 2, "half") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<std::pair<int, std::uint32_t>> symbols;
    std::vector<std::uint32_t> columns;
    for (const CMeasureChunk* chunk : s.measure(0, 0)->GetChunks()) {
        if (const auto* symbol = dynamic_cast<const CGuitarChordChunk*>(chunk)) {
            symbols.emplace_back(symbol->GetChord().root, symbol->GetPosition());
            // A harmony that asks for no frame is shown in mode 3.
            EXPECT_EQ(symbol->GetDisplayMode(), 3);
        }
        if (dynamic_cast<const CVerticalEventChunk*>(chunk))
            columns.push_back(chunk->GetPosition());
    }
    // The sizes are asserted because the lines below index both lists.
    ASSERT_EQ(columns.size(), 2u);
    ASSERT_EQ(symbols.size(), 3u);
    // The last read leftmost, the first read at the second column, all after the first column.
    std::sort(symbols.begin(), symbols.end(), [](auto a, auto b) { return a.second < b.second; });
    EXPECT_EQ(symbols[0].first, 3);
    EXPECT_EQ(symbols[1].first, 2);
    EXPECT_EQ(symbols[2].first, 1);
    EXPECT_GT(symbols[0].second, columns[0]);
    EXPECT_LT(symbols[0].second, symbols[1].second);
    EXPECT_LT(symbols[1].second, symbols[2].second);
    EXPECT_LE(symbols[2].second, columns[1]);
}

// Spacing moves the columns away from their times; each chord symbol stays on its note, and a change
// during a held note stays between that note and the barline.
TEST(MusicXmlImport, ChordSymbolsFollowTheirNotesWhenSpaced)
{
    // The offset counts in divisions and shifts the symbol from the place where the harmony is
    // written. All three harmonies come before the first note, so only the offset tells them
    // apart.
    auto harmony = [](const char* step, int offset) {
        return std::string("<harmony print-frame=\"no\"><root><root-step>") + step +
               "</root-step></root><kind>major</kind><offset>" + std::to_string(offset) + "</offset></harmony>";
    };
    const std::string attributes = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4"
                                   "</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    // At 2 divisions to the quarter the offsets 0, 4 and 6 mean beats one, three and four. The
    // notes begin at 0, 2, 3 and 4 divisions, so G meets the half note and F falls inside it,
    // where no column exists to hold on to.
    const ImportedScore s = importText(onePart(
        "<measure>" + attributes + harmony("C", 0) + harmony("G", 4) + harmony("F", 6) +
        note("C", 4, 2, "quarter") + note("D", 4, 1, "eighth") + note("E", 4, 1, "eighth") +
        note("G", 4, 4, "half") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // Keyed by root, so the checks don't depend on the order of the symbols in the measure: 1 is
    // C, 4 is F and 5 is G.
    std::map<int, std::uint32_t> symbols; // root letter -> position
    std::vector<std::uint32_t> columns;
    for (const CMeasureChunk* chunk : s.measure(0, 0)->GetChunks()) {
        if (const auto* symbol = dynamic_cast<const CGuitarChordChunk*>(chunk))
            symbols[symbol->GetChord().root] = symbol->GetPosition();
        if (dynamic_cast<const CVerticalEventChunk*>(chunk))
            columns.push_back(chunk->GetPosition());
    }
    ASSERT_EQ(columns.size(), 4u);
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[1], columns[0]); // C on the quarter
    EXPECT_EQ(symbols[5], columns[3]); // G on the half note
    EXPECT_GT(symbols[4], columns[3]); // F while the half note sounds
    EXPECT_LT(symbols[4], 32768u);
}

// Runs enough measures through the import that lost or doubled spanners show up in the totals. The
// expected numbers follow from the loop bounds below, so a change to the pattern has to be carried
// into them.
TEST(MusicXmlImport, ALargeFileImportsCompletely)
{
    // Two parts of two staves, 500 measures of tied and beamed eighths: every note, tie and beam arrives.
    constexpr int kMeasures = 500;
    std::string text = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>"
                       "<score-part id=\"P1\"><part-name>A</part-name></score-part>"
                       "<score-part id=\"P2\"><part-name>B</part-name></score-part></part-list>";
    // Both parts get the same music, so all four staves can be checked against the same totals.
    for (const char* id : {"P1", "P2"}) {
        text += std::string("<part id=\"") + id + "\">";
        for (int m = 0; m < kMeasures; ++m) {
            text += "<measure>";
            if (m == 0)
                text += "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                        "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                        "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
            for (int staff = 1; staff <= 2; ++staff) {
                // A measure has eight divisions, so stepping back 8 returns to its start for the
                // second staff.
                if (staff == 2)
                    text += "<backup><duration>8</duration></backup>";
                for (int n = 0; n < 8; ++n) {
                    // The last eighth has the pitch of the next measure's first, which it is tied to.
                    const int step = (m + (n == 7 ? 1 : n)) % 7;
                    // Each staff keeps one octave throughout, so two notes of the same step have
                    // the same pitch. The ties across the barline rely on this.
                    text += std::string("<note><pitch><step>") + "CDEFGAB"[step] + "</step><octave>" +
                            (staff == 1 ? "5" : "3") + "</octave></pitch><duration>1</duration>";
                    // The last measure starts no tie and the first stops none, which leaves one
                    // tie for each barline between measures: 499 on each staff.
                    if (n == 7 && m + 1 < kMeasures)
                        text += "<tie type=\"start\"/>";
                    if (n == 0 && m > 0)
                        text += "<tie type=\"stop\"/>";
                    // Odd eighths end the beam that the even ones begin, so a measure has four
                    // beams of two notes.
                    text += "<voice>" + std::to_string(staff) + "</voice><type>eighth</type><staff>" +
                            std::to_string(staff) + "</staff><beam number=\"1\">" + (n % 2 ? "end" : "begin") +
                            "</beam></note>";
                }
            }
            text += "</measure>";
        }
        text += "</part>";
    }
    text += "</score-partwise>";
    const ImportedScore s = importText(text);
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.grid().GetStaffCount(), 4);
    ASSERT_EQ(s.grid().GetSystemCount(), kMeasures);
    for (int staff = 0; staff < 4; ++staff) {
        SCOPED_TRACE(staff);
        int heads = 0;
        for (int m = 0; m < kMeasures; ++m)
            for (const CMeasureChunk* chunk : s.measure(staff, m)->GetChunks())
                if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot)))
                            heads += static_cast<int>(stem->GetNotes().size());
        EXPECT_EQ(heads, 8 * kMeasures);
        EXPECT_EQ(spannersOf<CTieChunkData>(s.grid().GetStaff(staff)).size(), std::size_t(kMeasures - 1));
        EXPECT_EQ(spannersOf<CBeamChunkData>(s.grid().GetStaff(staff)).size(), std::size_t(4 * kMeasures));
        // Every tie ended up with both of its heads.
        for (const CTieChunkData* tie : spannersOf<CTieChunkData>(s.grid().GetStaff(staff)))
            ASSERT_TRUE(tie->GetNote(0) && tie->GetNote(1));
    }
}

// On a tablature staff the string and the fret make the note. The helper gives the same pitch to
// all of them, so a result built from the pitch couldn't produce the different frets expected
// below.
TEST(MusicXmlImport, TablatureNotesAreFretsOnStrings)
{
    // The slur text comes before the technical element inside the same notations, as both belong
    // to one note.
    auto tab = [](int string, int fret, bool chord, int duration, const char* type, const char* slur = "") {
        return std::string("<note>") + (chord ? "<chord/>" : "") +
               "<pitch><step>E</step><octave>4</octave></pitch><duration>" + std::to_string(duration) +
               "</duration><voice>1</voice><type>" + type + "</type><notations>" + slur +
               "<technical><string>" + std::to_string(string) + "</string><fret>" + std::to_string(fret) +
               "</fret></technical></notations></note>";
    };
    const ImportedScore s = importText(onePart(
        "<measure><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef><sign>TAB</sign><line>5</line></clef><staff-details><staff-lines>6</staff-lines>"
        "</staff-details></attributes>" +
        tab(1, 0, false, 2, "half", "<slur number=\"1\" type=\"start\"/>") + tab(6, 3, true, 2, "half") +
        tab(3, 12, false, 2, "half", "<slur number=\"1\" type=\"stop\"/>") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // The TAB clef alone makes the staff a tablature staff; the line count comes from the staff
    // details.
    ASSERT_TRUE(s.grid().GetStaff(0)->IsTablatureStaff());
    EXPECT_EQ(s.measure(0, 0)->GetVisibleStaffLineCount(), 6);
    std::vector<std::string> stems;
    for (const CMeasureChunk* chunk : s.measure(0, 0)->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            // Columns of this staff carry tablature stems, not ordinary ones, so the cast fails
            // for a note that was built as a head.
            const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(event->GetVoiceElement(0));
            ASSERT_NE(stem, nullptr);
            std::string text = std::to_string(stem->GetDurationCode()) + ":";
            // Prints string and fret for each note after the stem's duration code, 3 being a half.
            // String numbers are turned round: s in the file becomes 6 - s, so string 3 is also 3
            // here.
            for (const CTabulatureNoteChunk* note : stem->GetNotes())
                text += " " + std::to_string(note->GetString()) + "/" + std::to_string(note->GetFret());
            stems.push_back(text);
        }
    // String 1 is the top line (5), string 6 the bottom one (0); the chord tone joins the stem.
    EXPECT_EQ(stems, (std::vector<std::string>{"3: 5/0 0/3", "3: 3/12"}));
    // A slur joins fretted notes as it joins heads.
    const auto slurs = spannersOf<CSlurChunkData>(s.grid().GetStaff(0));
    ASSERT_EQ(slurs.size(), 1u);
    EXPECT_EQ(slurs[0]->GetBeginAnchor()->GetMeasure(), s.measure(0, 0));
    EXPECT_EQ(slurs[0]->GetEndAnchor()->GetMeasure(), s.measure(0, 0));
}

// Unpitched notes have a place on the staff and an instrument instead of a pitch. The drum map has
// to link the two, so that a note drawn there plays the right key.
TEST(MusicXmlImport, PercussionNotesFillTheDrumMap)
{
    auto drum = [](const char* step, int octave, const char* instrument) {
        return std::string("<note><unpitched><display-step>") + step + "</display-step><display-octave>" +
               std::to_string(octave) + "</display-octave></unpitched><duration>1</duration><instrument id=\"" +
               instrument + "\"/><voice>1</voice><type>quarter</type></note>";
    };
    // The four notes cover the ways an instrument can be known: two with a MIDI key, I99 declared
    // without any, and I77 named by a note but declared nowhere. None of them may make the import
    // fail.
    const std::string text =
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\">"
        "<part-name>Drums</part-name>"
        "<score-instrument id=\"P1-I36\"><instrument-name>Kick</instrument-name></score-instrument>"
        "<score-instrument id=\"P1-I39\"><instrument-name>Snare</instrument-name></score-instrument>"
        "<score-instrument id=\"P1-I99\"><instrument-name>Keyless</instrument-name></score-instrument>"
        "<midi-instrument id=\"P1-I36\"><midi-unpitched>36</midi-unpitched><midi-program>5</midi-program>"
        "</midi-instrument><midi-instrument id=\"P1-I39\"><midi-unpitched>39</midi-unpitched>"
        "</midi-instrument></score-part></part-list><part id=\"P1\"><measure><attributes>"
        "<divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><clef>"
        "<sign>percussion</sign></clef></attributes>" +
        drum("F", 4, "P1-I36") + drum("C", 5, "P1-I39") + drum("G", 5, "P1-I99") + drum("A", 4, "P1-I77") +
        "</measure></part></score-partwise>";
    const ImportedScore s = importText(text);
    ASSERT_TRUE(s.ok) << s.error;
    // The last digits of the positions below count steps above E4, the bottom line: F4 is 1, A4 is
    // 3, C5 is 5 and G5 is 9. The file's keys are 1-based, so 36 is stored as 35 and 39 as 38.
    const CDrumSetMap& map = s.grid().GetStaff(0)->GetDrumSetMap();
    // F4 is the first space above the bottom line of five, C5 the third; keys are 0-based, 255 for an
    // instrument without one.
    EXPECT_EQ(map.GetDrumNote(5, 0x88001), 35);
    EXPECT_EQ(map.GetDrumNote(5, 0x88005), 38);
    EXPECT_EQ(map.GetDrumNote(5, 0x88009), 255);
    EXPECT_EQ(map.GetDrumNote(5, 0x88003), 255);
}

// A tuplet may be marked with start and stop or only implied by the time modification of its
// notes. In both cases it must gather elements of one voice and leave the notes sounding beneath
// them alone.
TEST(MusicXmlImport, TupletsHoldOnlyTheNotesOfTheirVoice)
{
    // Triplet eighths in the time of a quarter (3 divisions); `extra` holds the tuplet marks if any.
    auto triplet = [](const char* step, int duration, const char* type, const std::string& extra = "",
                      const std::string& technical = "") {
        return std::string("<note><pitch><step>") + step + "</step><octave>5</octave></pitch><duration>" +
               std::to_string(duration) + "</duration><voice>1</voice><type>" + type +
               "</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
               "</time-modification><notations>" +
               extra + technical + "</notations></note>";
    };
    // Plain quarters of 3 divisions in voice 2. They overlap the triplets in time and share
    // columns with them, which is where a search by column would pick them up wrongly.
    auto lower = [](const char* step) {
        return std::string("<note><pitch><step>") + step +
               "</step><octave>4</octave></pitch><duration>3</duration><voice>2</voice><type>quarter</type>"
               "</note>";
    };
    const std::string attributes =
        "<attributes><divisions>3</divisions><time><beats>2</beats><beat-type>4"
        "</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    // Voice 1: a marked triplet, then a quarter and an eighth under time-modification alone; voice 2:
    // two plain quarters under them, which keep their time.
    const ImportedScore s = importText(
        onePart("<measure>" + attributes + triplet("G", 1, "eighth", "<tuplet type=\"start\"/>") +
                triplet("A", 1, "eighth") + triplet("B", 1, "eighth", "<tuplet type=\"stop\"/>") +
                triplet("C", 2, "quarter") + triplet("D", 1, "eighth") +
                "<backup><duration>6</duration></backup>" + lower("E") + lower("F") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const auto tuplets = spannersOf<CTupletChunkData>(s.grid().GetStaff(0));
    ASSERT_EQ(tuplets.size(), 2u);
    // Each element is checked as well as the tuplet itself, since a tuplet with the right voice
    // could still contain a note of the other one.
    for (const CTupletChunkData* tuplet : tuplets) {
        EXPECT_EQ(tuplet->GetVoice(), 0);
        for (const CDurationChunk* element : tuplet->GetElements())
            EXPECT_EQ(element->GetVoice(), 0);
    }
    // The marked group has 3 notes and the implied one 2, a quarter and an eighth that together
    // last three eighths. The sum is compared so that the order of the two in the list doesn't
    // matter.
    EXPECT_EQ(tuplets[0]->GetElements().size() + tuplets[1]->GetElements().size(), 5u);
    // Thirds of a quarter (32 128ths) in voice 1; voice 2's quarters keep their length and their time.
    EXPECT_EQ(
        describeMeasure(s.measure(0, 0)),
        "0: v0 s5 79 v1 s4 64;t14336: v0 s5 81;t28672: v0 s5 83;32: v0 s4 72 v1 s4 65;t71680: v0 s5 74;");

    // Tablature triplets written with time-modification alone, then a plain quarter after them.
    const ImportedScore tab = importText(onePart(
        "<measure><attributes><divisions>3</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
        "<clef><sign>TAB</sign><line>5</line></clef><staff-details><staff-lines>6</staff-lines>"
        "</staff-details></attributes>" +
        triplet("E", 1, "eighth", "", "<technical><string>1</string><fret>0</fret></technical>") +
        triplet("F", 1, "eighth", "", "<technical><string>1</string><fret>1</fret></technical>") +
        triplet("G", 1, "eighth", "", "<technical><string>1</string><fret>3</fret></technical>") +
        "<note><pitch><step>A</step><octave>4</octave></pitch><duration>3</duration><voice>1</voice>"
        "<type>quarter</type><notations><technical><string>3</string><fret>2</fret></technical></notations>"
        "</note></measure>"));
    ASSERT_TRUE(tab.ok) << tab.error;
    // One group and not two: the plain quarter has no time modification, so it ends the triplet
    // and stays outside it.
    const auto tabTuplets = spannersOf<CTupletChunkData>(tab.grid().GetStaff(0));
    ASSERT_EQ(tabTuplets.size(), 1u);
    EXPECT_EQ(tabTuplets[0]->GetElements().size(), 3u);
    std::vector<std::int32_t> times;
    // Times are in ticks. The triplet divides the 43008 ticks of a quarter into thirds, so its
    // notes fall at 0, 14336 and 28672, and the quarter follows at 43008.
    for (const CVerticalEventChunk* event : tab.measure(0, 0)->GetVerticalEvents())
        times.push_back(event->GetTime());
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 32 * 1344 / 3, 64 * 1344 / 3, 32 * 1344}));
}

namespace {

// A progress sink whose user cancels once so many steps have been taken.
class CancellingSink : public IProgressSink
{
public:
    explicit CancellingSink(int after) : m_after(after) {}
    void BeginStage(int) override {}
    // The count alone drives the cancelling, so the other calls can stay empty. Steps of any size
    // add up, which makes the moment independent of how the work is divided into stages.
    void Step(int n) override { m_steps += n; }
    void EndStage() override {}
    void SetStatusText(const CString&) override {}
    void SetStatusTextId(UINT) override {}
    CString GetStatusText() const override { return CString(); }
    // Turns true when the limit is reached and stays so, since the count only grows in this test.
    // The import notices it whenever it next asks.
    BOOL IsCancelled() const override { return m_steps >= m_after; }

private:
    int m_after;
    int m_steps = 0;
};

} // namespace

// Shows that cancelling ends the import with its own message and keeps the measures already built.
// A caller has to deal with a partly filled score after a failure.
TEST(MusicXmlImport, CancellingStopsALongPartBetweenMeasures)
{
    std::string measures;
    for (int m = 0; m < 200; ++m)
        measures +=
            "<measure>" + std::string(m == 0 ? kAttributes44 : "") + note("C", 5, 4, "whole") + "</measure>";
    const std::string text = onePart(measures);
    // The part list takes the first step, each measure one more: the fifth step comes after measure 4.
    CancellingSink sink(5);
    // The importer is built by hand because a sink has to be passed in. Sink and score are handed
    // over as pointers, and being declared before the importer they outlive it.
    CScore score;
    // The transaction takes its ids from the score's counter and is pointed at this score through
    // the override, which has to be set before the import runs.
    CUndoTransaction transaction(nullptr, nullptr, score.GetIdCounter());
    transaction.SetScoreOverride(&score);
    CMusicXmlImport importer(&score, &sink);
    EXPECT_FALSE(importer.ImportBuffer(&transaction, text.data(), text.size(), "long.xml"));
    EXPECT_EQ(importer.GetErrorMessage().str(), "long.xml: the import was cancelled");
    ASSERT_EQ(score.GetPartCount(), 1);
    // Steps after measure m are m + 1, so the limit of 5 is met after measure 4. Four systems show
    // that the check comes between measures and that the remaining 196 were not read in.
    EXPECT_EQ(score.GetPart(0)->GetSystemManager().GetSystemCount(), 4);
}
