// How imported music is engraved where the file leaves it to the program: stem directions by the
// engraver's rule, and the title and composer heading the first page.
#include "tests/interchange/musicxml/MusicXmlFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace vl::test;

namespace {

// A note of the treble staff in eighths (divisions 2); extra goes after the type (stem, beam, ...).
std::string engravingNote(const char* step, int octave, int duration, const std::string& extra = "",
                          int voice = 1, bool chord = false)
{
    const char* type = duration == 1   ? "eighth"
                       : duration == 2 ? "quarter"
                       : duration == 4 ? "half"
                                       : "whole";
    return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step + "</step><octave>" +
           std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>" + std::to_string(voice) + "</voice><type>" + type + "</type>" + extra +
           "</note>";
}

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
    std::string out;
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot)))
                out += stem->GetOwnStemLength() > 0 ? "u" : "d";
    return out;
}

const std::string kBackup4 = "<backup><duration>8</duration></backup>";

} // namespace

TEST(MusicXmlEngraving, StemsWithoutADirectionFollowTheRule)
{
    const std::string b = "<beam number=\"1\">begin</beam>", c = "<beam number=\"1\">continue</beam>",
                      e = "<beam number=\"1\">end</beam>";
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
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(engravingDirections(s.measure(0, 0)), c.directions);
    }
}

TEST(MusicXmlEngraving, TheFirstPageShowsTitleAndComposerWhenTheFileHasThem)
{
    const std::string header = "<work><work-title>Aria</work-title></work><identification><creator "
                               "type=\"composer\">A. Composer</creator></identification>";
    const std::string text = onePart(engravingMeasure(engravingNote("C", 5, 4) + engravingNote("C", 5, 4)));
    const std::string withHeader = std::string(text).insert(text.find("<part-list>"), header);
    const ImportedScore titled = importText(withHeader);
    ASSERT_TRUE(titled.ok) << titled.error;
    EXPECT_EQ(titled.part()->GetParam(0), 1u);
    EXPECT_EQ(titled.part()->GetParam(1), 1u);
    const ImportedScore plain = importText(text);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.part()->GetParam(0), 0u);
    EXPECT_EQ(plain.part()->GetParam(1), 0u);
}
