// What the import leaves in the score beside the notes: clefs where the file changes them, numbers from 1
// (0 for a pickup), hidden notes and rests, the title and composer, and the message of what it changed.
#include "tests/interchange/musicxml/MusicXmlFixture.h"

#include "elements/BarlineChunk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace vl::test;

namespace {

// The attributes text is spliced in straight after "<note", so a non-empty value must begin with a
// space, as in " print-object=\"no\"". The duration of 1 agrees with the type "quarter" only while
// the divisions in force are 1, which kStart sets.
std::string quarter(const char* step, int octave, const std::string& attributes = "")
{
    return "<note" + attributes + "><pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type></note>";
}

// The attributes element is left open so that a test can add a clef before closing it; every user
// must supply "</attributes>" itself. At 2/4 with one division to the quarter, two calls of
// quarter() fill a measure.
const char* kStart =
    "<attributes><divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time>";

} // namespace

TEST(MusicXmlImportModel, AClefAtAMeasureStartChangesTheClefThereAndLeavesTheMeasuresBefore)
{
    const ImportedScore s = importText(
        onePart(std::string("<measure number=\"1\">") + kStart +
                "<clef><sign>G</sign><line>2</line></clef></attributes>" + quarter("C", 5) + quarter("E", 5) +
                "</measure><measure number=\"2\"><attributes><clef><sign>F</sign>" +
                "<line>4</line></clef></attributes>" + quarter("C", 3) + quarter("E", 3) + "</measure>"));
    // Stop here on a failed import: measure() goes through part(), which is null when the score
    // has no part.
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.measure(0, 0)->GetClefAt(0)->GetKind(), CClefChunk::kTreble);
    // The arguments are staff, then system. Each measure of the file has a system of its own here,
    // so (0, 1) is the second measure on the same staff.
    EXPECT_EQ(s.measure(0, 1)->GetClefAt(0)->GetKind(), CClefChunk::kBass);
    // A quarter lasts 32 of the 128th notes the listing counts in, so the second column stands at
    // 32. The heads are MIDI pitches: C5 is 12 * (5 + 1) = 72 and E5 is 76.
    EXPECT_EQ(describeMeasure(s.measure(0, 0)), "0: v0 s4 72;32: v0 s4 76;");
    EXPECT_EQ(describeMeasure(s.measure(0, 1)), "0: v0 s4 48;32: v0 s4 52;");
}

TEST(MusicXmlImportModel, APartWithoutAClefReadsInTheTrebleClef)
{
    const ImportedScore s = importText(onePart(std::string("<measure>") + kStart + "</attributes>" +
                                               quarter("C", 4) + quarter("G", 4) + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // This must be an assertion that ends the test, since the next line dereferences the clef.
    ASSERT_NE(s.measure(0, 0)->GetClefAt(0), nullptr);
    EXPECT_EQ(s.measure(0, 0)->GetClefAt(0)->GetKind(), CClefChunk::kTreble);
    EXPECT_EQ(describeMeasure(s.measure(0, 0)), "0: v0 s4 60;32: v0 s4 67;");
}

TEST(MusicXmlImportModel, MeasuresCountFromOneAndAPickupFromNothing)
{
    // These two measures serve both as a whole score and as what follows a pickup, so the same
    // music is numbered with and without one.
    const std::string two = std::string("<measure number=\"1\">") + kStart + "</attributes>" +
                            quarter("C", 5) + quarter("D", 5) + "</measure><measure number=\"2\">" +
                            quarter("E", 5) + quarter("F", 5) + "</measure>";
    const ImportedScore plain = importText(onePart(two));
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.grid().GetSystem(0)->GetBarNumber(), 1);
    EXPECT_EQ(plain.grid().GetSystem(1)->GetBarNumber(), 2);
    // The pickup holds one quarter of a 2/4 measure and is marked both number 0 and implicit. The
    // measure after it must still be bar 1, at system index 1 instead of 0.
    const ImportedScore pickup =
        importText(onePart(std::string("<measure number=\"0\" implicit=\"yes\">") + kStart + "</attributes>" +
                           quarter("G", 4) + "</measure>" + two));
    ASSERT_TRUE(pickup.ok) << pickup.error;
    EXPECT_EQ(pickup.grid().GetSystem(0)->GetBarNumber(), 0);
    EXPECT_EQ(pickup.grid().GetSystem(1)->GetBarNumber(), 1);
}

TEST(MusicXmlImportModel, NotesAndRestsNotPrintedStayHidden)
{
    const ImportedScore s = importText(onePart(
        std::string("<measure>") + kStart + "</attributes>" + quarter("C", 5, " print-object=\"no\"") +
        "<note print-object=\"no\"><rest/><duration>1</duration><voice>1</voice><type>quarter</type></note>" +
        "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const std::vector<CVerticalEventChunk*> events = s.measure(0, 0)->GetVerticalEvents();
    // Hidden elements keep their columns, so both must be present; the size is asserted first
    // because the next lines index the vector.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0]->GetVoiceElement(0)->IsHidden());
    EXPECT_TRUE(events[1]->GetVoiceElement(0)->IsHidden());
}

TEST(MusicXmlImportModel, TheWorkTitleAndTheComposerComeWithTheScore)
{
    // Two choices are set up here: a work title beside a movement title, where the work title must
    // win, and a lyricist placed before the composer, so taking the first creator would give "B".
    const std::string text =
        "<score-partwise version=\"4.0\"><work><work-title>Little Piece</work-title></work>"
        "<movement-title>Andante</movement-title><identification><creator type=\"lyricist\">B</creator>"
        "<creator type=\"composer\">Anna Example</creator></identification><part-list><score-part id=\"P1\">"
        "<part-name>Flute</part-name></score-part></part-list><part id=\"P1\"><measure>" +
        std::string(kStart) + "</attributes>" + quarter("C", 5) + quarter("D", 5) +
        "</measure></part></score-partwise>";
    const ImportedScore s = importText(text);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.score->GetTitle().str(), "Little Piece");
    EXPECT_EQ(s.score->GetComposer().str(), "Anna Example");
    EXPECT_EQ(s.grid().GetStaff(0)->GetName().str(), "Flute");
}

TEST(MusicXmlImportModel, EachKindOfChangeIsOneLineWithTheMeasureItFirstHappenedIn)
{
    // The warning list is driven directly, without an import. The first and third texts are equal,
    // so three additions make two entries, and the repeat from measure 7 leaves the first entry at
    // measure 3.
    CMusicXmlImportWarnings warnings;
    EXPECT_TRUE(warnings.IsEmpty());
    warnings.Add(CString("Microtones are rounded to the nearest semitone"), CString("3"));
    warnings.Add(CString("Notes with more than three dots are shown with three"), CString("5"));
    warnings.Add(CString("Microtones are rounded to the nearest semitone"), CString("7"));
    EXPECT_EQ(warnings.GetCount(), 2);
    // Lines follow the order in which each text was first added, and the last one has no newline
    // after it.
    EXPECT_EQ(warnings.Format(CString("a.musicxml")).str(),
              "a.musicxml was read with these changes:\n"
              "- Microtones are rounded to the nearest semitone (first in measure 3)\n"
              "- Notes with more than three dots are shown with three (first in measure 5)");
}

// The import spaces its systems after timing their columns, and spacing keeps every column's order: the
// times it leaves are the ones each measure computes afresh, with grace notes, voices, tuplets and
// measures longer than their time.
TEST(CMusicXmlImport, LeavesEveryMeasureTimedAsItsColumnsStand)
{
    for (const char* name : {"grace-and-cue-notes", "four-voices-on-a-staff", "piano-staves-voices-chords",
                             "tuplets-nested-with-counts", "measure-longer-than-its-time", "divisions-change"}) {
        // Names the input file in any failure below, since all the files share the same checks.
        SCOPED_TRACE(name);
        std::ifstream file(sourceDir() + "/tests/data/musicxml/collection/hand/" + name + ".musicxml");
        std::stringstream text;
        text << file.rdbuf();
        const ImportedScore imported = importText(text.str());
        ASSERT_TRUE(imported.ok) << imported.error;
        int measures = 0;
        for (int p = 0; p < imported.score->GetPartCount(); ++p) {
            CSystemManager& grid = imported.score->GetPart(p)->GetSystemManager();
            for (int y = 0; y < grid.GetSystemCount(); ++y)
                for (int s = 0; s < grid.GetStaffCount(); ++s)
                    if (CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s)) {
                        // The listing must be taken before the times are recomputed, as it is the
                        // only record of what the import left. Times that are not whole 128ths are
                        // listed as raw units after a "t", so tuplet columns are compared exactly
                        // too.
                        const std::string left = describeMeasure(measure);
                        measure->ComputeEventTimes();
                        EXPECT_EQ(describeMeasure(measure), left) << "system " << y << ", staff " << s;
                        ++measures;
                    }
        }
        // Without this count, a score with no measures would pass, because the loops would compare
        // nothing.
        EXPECT_GT(measures, 0);
    }
}
