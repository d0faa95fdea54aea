// How imported music is engraved where the file leaves it to the program: stem directions by the
// engraver's rule, the title and composer heading the first page, octave lines, trills, glissandi and
// tremolos on the notes the file puts them on, and hairpins kept at their notes through the spacing.
#include "elements/All8ChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GlissChunkData.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/SlurChunkData.h"
#include "elements/TieChunkData.h"
#include "elements/TrillChunkData.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/interchange/musicxml/MusicXmlFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vl::test;

namespace {

// A note of the treble staff in eighths (divisions 2); extra goes after the type (stem, beam, ...).
std::string engravingNote(const char* step, int octave, int duration, const std::string& extra = "",
                          int voice = 1, bool chord = false)
{
    // With two divisions to the quarter, 1, 2 and 4 units are an eighth, a quarter and a half. Any
    // other duration is typed whole, so beyond those three only 8 agrees with its type, and dotted
    // lengths cannot be made here.
    const char* type = duration == 1   ? "eighth"
                       : duration == 2 ? "quarter"
                       : duration == 4 ? "half"
                                       : "whole";
    // MusicXML fixes the order of a note's children: chord before pitch, then duration, voice and
    // type, with stem, beam and notations behind the type. That is why extra is appended last and
    // the chord mark has a parameter of its own.
    return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step + "</step><octave>" +
           std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>" + std::to_string(voice) + "</voice><type>" + type + "</type>" + extra +
           "</note>";
}

// Wraps notes in a complete treble measure of 4/4. At divisions 2 it holds 8 units, so the
// durations of each voice in the callers' tables add up to 8.
std::string engravingMeasure(const std::string& notes)
{
    return "<measure number=\"1\"><attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
           "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
           "</attributes>" +
           notes + "</measure>";
}

// "u" or "d" per stem of the measure, columns left to right, voices in slot order.
std::string engravingDirections(const CMeasure* measure)
{
    // Columns are walked first and slots second, so two voices of two halves interleave as "udud",
    // not "uudd". A slot that is empty or holds something other than a stem fails the cast and
    // adds no letter. The sign of the own length gives the direction, positive for up.
    std::string out;
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot)))
                out += stem->GetOwnStemLength() > 0 ? "u" : "d";
    return out;
}

// Eight units are four quarters at divisions 2, the full 4/4 measure, so the notes after it start
// again at the first beat as a second voice.
const std::string kBackup4 = "<backup><duration>8</duration></backup>";

} // namespace

TEST(MusicXmlEngraving, StemsWithoutADirectionFollowTheRule)
{
    const std::string b = "<beam number=\"1\">begin</beam>", c = "<beam number=\"1\">continue</beam>",
                      e = "<beam number=\"1\">end</beam>";
    // Distances count in staff steps from B4, the middle line. E4 with G5 is 4 below and 5 above,
    // so the stem goes down; D4 with F5 is 5 below and 4 above, so it goes up; equal distances, 4
    // and 4 or 5 and 5, go down. The beamed group C4 D4 C5 B4 reaches 6 below against 1 above, so
    // all four stems go up, even the C5 that would point down alone.
    struct Case
    {
        const char* what;
        std::string notes;
        const char* directions;
    } cases[] = {
        {"above, on and below the middle line",
         engravingNote("C", 5, 2) + engravingNote("B", 4, 2) + engravingNote("A", 4, 2) +
             engravingNote("D", 4, 2),
         "dduu"},
        {"the file's direction stands",
         engravingNote("C", 5, 2, "<stem>up</stem>") + engravingNote("E", 4, 2, "<stem>down</stem>") +
             engravingNote("G", 5, 4),
         "udd"},
        {"a chord goes by its note farthest from the middle",
         engravingNote("E", 4, 4) + engravingNote("G", 5, 4, "", 1, true) + engravingNote("D", 4, 4) +
             engravingNote("F", 5, 4, "", 1, true),
         "du"},
        {"a chord with extremes as far on both sides points down",
         engravingNote("E", 4, 4) + engravingNote("F", 5, 4, "", 1, true) + engravingNote("D", 4, 4) +
             engravingNote("G", 5, 4, "", 1, true),
         "dd"},
        {"a beamed group goes together by its farthest note",
         engravingNote("C", 4, 1, b) + engravingNote("D", 4, 1, c) + engravingNote("C", 5, 1, c) +
             engravingNote("B", 4, 1, e) + engravingNote("A", 4, 1, b) + engravingNote("C", 5, 1, c) +
             engravingNote("E", 5, 1, c) + engravingNote("G", 5, 1, e),
         "uuuudddd"},
        {"two voices: the upper up, the lower down whatever their notes",
         engravingNote("C", 5, 4) + engravingNote("C", 5, 4) + kBackup4 + engravingNote("G", 4, 4, "", 2) +
             engravingNote("G", 4, 4, "", 2),
         "udud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportedScore s = importText(onePart(engravingMeasure(c.notes)));
        // A failed import leaves the test at once, because the next line reads the score. A wrong
        // direction is only an EXPECT, so the remaining cases still run.
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(engravingDirections(s.measure(0, 0)), c.directions);
    }
}

TEST(MusicXmlEngraving, TheFirstPageShowsTitleAndComposerWhenTheFileHasThem)
{
    const std::string header = "<work><work-title>Aria</work-title></work><identification><creator "
                               "type=\"composer\">A. Composer</creator></identification>";
    const std::string text = onePart(engravingMeasure(engravingNote("C", 5, 4) + engravingNote("C", 5, 4)));
    // MusicXML wants work and identification ahead of part-list, so the header goes in right
    // before that tag. The insert works on a copy, which leaves text unchanged for the second
    // import below. If the tag were absent, find would return npos and insert would throw.
    const std::string withHeader = std::string(text).insert(text.find("<part-list>"), header);
    const ImportedScore titled = importText(withHeader);
    ASSERT_TRUE(titled.ok) << titled.error;
    EXPECT_EQ(titled.part()->GetParam(0), 1u);
    EXPECT_EQ(titled.part()->GetParam(1), 1u);
    // The same music without the header is the control: both params must be 0 here, which shows
    // that the 1s above come from the header and are not a default.
    const ImportedScore plain = importText(text);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.part()->GetParam(0), 0u);
    EXPECT_EQ(plain.part()->GetParam(1), 0u);
}

namespace {

// The spanners of one kind in the first staff, in list order.
template <class T> std::vector<T*> engravingSpanners(const ImportedScore& s)
{
    // Filters by dynamic_cast, so objects of classes derived from T are found too. Keeping the
    // list order lets the tests pick a spanner by index. The pointers are borrowed from the score
    // and must not be used after s is gone.
    std::vector<T*> found;
    for (CLongChunkData* data : s.grid().GetStaff(0)->GetSpanners())
        if (auto* kind = dynamic_cast<T*>(data))
            found.push_back(kind);
    return found;
}

// The sounding pitches of stems as "60 62 ...".
std::string engravingPitches(const std::vector<CStemChunk*>& stems)
{
    // A chord adds one number for each of its heads, so the numbers can outnumber the stems. The
    // separator goes in front of all but the first number, which leaves no trailing space for the
    // expected strings to carry.
    std::string out;
    for (const CStemChunk* stem : stems)
        for (const CNoteChunk* head : stem->GetNotes())
            out += (out.empty() ? "" : " ") + std::to_string(head->GetMidiPitch(false));
    return out;
}

} // namespace

TEST(MusicXmlEngraving, OctaveLinesTrillsGlissandiAndTremolosComeOnTheirNotes)
{
    const ImportedScore s = importText(
        vl::test::readFile(vl::test::sourceDir() +
                           "/tests/data/musicxml/engraving/octave-lines-trills-glissandi-tremolos.musicxml"));
    ASSERT_TRUE(s.ok) << s.error;

    // Every note keeps the pitch the file gives, written an octave nearer the staff under a line.
    std::vector<CStemChunk*> stems;
    // Takes only slot 0 of the first staff, system by system, so an index into stems is the place
    // of a note in the music. The checks further down rely on that: stems[13] carries the
    // single-stem tremolo, and stems[14] and stems[15] share the two-note one.
    for (int y = 0; y < s.grid().GetSystemCount(); ++y)
        for (const CVerticalEventChunk* event : s.measure(0, y)->GetVerticalEvents())
            if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(0)))
                stems.push_back(stem);
    // This has to be an ASSERT: the fixed indices below, up to 15, would read past the end of a
    // shorter vector.
    ASSERT_EQ(stems.size(), 20u);
    // In order: four notes under the 8va, two under the 8vb, 72 with the trill mark, 76 74 under
    // the wavy line, 60 72 for the glissando, 64 67 for the slide, 67 with its own strokes, 72 76
    // sharing theirs, 96 98 under the 15ma, and two plain notes.
    EXPECT_EQ(engravingPitches(stems), "84 86 88 89 55 57 72 76 74 60 72 64 67 67 72 76 96 98 76 77");
    // The two notes sound 84 and 72, twelve semitones apart, yet the low 16 bits of their
    // positions must be equal. The mask drops the high bits because the notes stand in different
    // columns.
    EXPECT_EQ(stems[0]->GetNotes()[0]->GetPosition() & 0xFFFF,
              stems[6]->GetNotes()[0]->GetPosition() & 0xFFFF)
        << "the C an octave up under 8va stands where the plain C does";

    // Octave lines: 8va, 8vb, and the 15ma as the nearest the score holds (8va, a warning).
    const std::vector<CAll8ChunkData*> octaves = engravingSpanners<CAll8ChunkData>(s);
    // The count is asserted before the loop because the loop runs over octaves but also indexes
    // octaveCases, which has just three rows.
    ASSERT_EQ(octaves.size(), 3u);
    const struct
    {
        std::int32_t kind;
        const char* pitches;
    } octaveCases[] = {{CAll8ChunkData::kAlta, "84 86 88 89"},
                       {CAll8ChunkData::kBassa, "55 57"},
                       {CAll8ChunkData::kAlta, "96 98"}};
    for (std::size_t i = 0; i < octaves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(octaves[i]->GetVariant(), octaveCases[i].kind);
        EXPECT_EQ(engravingPitches(octaves[i]->GetStems()), octaveCases[i].pitches);
    }

    // A trill mark alone holds its note (with the upper note's sharp); one with a wavy line runs to the
    // line's stop.
    const std::vector<CTrillChunkData*> trills = engravingSpanners<CTrillChunkData>(s);
    // The list order puts the mark without a line first. Its trill holds the one stem 72, while
    // the wavy line's trill holds two, 76 and 74, so a line that stopped one note early would show
    // as a missing number.
    ASSERT_EQ(trills.size(), 2u);
    EXPECT_EQ(engravingPitches(trills[0]->GetStems()), "72");
    EXPECT_EQ(trills[0]->GetAccidental(), vl::kSharp);
    EXPECT_EQ(engravingPitches(trills[1]->GetStems()), "76 74");

    // A glissando and a slide join their two heads.
    const std::vector<CGlissChunkData*> glissandi = engravingSpanners<CGlissChunkData>(s);
    // Both elements become the same kind of spanner, so one cast finds the two. Note 0 is the head
    // where the line begins and note 1 the head where it ends: 60 to 72, then 64 to 67.
    ASSERT_EQ(glissandi.size(), 2u);
    EXPECT_EQ(glissandi[0]->GetNote(0)->GetMidiPitch(false), 60);
    EXPECT_EQ(glissandi[0]->GetNote(1)->GetMidiPitch(false), 72);
    EXPECT_EQ(glissandi[1]->GetNote(0)->GetMidiPitch(false), 64);
    EXPECT_EQ(glissandi[1]->GetNote(1)->GetMidiPitch(false), 67);

    // Strokes through one stem, and between two.
    EXPECT_EQ(stems[13]->GetArticulations().Get(CArticulationSet::kTremolo), 3);
    const std::vector<CLongTremoloChunkData*> tremolos = engravingSpanners<CLongTremoloChunkData>(s);
    // Exactly one, because the strokes on stems[13] are kept as an articulation count of that stem
    // and not as a spanner. The ends are then compared as pointers, which also fixes which stem
    // comes first.
    ASSERT_EQ(tremolos.size(), 1u);
    EXPECT_EQ(tremolos[0]->GetStem(0), stems[14]);
    EXPECT_EQ(tremolos[0]->GetStem(1), stems[15]);
    EXPECT_EQ(tremolos[0]->GetStrokes(), 2);
}

TEST(MusicXmlEngraving, TwoNoteTremoloStemsEndOnTheLineOfTheirStrokes)
{
    // Half notes alternating in a two-note tremolo: like a beam's stems, the tips lie on a line sloping
    // at most half a space, the stem whose own tip would leave a steeper line reaching further; no stem
    // ends short of its own length.
    const auto tremoloNote = [](const char* step, int octave, const char* type) {
        // Each note is typed as a half but lasts 2 units, a quarter, because the 2:1 time
        // modification halves it. The pair therefore fills 4 units, and the C5 half added by the
        // test brings the measure to 8.
        return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch><duration>2</duration><voice>1</voice><type>half</type><time-modification>"
               "<actual-notes>2</actual-notes><normal-notes>1</normal-notes></time-modification><notations>"
               "<ornaments><tremolo type=\"" +
               type + "\">2</tremolo></ornaments></notations></note>";
    };
    // A staff step is half a space, 256 in the check below. With equal own lengths, tips a third
    // apart differ by 2 steps or 512, so one stem must grow by at least 256; a fourth gives 768
    // and asks for 512. Notes a step apart differ by exactly 256, which the slope allows, so
    // neither stem grows.
    struct Case
    {
        const char* what;
        const char* steps;
        int octaves[2];
        bool lengthened;
    } cases[] = {
        {"stems down, rising a third", "CE", {5, 5}, true},
        {"stems down, falling a third", "EC", {5, 5}, true},
        {"stems up, rising a fourth", "EA", {4, 4}, true},
        {"stems up, falling a fourth", "AE", {4, 4}, true},
        {"a step apart: each its own length", "DC", {5, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first(1, c.steps[0]), second(1, c.steps[1]);
        const ImportedScore s = importText(onePart(
            engravingMeasure(tremoloNote(first.c_str(), c.octaves[0], "start") +
                             tremoloNote(second.c_str(), c.octaves[1], "stop") + engravingNote("C", 5, 4))));
        ASSERT_TRUE(s.ok) << s.error;
        // Laying out its row arranges the tremolo on its stems.
        s.score->Repaginate(nullptr);
        // Pagination has to come first because the rows are reached through its pages and lines.
        // Each line's first staff row is then laid out, the staff that holds the tremolo, before
        // any extent or tip is read.
        for (int p = 0; p < s.score->GetPageCount(); ++p)
            for (int i = 0; i < s.score->GetPage(p)->GetLineCount(); ++i)
                s.score->GetPage(p)->GetLine(i)->GetFirstStaffRow()->EnsureLaidOut();
        const std::vector<CLongTremoloChunkData*> tremolos = engravingSpanners<CLongTremoloChunkData>(s);
        ASSERT_EQ(tremolos.size(), 1u);
        const CStemChunk* stems[] = {tremolos[0]->GetStem(0), tremolos[0]->GetStem(1)};
        // Both ends are dereferenced from here on, so a tremolo that has lost a stem stops the
        // test instead of crashing it.
        ASSERT_TRUE(stems[0] && stems[1]);
        EXPECT_EQ(stems[0]->IsStemDown(), stems[1]->IsStemDown());
        const bool down = stems[0]->IsStemDown();
        // The tip is the end away from the head: the bottom extent of a stem pointing down, the
        // top extent of one pointing up. One direction serves both stems since the line above
        // expects them to agree.
        const auto tip = [down](const CStemChunk* stem) {
            return down ? stem->GetBottomExtent() : stem->GetTopExtent();
        };
        EXPECT_LE(std::abs(tip(stems[1]) - tip(stems[0])), 256);
        bool longer = false;
        for (const CStemChunk* stem : stems) {
            // Lengths are compared by size because their sign carries the direction. The flag
            // turns true when at least one stem exceeds its own length, so it does not say which
            // of the two gave way.
            EXPECT_GE(std::abs(stem->GetEffectiveLength()), std::abs(stem->GetStemLength()));
            longer = longer || std::abs(stem->GetEffectiveLength()) > std::abs(stem->GetStemLength());
        }
        EXPECT_EQ(longer, c.lengthened);
        // The tremolo keeps its own copy of the two tips for its strokes. They must match the
        // stems exactly, or the strokes would part from the stem ends.
        EXPECT_EQ(tremolos[0]->GetFirstTip(), tip(stems[0]));
        EXPECT_EQ(tremolos[0]->GetSecondTip(), tip(stems[1]));
    }
}

TEST(MusicXmlEngraving, HairpinsAndOctaveLinesKeepTheirNotesThroughTheSpacing)
{
    // The spacing moves the columns after the lines were anchored: each line still begins just before
    // the column the file starts it at and ends by the column it stops it at (or after the last column).
    const std::string crescendo = "<direction placement=\"below\"><direction-type><wedge type=\"crescendo\" "
                                  "number=\"1\"/></direction-type></direction>";
    const std::string stop = "<direction placement=\"below\"><direction-type><wedge type=\"stop\" "
                             "number=\"1\"/></direction-type></direction>";
    // The MusicXML type tells which way the written notes move from the sounding ones, so the 8va
    // line, whose notes are written lower than they sound, has the type "down".
    const std::string up = "<direction><direction-type><octave-shift type=\"down\" size=\"8\" "
                           "number=\"1\"/></direction-type></direction>";
    const std::string down = "<direction><direction-type><octave-shift type=\"stop\" size=\"8\" "
                             "number=\"1\"/></direction-type></direction>";
    struct Case
    {
        const char* what;
        std::string notes;
        // Columns count from 0, and stop is one past the last column covered. In the first case
        // the crescendo stands before D, column 1, and the stop follows F, column 3, giving 1 and
        // 4. A stop equal to the number of columns means the line runs to the measure's end.
        std::size_t start, stop; // the columns the file starts and stops the line at
    } cases[] = {
        {"hairpin inside the measure",
         engravingNote("C", 5, 2) + crescendo + engravingNote("D", 5, 1) + engravingNote("E", 5, 1) +
             engravingNote("F", 5, 2) + stop + engravingNote("G", 5, 2),
         1, 4},
        {"hairpin to the measure's end",
         crescendo + engravingNote("C", 5, 4) + engravingNote("D", 5, 2) + engravingNote("E", 5, 1) +
             engravingNote("F", 5, 1) + stop,
         0, 4},
        {"octave line over the middle notes",
         engravingNote("C", 5, 1) + engravingNote("D", 5, 1) + up + engravingNote("E", 5, 2) +
             engravingNote("F", 5, 1) + down + engravingNote("G", 5, 1) + engravingNote("A", 5, 2),
         2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportedScore s = importText(onePart(engravingMeasure(c.notes)));
        ASSERT_TRUE(s.ok) << s.error;
        const std::vector<CVerticalEventChunk*> events = s.measure(0, 0)->GetVerticalEvents();
        // The cast to the common line class finds hairpins and octave lines alike, so one loop
        // serves all the cases.
        std::vector<CLineChunkData*> lines;
        for (CLongChunkData* data : s.grid().GetStaff(0)->GetSpanners())
            if (auto* line = dynamic_cast<CLineChunkData*>(data))
                lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u);
        const std::uint32_t begin = lines[0]->GetBeginAnchor()->GetPosition();
        const std::uint32_t end = lines[0]->GetEndAnchor()->GetPosition();
        EXPECT_LT(begin, events[c.start]->GetPosition());
        // A line from the first column has no column before it, and start - 1 would wrap around in
        // the unsigned type.
        if (c.start > 0) {
            EXPECT_GT(begin, events[c.start - 1]->GetPosition());
        }
        EXPECT_GT(end, events[c.stop - 1]->GetPosition());
        // In the case that runs to the measure's end, stop is 4 with four columns, so there is no
        // column to compare with. Elsewhere the end may reach the stop column's position plus one,
        // but no further.
        if (c.stop < events.size()) {
            EXPECT_LE(end, events[c.stop]->GetPosition() + 1);
        }
    }
}

TEST(MusicXmlEngraving, DashedAndDottedSlursAndTiesKeepTheirLineType)
{
    struct Case
    {
        const char* what;
        std::string notations;
        bool tie;
        CArcChunkData::LineStyle style;
    } cases[] = {
        {"a plain slur", "<slur type=\"start\" number=\"1\"/>", false, CArcChunkData::kSolid},
        {"a dashed slur", "<slur type=\"start\" number=\"1\" line-type=\"dashed\"/>", false,
         CArcChunkData::kDashed},
        {"a dotted slur", "<slur type=\"start\" number=\"1\" line-type=\"dotted\"/>", false,
         CArcChunkData::kDotted},
        {"a wavy slur draws solid", "<slur type=\"start\" number=\"1\" line-type=\"wavy\"/>", false,
         CArcChunkData::kSolid},
        {"a dashed tie", "<tied type=\"start\" line-type=\"dashed\"/>", true, CArcChunkData::kDashed},
        {"a dotted tie", "<tied type=\"start\" line-type=\"dotted\"/>", true, CArcChunkData::kDotted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // MusicXML splits a tie in two, a tie element for the sound and a tied notation for the
        // drawing, and only the notation carries the line type. A slur has the notation alone.
        const std::string first = c.tie ? "<tie type=\"start\"/><notations>" + c.notations + "</notations>"
                                        : "<notations>" + c.notations + "</notations>";
        // The closing element names no line type, so the style expected below has to come from the
        // start.
        const std::string second = c.tie ? "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>"
                                         : "<notations><slur type=\"stop\" number=\"1\"/></notations>";
        // A tie needs the same pitch at both ends, so it goes from C to C, while the slur goes to
        // E and cannot be mistaken for one.
        const ImportedScore s = importText(onePart(engravingMeasure(
            engravingNote("C", 5, 4, first) + engravingNote(c.tie ? "C" : "E", 5, 4, second))));
        ASSERT_TRUE(s.ok) << s.error;
        std::vector<CArcChunkData*> arcs;
        for (CLongChunkData* data : s.grid().GetStaff(0)->GetSpanners())
            if (auto* arc = dynamic_cast<CArcChunkData*>(data))
                arcs.push_back(arc);
        ASSERT_EQ(arcs.size(), 1u);
        // Slurs and ties both pass the cast to the arc class, so the style could be right on the
        // wrong kind. This comparison fails both for a tie read as a slur and for the reverse.
        EXPECT_EQ(dynamic_cast<CTieChunkData*>(arcs[0]) != nullptr, c.tie);
        EXPECT_EQ(arcs[0]->GetLineStyle(), c.style);
    }
}

TEST(MusicXmlEngraving, APartWithoutBeamsIsBeamedByItsTimeSignature)
{
    const std::string b = "<beam number=\"1\">begin</beam>", e = "<beam number=\"1\">end</beam>";
    const std::string eighths = engravingNote("C", 5, 1) + engravingNote("D", 5, 1) +
                                engravingNote("E", 5, 1) + engravingNote("F", 5, 1);
    const auto measureIn = [](const char* beats, const char* beatType, const std::string& notes) {
        return std::string("<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>") +
               beats + "</beats><beat-type>" + beatType +
               "</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
               "</attributes>" +
               notes + "</measure>";
    };
    // Eight eighths in 4/4 give four pairs, six in 6/8 give two threes. In the last case the file
    // beams C and D itself, so E and F stay single and the result is "2"; "2 2" would mean the
    // program had added a beam of its own.
    struct Case
    {
        const char* what;
        std::string measure;
        const char* groups; // the stems of each beam of the staff, in order
    } cases[] = {
        {"eighths in 4/4 go by the beat", measureIn("4", "4", eighths + eighths), "2 2 2 2"},
        {"eighths in 6/8 go by the dotted quarter",
         measureIn("6", "8", eighths + engravingNote("G", 5, 1) + engravingNote("A", 5, 1)), "3 3"},
        {"a quarter ends a group",
         measureIn("2", "4", engravingNote("C", 5, 2) + engravingNote("D", 5, 1) + engravingNote("E", 5, 1)),
         "2"},
        {"a file that beams some notes leaves the others flagged",
         measureIn("4", "4",
                   engravingNote("C", 5, 1, b) + engravingNote("D", 5, 1, e) + engravingNote("E", 5, 1) +
                       engravingNote("F", 5, 1) + engravingNote("G", 5, 4)),
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportedScore s = importText(onePart(c.measure));
        ASSERT_TRUE(s.ok) << s.error;
        std::string groups;
        // Only the number of stems per beam is listed, so a flagged note leaves no trace and a
        // measure without beams gives an empty string.
        for (const CBeamChunkData* beam : engravingSpanners<CBeamChunkData>(s))
            groups += (groups.empty() ? "" : " ") + std::to_string(beam->GetStems().size());
        EXPECT_EQ(groups, c.groups);
    }
}
