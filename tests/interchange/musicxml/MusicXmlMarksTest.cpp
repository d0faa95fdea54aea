// What MusicXML puts on notes and beside them: articulations, ornaments, bowings and fermatas on their
// chords and on the side engravers choose; words, metronome and rehearsal marks, segno, coda and jump
// instructions, dynamics the score has no symbol for, voltas, lyric extenders and elisions, and voices
// that start late.
#include "tests/interchange/musicxml/MusicXmlFixture.h"

#include "elements/ExpressionChunk.h"
#include "elements/JumpChunk.h"
#include "elements/TempoMarkChunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vl::test;

namespace {

// Builds short MusicXML measures as strings, imports them through the fixture and compares the
// resulting score with expected values. Small writers produce the notes and rests, and readers
// flatten a stem, a measure or a barline into a string or list, so that one comparison checks
// kind, side and order together. Each test asserts that the import succeeded before it reads the
// score, and those that expect something to be dropped or simplified also search the warnings.
// These attributes open the first measure only: with two divisions to a quarter, durations count
// eighths and a 4/4 measure holds 8.
const char* kMarksAttributes = "<attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
                               "<time><beats>4</beats><beat-type>4</beat-type></time>"
                               "<clef><sign>G</sign><line>2</line></clef></attributes>";

// A quarter note of voice 1 (eighths are 1); `extra` follows the type.
std::string marksNote(const char* step, int octave, const std::string& extra = "", int voice = 1,
                      int duration = 2, const char* type = "quarter")
{
    // Duration and type are written independently, so a caller that changes one must change the
    // other: 1 goes with "eighth", 2 with "quarter", 8 with "whole". The extra text goes in as raw
    // XML. Starting from a std::string makes the additions that follow join text instead of adding
    // pointers.
    return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>" +
           std::to_string(voice) + "</voice><type>" + type + "</type>" + extra + "</note>";
}

// Always in voice 1, with the extra XML after the type, where a dot belongs: a dotted half is 6,
// "half" and "<dot/>".
std::string marksRest(int duration = 2, const char* type = "quarter", const std::string& extra = "")
{
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" + type +
           "</type>" + extra + "</note>";
}

// The articulation bytes 0 to 9 of the first stem as signed numbers, then the fermata: "0 -1 0 ... f1".
std::string marksOfFirstStem(const CMeasure* measure)
{
    // Events are taken in order and, within an event, the slots from 0 up, so the stem found is
    // the one in the lowest slot of the earliest event that has one. Empty slots and rests fail
    // the cast and are passed over.
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot))) {
                std::string out;
                // The sign carries the side: negative is above the chord, positive below. Reading
                // the byte as signed makes 255 print as -1, and the number is then widened to int,
                // so it prints as digits and not as a character.
                for (int i = 0; i < 10; ++i)
                    out += std::to_string(static_cast<signed char>(stem->GetArticulations().Get(i))) + " ";
                return out + "f" + std::to_string(stem->GetFermata());
            }
    // A measure without a stem gives a text that no expected value matches, so the comparison
    // fails with a readable message.
    return "none";
}

// The measure's marks beside its notes, in order: "expr:dolce@below", "temk:4.0=120", "fing:2", "brth",
// "dyns:12'fz'".
std::string marksBeside(const CMeasure* measure)
{
    std::string out;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        // The tag decides which class the chunk is cast to, so each static_cast has to stay behind
        // the check of its own tag.
        const std::uint32_t tag = chunk->GetTag();
        // Null for a chunk that has no such position; only the "expr" branch uses it.
        const auto* placed = dynamic_cast<const CMeasureSimplePosChunk*>(chunk);
        std::string item;
        if (tag == vl::makeTag("expr"))
            item = "expr:" + static_cast<const CExpressionChunk*>(chunk)->GetText().str() +
                   (placed->GetPositionWord() < 0x08800000 ? "@below" : "");
        else if (tag == vl::makeTag("temk")) {
            // Printed as beat, dots and tempo: a dotted quarter at 80 reads "temk:4.1=80".
            std::int32_t beat = 0, dots = 0, tempo = 0;
            static_cast<const CTempoMarkChunk*>(chunk)->GetData(beat, dots, tempo);
            item = "temk:" + std::to_string(beat) + "." + std::to_string(dots) + "=" + std::to_string(tempo);
        } else if (tag == vl::makeTag("fing"))
            item = "fing:" + std::to_string(static_cast<const CSimpleMeasureChunk*>(chunk)->GetKindCode());
        else if (tag == vl::makeTag("brth"))
            item = "brth";
        else if (tag == vl::makeTag("dyns")) {
            // The name is added only when the mark has one, which separates a dynamic that has its
            // own symbol ("dyns:12" for sfz) from one that borrows the kind and shows letters
            // ("dyns:12'fz'").
            const auto* mark = static_cast<const CDynaSymbolChunk*>(chunk);
            item = "dyns:" + std::to_string(mark->GetKind()) +
                   (mark->GetName().IsEmpty() ? "" : "'" + mark->GetName().str() + "'");
        }
        // Chunks with other tags leave the item empty and are skipped, so they can't disturb an
        // expected string. The space goes before every item but the first, and a measure without
        // marks gives an empty string.
        if (!item.empty())
            out += (out.empty() ? "" : " ") + item;
    }
    return out;
}

// The jump kinds of a barline, in order.
std::vector<int> marksJumps(const CBarlineChunk* barline)
{
    // Takes for granted that every entry in the barline's jump list is a CJumpChunk; the cast
    // doesn't check it.
    std::vector<int> kinds;
    for (const CChunk* jump : barline->GetJumps())
        kinds.push_back(static_cast<const CJumpChunk*>(jump)->GetKind());
    return kinds;
}

} // namespace

TEST(MusicXmlMarks, ArticulationsOrnamentsBowingsAndFermatasGoOnTheirChords)
{
    // A mark without a placement stands on the heads' side, away from the stem; ornaments and fermatas
    // stand above unless the file says otherwise. Bytes: staccato, accent, soft accent (the marcato),
    // turn, tenuto, mordent, inverted mordent, tremolo, bowing, sforzato.
    const struct
    {
        // The name labels a failure and the notes are the measure's content after the attributes.
        // The marks are the text from marksOfFirstStem: "0 -1 0 0 1 0 0 0 0 0 f0" is an accent
        // above (byte 1), a tenuto below (byte 4) and no fermata.
        const char* name;
        std::string notes;
        const char* marks;
    } cases[] = {
        {"staccato under a stem up",
         marksNote("E", 4,
                   "<stem>up</stem><notations><articulations><staccato/>"
                   "</articulations></notations>"),
         "1 0 0 0 0 0 0 0 0 0 f0"},
        {"staccato over a stem down",
         marksNote("A", 5,
                   "<stem>down</stem><notations><articulations><staccato/>"
                   "</articulations></notations>"),
         "-1 0 0 0 0 0 0 0 0 0 f0"},
        {"by the rule's stem",
         marksNote("D", 5,
                   "<notations><articulations><accent/><strong-accent/>"
                   "</articulations></notations>"),
         "0 -1 -1 0 0 0 0 0 0 0 f0"},
        {"the file's side",
         marksNote("E", 4,
                   "<stem>up</stem><notations><articulations><accent "
                   "placement=\"above\"/><tenuto placement=\"below\"/>"
                   "</articulations></notations>"),
         "0 -1 0 0 1 0 0 0 0 0 f0"},
        {"detached legato",
         marksNote("F", 4,
                   "<notations><articulations><detached-legato/></articulations>"
                   "</notations>"),
         "1 0 0 0 1 0 0 0 0 0 f0"},
        {"ornaments",
         marksNote("G", 4,
                   "<notations><ornaments><turn/><inverted-mordent placement=\"below\"/>"
                   "</ornaments></notations>"),
         "0 0 0 -1 0 0 1 0 0 0 f0"},
        {"bowings", marksNote("G", 4, "<notations><technical><up-bow/></technical></notations>"),
         "0 0 0 0 0 0 0 0 -2 0 f0"},
        {"fermatas", marksNote("G", 4, "<notations><fermata type=\"inverted\"/></notations>"),
         "0 0 0 0 0 0 0 0 0 0 f1"},
        {"a chord's notes add up",
         marksNote("G", 4, "<notations><fermata/></notations>") +
             marksNote("C", 5,
                       "<chord/><notations><articulations><staccato/>"
                       "</articulations></notations>"),
         "1 0 0 0 0 0 0 0 0 0 f-1"},
        // Where a second voice shares the staff, marks go on the stem's side, clear of it.
        {"beside another voice",
         marksNote("E", 5, "<notations><articulations><staccato/></articulations></notations>", 1, 8,
                   "whole") +
             "<backup><duration>8</duration></backup>" + marksNote("C", 4, "", 2, 8, "whole"),
         "-1 0 0 0 0 0 0 0 0 0 f0"},
    };
    // Each case gets a score of its own, so no marks carry over. A wrong mark lets the remaining
    // cases run, but a failed import ends the whole test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedScore s =
            importText(onePart("<measure>" + std::string(kMarksAttributes) + c.notes + "</measure>"));
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(marksOfFirstStem(s.measure(0, 0)), c.marks);
    }
}

TEST(MusicXmlMarks, DirectionsBecomeWordsTempoRehearsalAndBreathMarks)
{
    // The type is raw XML, so one helper can wrap words, rehearsal marks and metronomes. The
    // placement matters for words: "below" is what makes marksBeside add "@below".
    const auto direction = [](const std::string& type, const char* placement = "above") {
        return std::string("<direction placement=\"") + placement + "\"><direction-type>" + type +
               "</direction-type></direction>";
    };
    // The quarter note and the dotted half rest fill the measure, 2 + 6 = 8. Among the directions
    // are things the score can't hold: a metronome equating two note values, a caesura, the
    // rehearsal letter B and a figured bass, one for each warning searched for below.
    const ImportedScore s = importText(onePart(
        "<measure>" + std::string(kMarksAttributes) + direction("<rehearsal>3</rehearsal>") +
        direction("<words>Allegro </words><words font-style=\"italic\">con brio</words>") +
        direction("<metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>80</per-minute>"
                  "</metronome>") +
        direction("<metronome><beat-unit>half</beat-unit><beat-unit>quarter</beat-unit></metronome>") +
        marksNote("C", 5, "<notations><articulations><breath-mark/><caesura/></articulations></notations>") +
        direction("<words>dolce</words>", "below") + direction("<rehearsal>B</rehearsal>") +
        "<figured-bass><figure><figure-number>6</figure-number></figure></figured-bass>" +
        marksRest(6, "half", "<dot/>") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // Two words elements in one direction join into one expression. Rehearsal 3 becomes "fing:2",
    // a kind one less than its number, while B becomes words. The order is the measure's own, not
    // the file's: the tempo comes first although the rehearsal mark was written first.
    EXPECT_EQ(marksBeside(s.measure(0, 0)),
              "temk:4.1=80 expr:Allegro con brio fing:2 brth expr:dolce@below expr:B");
    for (const char* line :
         {"Metronome marks other than a note value and a number of beats per minute are left out",
          "Articulations the score has no symbol for (caesura) are left out",
          "Rehearsal marks other than the numbers 1 to 10 are shown as words",
          "Figured bass is left out: the score has no element for it"})
        EXPECT_NE(s.warnings.find(line), std::string::npos) << line;
}

TEST(MusicXmlMarks, SegnoCodaAndJumpWordsGoOnTheirBarlines)
{
    const auto direction = [](const char* type) {
        return std::string("<direction placement=\"above\"><direction-type>") + type +
               "</direction-type></direction>";
    };
    // A whole rest fills each measure, so a direction before it stands at the measure's start and
    // one after it at the end. That is what picks the start or the end barline.
    const std::string rests = marksRest(8, "whole");
    const ImportedScore s = importText(
        onePart("<measure>" + std::string(kMarksAttributes) + direction("<segno/>") + rests + "</measure>" +
                "<measure>" + rests + direction("<words>To Coda</words>") + "</measure><measure>" +
                direction("<coda/>") + rests + direction("<words>D. S. al Coda</words>") +
                direction("<words>Fine</words>") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const CSystemManager& grid = s.grid();
    EXPECT_EQ(marksJumps(grid.GetSystem(0)->GetStartBarline()), std::vector<int>{CJumpChunk::kSegno});
    // Two instructions at the end of one measure share its barline, in file order.
    EXPECT_EQ(marksJumps(grid.GetSystem(2)->GetEndBarline()),
              (std::vector<int>{CJumpChunk::kDalSegnoAlCoda, CJumpChunk::kFine}));
    // The barline the to-coda ends its measure on begins the coda's: it holds both.
    ASSERT_EQ(grid.GetSystem(1)->GetEndBarline(), grid.GetSystem(2)->GetStartBarline());
    // The to-coda that ends the second measure comes before the coda that begins the third.
    EXPECT_EQ(marksJumps(grid.GetSystem(1)->GetEndBarline()),
              (std::vector<int>{CJumpChunk::kToCoda, CJumpChunk::kCoda}));
    // Words recognised as a jump must not also remain in the measure as an expression.
    EXPECT_EQ(marksBeside(s.measure(0, 1)), "");
}

TEST(MusicXmlMarks, DynamicsWithoutASymbolShowTheirLettersAndPlayTheNearest)
{
    // Six named dynamics at one position, then a free text one. The score knows sf and sfz; the
    // other four need their letters.
    std::string directions;
    for (const char* name : {"sf", "sfz", "fz", "sfp", "n", "pf"})
        directions += std::string("<direction placement=\"below\"><direction-type><dynamics><") + name +
                      "/></dynamics></direction-type></direction>";
    directions += "<direction><direction-type><dynamics><other-dynamics>sempre</other-dynamics></dynamics>"
                  "</direction-type></direction>";
    const ImportedScore s = importText(onePart("<measure>" + std::string(kMarksAttributes) + directions +
                                               marksRest(8, "whole") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // The marks come back in the reverse of file order: pf was written last of the six and is
    // listed first. fz shares kind 12 with sfz but keeps its letters, and "sempre" leaves no mark
    // at all.
    EXPECT_EQ(marksBeside(s.measure(0, 0)), "dyns:7'pf' dyns:13'n' dyns:15'sfp' dyns:12'fz' dyns:12 dyns:11");
    EXPECT_NE(s.warnings.find("(fz) show their letters and play as the nearest it has"), std::string::npos);
    EXPECT_NE(s.warnings.find("(other-dynamics) are left out"), std::string::npos);
    // sf has a symbol of its own, so no warning may name it; the brackets keep longer names such
    // as sfz from matching.
    EXPECT_EQ(s.warnings.find("(sf)"), std::string::npos);
}

TEST(MusicXmlMarks, VoltasStartAndEndOnTheirBarlinesWhichKeepTheirKinds)
{
    const std::string rests = marksRest(8, "whole");
    // Three measures: a plain one, one under the ending "1, 2" that closes with a repeat, and one
    // under ending 3. The barline between the last two therefore receives a stop, a repeat and a
    // start.
    const ImportedScore s = importText(onePart(
        "<measure>" + std::string(kMarksAttributes) + rests +
        "</measure><measure><barline location=\"left\"><ending number=\"1, 2\" type=\"start\"/></barline>" +
        rests +
        "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1, 2\" "
        "type=\"stop\"/>"
        "<repeat direction=\"backward\" times=\"3\"/></barline></measure><measure><barline location=\"left\">"
        "<ending number=\"3\" type=\"start\"/></barline>" +
        rests +
        "<barline location=\"right\"><bar-style>dashed</bar-style><ending number=\"3\" type=\"discontinue\"/>"
        "</barline></measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const CSystemManager& grid = s.grid();
    const CBarlineChunk* first = grid.GetSystem(1)->GetStartBarline();
    const CBarlineChunk* between = grid.GetSystem(1)->GetEndBarline();
    const CBarlineChunk* last = grid.GetSystem(2)->GetEndBarline();
    // The mask has one bit for each ending number, the lowest for 1: "1, 2" gives 1 + 2 = 3, and
    // "3" gives 4.
    EXPECT_EQ(first->GetEndingMask(), 3u);
    EXPECT_FALSE(first->IsEndingEnd());
    EXPECT_EQ(first->GetKind(), CBarlineChunk::kSingle);
    // The shared barline takes its mask from the ending that starts there, while the end flag
    // records the one that stops. Neither may displace the repeat or its count of 3.
    EXPECT_EQ(between->GetEndingMask(), 4u);
    EXPECT_TRUE(between->IsEndingEnd());
    EXPECT_EQ(between->GetKind(), CBarlineChunk::kRightRepeat);
    EXPECT_EQ(between->GetParam(CBarlineChunk::kParamRepeatCount), 3);
    // A "discontinue" ends the volta just as a "stop" does. The dashed style has no kind of its
    // own here, so the barline stays single and the warning below reports it.
    EXPECT_TRUE(last->IsEndingEnd());
    EXPECT_EQ(last->GetKind(), CBarlineChunk::kSingle);
    EXPECT_NE(s.warnings.find("Dotted and dashed barlines are drawn as plain barlines"), std::string::npos);
}

TEST(MusicXmlMarks, ExtendersReachTheLastNoteOfTheMelismaAndElisionsJoinTheirSyllables)
{
    // The extra XML goes after the text, where an extend element belongs.
    const auto lyric = [](const char* text, const char* syllabic, const std::string& more = "") {
        return std::string("<lyric number=\"1\"><syllabic>") + syllabic + "</syllabic><text>" + text +
               "</text>" + more + "</lyric>";
    };
    // "Ah" held over three notes, a rest, then "lo‿a" on one note; the second measure's extender ends
    // where the file stops it.
    const ImportedScore s = importText(onePart(
        "<measure>" + std::string(kMarksAttributes) +
        marksNote("C", 5, lyric("Ah", "single", "<extend type=\"start\"/>"), 1, 1, "eighth") +
        marksNote("D", 5, "", 1, 1, "eighth") + marksNote("E", 5, "", 1, 2) + marksRest(1, "eighth") +
        marksNote("F", 5, "", 1, 1, "eighth") +
        marksNote("G", 5,
                  "<lyric number=\"1\"><syllabic>single</syllabic><text>lo</text><elision/><text>a</text>"
                  "</lyric>") +
        "</measure><measure>" + marksNote("A", 4, lyric("la", "single", "<extend/>")) + marksNote("B", 4) +
        marksNote("C", 5, "<lyric number=\"1\"><extend type=\"stop\"/></lyric>") + marksNote("D", 5) +
        "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    // One entry for each event, rests included, joining the text and the separator of the first
    // verse: six from the first measure and four from the second.
    std::vector<std::string> lyrics;
    for (int m = 0; m < 2; ++m)
        for (const CVerticalEventChunk* event : s.measure(0, m)->GetVerticalEvents())
            lyrics.push_back(event->GetLyric(0).m_text.str() + event->GetLyric(0).m_separator);
    // "Ah_" opens the extender and "_ " continues it over D and E. The rest ends it, so the F
    // after it stays blank although the file has no stop there. In the second measure the stop on
    // C is still covered and the D after it is blank.
    EXPECT_EQ(lyrics,
              (std::vector<std::string>{"Ah_", "_ ", "_ ", " ", " ", "lo\u203Fa ", "la_", "_ ", "_ ", " "}));
}

TEST(MusicXmlMarks, AVoiceThatStartsLateKeepsItsTimes)
{
    // The second voice comes in on the third beat, after a backup that goes back only that far, and
    // leaves the fourth eighth out; its notes keep their times, over hidden rests.
    const ImportedScore s = importText(
        onePart("<measure>" + std::string(kMarksAttributes) + marksNote("E", 5) + marksNote("F", 5) +
                marksNote("G", 5) + marksNote("A", 5) + "<backup><duration>4</duration></backup>" +
                marksNote("C", 4, "", 2, 1, "eighth") + "<forward><duration>1</duration></forward>" +
                marksNote("D", 4, "", 2, 1, "eighth") + "</measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const CMeasure* measure = s.measure(0, 0);
    // A quarter is 32 ticks here, so the second voice's notes fall at 64 and 96. The gaps before
    // them are filled by a half rest at 0 and an eighth rest at 80; nothing is added after the
    // last note.
    EXPECT_EQ(describeMeasure(measure),
              "0: v0 s4 76 v1 r3;32: v0 s4 77;64: v0 s4 79 v1 s5 60;80: v1 r5;96: v0 s4 81 v1 s5 62;");
    // Events where the second voice has no element are passed over. The loop would also pass if
    // there were no rests; the description above is what proves that they exist.
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents()) {
        const CDurationChunk* element = event->GetVoiceElement(1);
        if (element && element->GetTag() == vl::makeTag("rest")) {
            EXPECT_TRUE(element->IsHidden());
        }
    }
}
