// The MusicXML exporter: its tables, a rich score exported, validated against the MusicXML schema and
// imported again, and the corpus cases imported, exported and scored against their truth.
#include "interchange/musicxml/MusicXmlExporter.h"

#include "elements/All8ChunkData.h"
#include "elements/ArpeggioChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/PedalChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TextChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TupletChunkData.h"
#include "host/ProgressSink.h"
#include "interchange/xml/VLXmlWriter.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/records/GuitarChunkData.h"
#include "score/records/TextLines.h"
#include "tests/interchange/musicxml/MusicXmlExportSupport.h"
#include "tests/interchange/musicxml/MusicXmlFixture.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace vl::test;

namespace {

// Writes the chord's frame by itself and strips the line breaks and tabs the writer lays out with,
// so the expected text can stand in one piece. Spaces stay, because they separate an element's
// name from its attributes. A chord without a frame gives an empty string.
std::string frameOf(const CGuitarChunkData& chord)
{
    CVLXmlWriter writer;
    CMusicXmlExporter::WriteFrame(writer, chord, nullptr);
    std::string text = writer.GetText();
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }),
        text.end());
    return text;
}

// A progress sink that counts its calls.
class CountingSink : public IProgressSink
{
public:
    // The depth goes up with each stage begun and down with each one ended, so 0 after an export
    // means that every stage was closed. Steps adds up the amounts passed and not the number of
    // calls.
    int stages = 0, steps = 0, depth = 0;
    void BeginStage(int) override { ++stages, ++depth; }
    void Step(int n) override { steps += n; }
    void EndStage() override { --depth; }
    void SetStatusText(const CString&) override {}
    void SetStatusTextId(UINT) override {}
    CString GetStatusText() const override { return CString(); }
    // The answer is always no, so an export that fails with this sink has not been cancelled by
    // it.
    BOOL IsCancelled() const override { return FALSE; }
};

} // namespace

TEST(MusicXmlExport, PartFileNamesTakeTheNumberBeforeTheExtension)
{
    // The index counts from 0 and the name from 1, so 11 gives part12. Only a dot inside the last
    // path component starts an extension: the one in the folder v1.2 does not count, nor does the
    // one that opens .hidden, and both names take the number at their end.
    const struct
    {
        const char* path;
        int index;
        const char* expected;
    } cases[] = {
        {"song.xml", 0, "song_part1.xml"},
        {"/tmp/a.xml", 11, "/tmp/a_part12.xml"},
        {"/tmp/score.musicxml", 1, "/tmp/score_part2.musicxml"},
        {"ab", 0, "ab_part1"},
        {"/tmp/v1.2/name", 2, "/tmp/v1.2/name_part3"},
        {"/tmp/.hidden", 0, "/tmp/.hidden_part1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMusicXmlExporter::MakePartFileName(CString(c.path), c.index).str(), c.expected) << c.path;
}

TEST(MusicXmlExport, DivisionsAreTheLeastCommonMultipleOfWhatTheNotesNeed)
{
    // Durations are in 24ths of a quarter, as the head below declares, so a triplet eighth is 24 /
    // 3 = 8. A nonzero actual adds a ratio of that many notes in the time of 2; the default 0
    // leaves the note plain.
    auto note = [](const char* type, int duration, int dots = 0, int actual = 0) {
        std::string text = "<note><pitch><step>C</step><octave>5</octave></pitch><duration>" +
                           std::to_string(duration) + "</duration><type>" + type + "</type>";
        for (int d = 0; d < dots; ++d)
            text += "<dot/>";
        if (actual)
            text += "<time-modification><actual-notes>" + std::to_string(actual) +
                    "</actual-notes><normal-notes>2</normal-notes></time-modification>"
                    "<notations><tuplet type=\"start\"/></notations>";
        return text + "</note>";
    };
    const std::string head =
        "<measure number=\"1\"><attributes><divisions>24</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time></attributes>";
    // An eighth needs 2 divisions and a dot doubles the need, so the dotted eighth gives 4, the
    // same as the 16th beside it. Triplet eighths need 2 * 3 = 6. The dotted 16th and the 32nd
    // need 8 and the triplet quarters 3, and the least common multiple of 8 and 3 is 24.
    const struct
    {
        std::string notes;
        int divisions;
    } cases[] = {
        {note("quarter", 24) + note("half", 48) + note("quarter", 24), 1},
        {note("half", 72, 1) + note("quarter", 24), 2},
        {note("eighth", 18, 1) + note("16th", 6) + note("half", 48) + note("quarter", 24), 4},
        {note("eighth", 8, 0, 3) + note("eighth", 8, 0, 3) + note("eighth", 8, 0, 3) + note("half", 48) +
             note("quarter", 24),
         6},
        {note("16th", 9, 1) + note("32nd", 3) + note("quarter", 16, 0, 3) + note("quarter", 16, 0, 3) +
             note("quarter", 16, 0, 3) + note("quarter", 12),
         24},
    };
    for (const auto& c : cases) {
        const ImportedScore imported = importText(onePart(head + c.notes + "</measure>"));
        ASSERT_TRUE(imported.ok) << imported.error;
        EXPECT_EQ(CMusicXmlExporter::GetDivisionsPerQuarter(*imported.part()), c.divisions) << c.notes;
    }
    // A measure without notes asks for nothing, and the result is then 1 and not 0. The temporary
    // score lives to the end of the full expression, so the part reference is still valid during
    // the call.
    EXPECT_EQ(
        CMusicXmlExporter::GetDivisionsPerQuarter(*importText(onePart("<measure number=\"1\"/>")).part()), 1);
}

TEST(MusicXmlExport, HarmonyKindsByTonalityAndExtension)
{
    // The tonality picks the family and the extension refines it: 7 alone is dominant, but after
    // "maj" it is a major seventh. "m" and "min" both mean minor. Where the family has no kind for
    // the extension, as with dim 9, dim 6 or aug 13, the plain family name is written, and a bare
    // 5 stays major.
    const struct
    {
        const char* tonality;
        const char* extension;
        const char* kind;
    } cases[] = {
        {"", "", "major"},
        {"", "7", "dominant"},
        {"", "9", "dominant-ninth"},
        {"", "11", "dominant-11th"},
        {"", "13", "dominant-13th"},
        {"", "6", "major-sixth"},
        {"maj", "7", "major-seventh"},
        {"maj", "9", "major-ninth"},
        {"maj", "13", "major-13th"},
        {"m", "7", "minor-seventh"},
        {"min", "6", "minor-sixth"},
        {"min", "", "minor"},
        {"dim", "7", "diminished-seventh"},
        {"dim", "9", "diminished"},
        {"dim", "6", "diminished"},
        {"aug", "7", "augmented-seventh"},
        {"aug", "13", "augmented"},
        {"aug", "", "augmented"},
        {"", "5", "major"},
    };
    for (const auto& c : cases) {
        CGuitarChunkData chord;
        chord.root = 1;
        // The chord keeps its texts in fixed-width fields and not in strings, so they are filled
        // through the setter with the width of each field.
        CGuitarChordChunk::SetChordTextField(chord.tonality.data(), c.tonality,
                                             CGuitarChunkData::kTonalityWidth);
        CGuitarChordChunk::SetChordTextField(chord.extension.data(), c.extension,
                                             CGuitarChunkData::kExtensionWidth);
        // Both sides are C strings, so STREQ is needed to compare their characters; EXPECT_EQ
        // would compare the pointers.
        EXPECT_STREQ(CMusicXmlExporter::HarmonyKind(chord), c.kind) << c.tonality << " " << c.extension;
    }
}

TEST(MusicXmlExport, FramesWriteTheStringsThatSound)
{
    // C major in the open position, strings from the lowest: x 3 2 0 1 0.
    CGuitarChunkData chord;
    chord.root = 1;
    // The high digit is the number of strings and the low one the number of rows with the open row
    // included: 0x65 gives 6 strings and 5 - 1 = 4 frets. By the same count 0x61 further down
    // leaves no fret at all.
    chord.diagramSize = 0x65;
    chord.position = 1;
    const std::uint16_t played = CGuitarChunkData::kMarkPlayed;
    // Each entry combines a mark with the row it is pressed at, and a played string with row 0 is
    // open. The array starts at the lowest string while MusicXML counts from the highest, so index
    // 1 with row 3 becomes string 5, fret 3. The muted string at index 0, string 6, gets no
    // frame-note.
    chord.strings = {CGuitarChunkData::kMarkMuted, std::uint16_t(played | 3),
                     std::uint16_t(played | 2),    played,
                     std::uint16_t(played | 1),    played};
    EXPECT_EQ(frameOf(chord),
              "<frame valign=\"top\"><frame-strings>6</frame-strings><frame-frets>4</frame-frets>"
              "<frame-note><string>5</string><fret>3</fret></frame-note>"
              "<frame-note><string>4</string><fret>2</fret></frame-note>"
              "<frame-note><string>3</string><fret>0</fret></frame-note>"
              "<frame-note><string>2</string><fret>1</fret></frame-note>"
              "<frame-note><string>1</string><fret>0</fret></frame-note></frame>");
    // From fret 3 the rows count on from it; an unmarked string writes nothing either.
    chord.position = 3;
    // A row turns into a fret as position + row - 1, so row 1 at position 3 is fret 3. An open
    // string stays at fret 0 wherever the diagram begins. The first-fret element appears now
    // because the diagram no longer starts at fret 1.
    chord.strings = {0, std::uint16_t(played | 1), 0, 0, 0, played};
    EXPECT_EQ(frameOf(chord),
              "<frame valign=\"top\"><frame-strings>6</frame-strings><frame-frets>4</frame-frets>"
              "<first-fret>3</first-fret>"
              "<frame-note><string>5</string><fret>3</fret></frame-note>"
              "<frame-note><string>1</string><fret>0</fret></frame-note></frame>");
    // No diagram, a diagram of the open row only, and one whose strings are all muted write no frame.
    chord.diagramSize = 0;
    EXPECT_EQ(frameOf(chord), "");
    chord.diagramSize = 0x61;
    EXPECT_EQ(frameOf(chord), "");
    // The size that gave a frame before is restored, so that the empty result can only come from
    // the muted strings.
    chord.diagramSize = 0x65;
    chord.strings.fill(CGuitarChunkData::kMarkMuted);
    EXPECT_EQ(frameOf(chord), "");
}

TEST(MusicXmlExport, SmallTables)
{
    // The number is a bit mask in which bit 0 stands for the first ending: 5 has bits 0 and 2 set
    // and gives "1, 3", and the top bit alone gives "32".
    EXPECT_EQ(CMusicXmlExporter::FormatEndingNumbers(5).str(), "1, 3");
    EXPECT_EQ(CMusicXmlExporter::FormatEndingNumbers(3).str(), "1, 2");
    EXPECT_EQ(CMusicXmlExporter::FormatEndingNumbers(0x80000000u).str(), "32");
    EXPECT_EQ(CMusicXmlExporter::VolumePercent(127), 100);
    // The percentage is cut off and not rounded: 100 * 100 / 127 is 78.7 and gives 78.
    EXPECT_EQ(CMusicXmlExporter::VolumePercent(100), 78);
    EXPECT_EQ(CMusicXmlExporter::VolumePercent(0), 0);
    // Staff -1 leaves the number attribute out, while other staves count from 0, so 1 is written
    // as number 2. The unknown kind 99 falls back to the treble clef. A clef that is not present
    // is written with the sign none, whatever its kind.
    const struct
    {
        std::int32_t kind;
        bool present;
        int staff;
        const char* text;
    } clefs[] = {
        {CClefChunk::kTrebleOctaveDown, true, -1,
         "<clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>"},
        {CClefChunk::kBass, true, 1, "<clef number=\"2\"><sign>F</sign><line>4</line></clef>"},
        {CClefChunk::kAlto, true, -1, "<clef><sign>C</sign><line>3</line></clef>"},
        {CClefChunk::kPercussion, true, -1, "<clef><sign>percussion</sign></clef>"},
        {CClefChunk::kTablature, true, -1, "<clef><sign>TAB</sign><line>5</line></clef>"},
        {99, true, -1, "<clef><sign>G</sign><line>2</line></clef>"},
        {0, false, -1, "<clef><sign>none</sign></clef>"},
    };
    for (const auto& c : clefs) {
        CVLXmlWriter writer;
        CMusicXmlExporter::WriteClef(writer, c.kind, c.present, c.staff);
        std::string text = writer.GetText();
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char ch) { return ch == '\r' || ch == '\n' || ch == '\t'; }),
                   text.end());
        EXPECT_EQ(text, c.text);
    }
    for (int code : {0, 1, 4, 9, 10}) {
        CVLXmlWriter writer;
        CMusicXmlExporter::WriteNoteType(writer, "type", code);
        // Indexed by the code itself, hence the empty entries between the ones tried. Codes 0 and
        // 10 lie on either side of the range 1 to 9 and write nothing. The line break belongs to
        // the expectation because this text is compared without stripping.
        const char* expected[] = {
            "", "\r\n<type>breve</type>", "", "", "\r\n<type>quarter</type>", "", "", "",
            "", "\r\n<type>128th</type>", ""};
        EXPECT_EQ(writer.GetText(), expected[code]) << code;
    }
    // The pool hands out the numbers 1 to 6, lowest free first, and keeps each under its key until
    // released. With six keys held, a seventh gets 0, and releasing a key that holds nothing also
    // gives 0. Releasing 30 frees number 3, which the next key, 80, then takes over.
    CMusicXmlNumberPool pool;
    for (std::uint32_t key = 1; key <= 6; ++key)
        EXPECT_EQ(pool.Acquire(key * 10), int(key));
    EXPECT_EQ(pool.Acquire(70), 0);
    EXPECT_EQ(pool.Release(70), 0);
    EXPECT_EQ(pool.Release(30), 3);
    EXPECT_EQ(pool.Acquire(80), 3);
    EXPECT_EQ(pool.Find(80), 3);
    EXPECT_EQ(pool.Acquire(0), 0);
}

namespace {

// A MusicXML text imported and exported again.
std::string roundTripText(const std::string& text)
{
    ImportedScore imported = importText(text);
    EXPECT_TRUE(imported.ok) << imported.error;
    // An ASSERT cannot be used in a function that returns a value, so a failed import is reported
    // by the EXPECT and then left here with an empty text.
    if (!imported.ok)
        return {};
    // The process id in the file name keeps test processes running side by side from writing the
    // same file. The removal below builds the name again, so the two expressions must stay alike.
    CMusicXmlExporter exporter(imported.score.get(),
                               CString(std::filesystem::temp_directory_path() /
                                       ("velmora-export-" + std::to_string(::getpid()) + ".xml")));
    exporter.ExportPart(nullptr, 0);
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                            ("velmora-export-" + std::to_string(::getpid()) + ".xml"));
    // The exporter keeps the document it made, so the text is still there after its file has been
    // removed.
    return exporter.GetText();
}

// The time-moving elements of the first measure: "n<voice>:<duration>" per note ("c" for a chord note,
// "g" for a grace note), "b<d>" per backup, "f<d>" per forward.
std::string timeline(const std::string& document)
{
    std::string out;
    const std::size_t end = document.find("</measure>");
    // Returns the text of the first element of that name after from, up to the next opening
    // bracket, or "?" when there is none. That search begins at at + 1 to get past the bracket of
    // the opening tag itself.
    auto value = [&](std::size_t from, const char* name) {
        const std::string open = std::string("<") + name + ">";
        const std::size_t at = document.find(open, from);
        return at == std::string::npos
                   ? std::string("?")
                   : document.substr(at + open.size(), document.find('<', at + 1) - at - open.size());
    };
    for (std::size_t at = document.find("<measure"); at < end;) {
        const std::size_t note = document.find("<note>", at), backup = document.find("<backup>", at),
                          forward = document.find("<forward>", at);
        // A kind that no longer occurs gives npos, the largest value of the type, so it never wins
        // the minimum while another kind is left. When none is left, the minimum is npos itself
        // and the loop ends.
        const std::size_t next = std::min({note, backup, forward});
        if (next >= end)
            break;
        if (!out.empty())
            out += " ";
        if (next == note) {
            const std::size_t close = document.find("</note>", note);
            const std::string body = document.substr(note, close - note);
            out += "n" + value(note, "voice") + ":";
            // The tag is searched without its closing bracket so that a grace element with
            // attributes matches too. Such a note has no duration to read, hence the plain letter.
            if (body.find("<grace") != std::string::npos)
                out += "g";
            else
                out += (body.find("<chord/>") != std::string::npos ? "c" : "") + value(note, "duration");
            // Moving on to the closing tag skips the note's children. For backup and forward, one
            // character past the tag's start is enough not to find the same tag again.
            at = close;
        } else {
            out += (next == backup ? "b" : "f") + value(next, "duration");
            at = next + 1;
        }
    }
    return out;
}

// extra goes before the pitch (chord, grace), after behind the type (notations).
std::string pitched(const char* step, int duration, const char* type, int voice,
                    const std::string& extra = "", const std::string& after = "")
{
    // The octave is fixed at 5. Extra stands ahead of the pitch because MusicXML wants chord and
    // grace there, and after comes last for the notations and lyrics.
    return std::string("<note>") + extra + "<pitch><step>" + step +
           "</step><octave>5</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>" +
           std::to_string(voice) + "</voice><type>" + type + "</type>" + after + "</note>";
}

} // namespace

TEST(MusicXmlExport, VoicesMoveTheCursorWithBackupAndForward)
{
    const std::string head =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    // The exporter writes column by column, not voice by voice, so one backup in the source can
    // become several. In the second case G ends at 1 and the cursor goes back 1 for the half in
    // voice 2. That ends at 2, so it goes back 1 again for A. B then ends at 4, and a backup of 2
    // reaches the last half at 2.
    const struct
    {
        std::string notes;
        std::string timeline;
    } cases[] = {
        // One voice of quarters: no backup, no forward.
        {pitched("C", 1, "quarter", 1) + pitched("D", 1, "quarter", 1) + pitched("E", 1, "quarter", 1) +
             pitched("F", 1, "quarter", 1),
         "n1:1 n1:1 n1:1 n1:1"},
        // A quarter in voice 1 over a half in voice 2: back to the start, then back to where voice 1 goes on.
        {pitched("G", 1, "quarter", 1) + pitched("A", 1, "quarter", 1) + pitched("B", 2, "half", 1) +
             "<backup><duration>4</duration></backup>" + pitched("C", 2, "half", 2) +
             pitched("D", 2, "half", 2),
         "n1:1 b1 n2:2 b1 n1:1 n1:2 b2 n2:2"},
        // A chord of three notes: one duration, two chord notes.
        {pitched("C", 4, "whole", 1) + pitched("E", 4, "whole", 1, "<chord/>") +
             pitched("G", 4, "whole", 1, "<chord/>"),
         "n1:4 n1:c4 n1:c4"},
        // A grace note takes no time (its eighth makes the divisions 2).
        {pitched("D", 0, "eighth", 1, "<grace/>") + pitched("C", 2, "half", 1) + pitched("E", 2, "half", 1),
         "n1:g n1:4 n1:4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeline(roundTripText(onePart(head + c.notes + "</measure>"))), c.timeline) << c.notes;
}

TEST(MusicXmlExport, ExportReportsOneStepAndFailsOnAnUnwritablePath)
{
    ImportedScore imported =
        importText(onePart("<measure number=\"1\"><note><rest/><duration>4</duration></note></measure>"));
    ASSERT_TRUE(imported.ok) << imported.error;
    CountingSink sink;
    // The folder does not exist, so the file cannot be opened while everything before the writing
    // can still run.
    CMusicXmlExporter exporter(imported.score.get(), CString("/nonexistent-folder/out.xml"));
    EXPECT_FALSE(exporter.ExportPart(&sink, 0));
    // One stage and one step are reported even though the export fails, and the depth of 0 shows
    // that the stage is closed on that path as well.
    EXPECT_EQ(sink.stages, 1);
    EXPECT_EQ(sink.steps, 1);
    EXPECT_EQ(sink.depth, 0);
    // The document was made all the same; a part outside the score writes nothing.
    EXPECT_NE(exporter.GetText().find("<score-partwise version=\"2.0\">"), std::string::npos);
    // The score has one part, so index 1 is out of range. The text of the export before it must be
    // gone afterwards, or a caller could take the old document for the result of this call. The
    // null sink shows that progress reporting is optional.
    EXPECT_FALSE(exporter.ExportPart(nullptr, 1));
    EXPECT_TRUE(exporter.GetText().empty());
}

TEST(MusicXmlExport, ArpeggiosAndBreathMarksComeBackFromTheirNotes)
{
    // An arpeggio with its arrow on a chord, a plain one on another, a breath after the second note.
    const std::string head =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    const std::string down = "<notations><arpeggiate direction=\"down\"/></notations>";
    const std::string plain = "<notations><arpeggiate/></notations>";
    const std::string breath = "<notations><articulations><breath-mark/></articulations></notations>";
    // The same notation is put on both notes of a chord, as MusicXML marks an arpeggio on each
    // note it covers. Four columns come out of the six notes.
    const std::string text = onePart(
        head + pitched("C", 1, "quarter", 1, "", down) + pitched("E", 1, "quarter", 1, "<chord/>", down) +
        pitched("D", 1, "quarter", 1, "", breath) + pitched("E", 1, "quarter", 1, "", plain) +
        pitched("G", 1, "quarter", 1, "<chord/>", plain) + pitched("F", 1, "quarter", 1) + "</measure>");
    // The expectation is the same for the source and for its round trip, so whatever the export
    // dropped or moved would show in the second pass alone.
    for (const std::string& source : {text, roundTripText(text)}) {
        const ImportedScore s = importText(source);
        ASSERT_TRUE(s.ok) << s.error;
        std::string seen;
        // Walks all the chunks and not just the columns, because a breath is a chunk of its own
        // between two columns and its place in that order is what is tested. A downward arrow
        // reads as 1 and an arpeggio without a direction as 0.
        for (const CMeasureChunk* chunk : s.measure(0, 0)->GetChunks()) {
            if (chunk->GetTag() == vl::makeTag("brth"))
                seen += "breath ";
            else if (const auto* column = dynamic_cast<const CVerticalEventChunk*>(chunk))
                seen += column->GetArpeggio()
                            ? "arpeggio" + std::to_string(column->GetArpeggio()->GetArrow()) + " "
                            : "column ";
        }
        EXPECT_EQ(seen, "arpeggio1 column breath arpeggio0 column ") << source;
    }
    // The text is checked too, since the loop above only shows that this importer understands what
    // the exporter writes, not that the elements have their MusicXML form.
    const std::string exported = roundTripText(text);
    EXPECT_NE(exported.find("<arpeggiate direction=\"down\"/>"), std::string::npos);
    EXPECT_NE(exported.find("<breath-mark/>"), std::string::npos);
}

TEST(MusicXmlExport, AMelismaGoesOnToEachOfItsNotesAndStopsAtItsLastOfTheMeasure)
{
    // "Ah" held over three more quarters up to "lo"; "la" held over the barline into the next measure.
    const std::string head =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    // The extend element is passed as text, so an empty string makes a syllable that is not held.
    const auto sung = [](const char* text, const std::string& extend) {
        return "<lyric number=\"1\"><syllabic>single</syllabic><text>" + std::string(text) + "</text>" +
               extend + "</lyric>";
    };
    const std::string text = onePart(
        head + pitched("C", 1, "quarter", 1, "", sung("Ah", "<extend type=\"start\"/>")) +
        pitched("D", 1, "quarter", 1) + pitched("E", 1, "quarter", 1) + pitched("F", 1, "quarter", 1) +
        "</measure><measure number=\"2\">" + pitched("G", 1, "quarter", 1, "", sung("lo", "")) +
        pitched("A", 1, "quarter", 1, "", sung("la", "<extend type=\"start\"/>")) +
        pitched("B", 1, "quarter", 1) + pitched("C", 1, "quarter", 1) + "</measure><measure number=\"3\">" +
        pitched("D", 1, "quarter", 1) + pitched("E", 1, "quarter", 1) +
        pitched("F", 1, "quarter", 1, "", sung("ho", "")) + pitched("G", 1, "quarter", 1) + "</measure>");
    const std::string exported = roundTripText(text);
    std::string extends;
    const std::regex extend("<extend type=\"([a-z]+)\"/>");
    // The iterator refers to the text and the pattern without copying them, so both are named
    // variables that outlive the loop.
    for (auto it = std::sregex_iterator(exported.begin(), exported.end(), extend); it != std::sregex_iterator();
         ++it)
        extends += (*it)[1].str() + " ";
    // Measure 1 gives start on "Ah", two continues and a stop on F. In measure 2 "la" starts, B
    // continues and C stops at the barline though the syllable is still held. Measure 3 takes it
    // up with a continue on D, not a new start, and stops on E before "ho".
    EXPECT_EQ(extends, "start continue continue stop start continue stop continue stop ");
}

TEST(MusicXmlExport, CommonAndCutTimeKeepTheirSymbol)
{
    // A denominator of 0 marks a time shown by its symbol, and the numerator tells which one: 4 is
    // common time, 2 is cut time. A symbol is kept only with its own fraction, so cut with 4/4 is
    // held as 4 over 4 and written back without the symbol.
    const struct
    {
        const char* time;
        std::uint32_t numerator, denominator; // as the score holds it
        const char* written;                  // the time element written back
    } cases[] = {
        {"<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>", 4, 0,
         "<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>"},
        {"<time symbol=\"cut\"><beats>2</beats><beat-type>2</beat-type></time>", 2, 0,
         "<time symbol=\"cut\"><beats>2</beats><beat-type>2</beat-type></time>"},
        // The symbol of another fraction is not the score's to show: the fraction stands.
        {"<time symbol=\"common\"><beats>3</beats><beat-type>4</beat-type></time>", 3, 4,
         "<time><beats>3</beats><beat-type>4</beat-type></time>"},
        {"<time symbol=\"cut\"><beats>4</beats><beat-type>4</beat-type></time>", 4, 4,
         "<time><beats>4</beats><beat-type>4</beat-type></time>"},
        {"<time><beats>4</beats><beat-type>4</beat-type></time>", 4, 4,
         "<time><beats>4</beats><beat-type>4</beat-type></time>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const std::string text =
            onePart(std::string("<measure number=\"1\"><attributes><divisions>1</divisions>") + c.time +
                    "</attributes>" + pitched("C", 4, "whole", 1) + "</measure>");
        const ImportedScore s = importText(text);
        ASSERT_TRUE(s.ok) << s.error;
        const CTimeSignatureChunk* time = s.grid().GetSystem(0)->GetTimeSignature();
        ASSERT_TRUE(time);
        EXPECT_EQ(time->GetNumerator(), c.numerator);
        EXPECT_EQ(time->GetDenominator(), c.denominator);
        // The measure is as long either way.
        EXPECT_EQ(time->GetMeasureLength(), CTimeSignatureChunk::kWholeNote * std::int32_t(c.numerator) /
                                                std::int32_t(c.denominator ? c.denominator : c.numerator));
        // The writer indents its elements: compare the time element without the space between tags.
        const std::string written = std::regex_replace(roundTripText(text), std::regex(">\\s+<"), "><");
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
    }
}

namespace {

// The files of every element group, hand-written and as MuseScore writes them.
std::vector<std::filesystem::path> elementGroupFiles()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = std::filesystem::path(sourceDir()) / "tests/data/musicxml/collection";
    for (const char* kind : {"hand", "musescore"})
        for (const auto& item : std::filesystem::directory_iterator(root / kind))
            if (item.path().extension() == ".musicxml")
                files.push_back(item.path());
    // A directory is listed in no particular order. Sorting makes the files come in the same order
    // on every run.
    std::sort(files.begin(), files.end());
    return files;
}

ImportedScore importElementGroupFile(const std::filesystem::path& path)
{
    // Binary mode hands the importer the bytes as they are, without any translation of line ends.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ImportedScore imported = importText(text.str());
    // The pages and lines that linesOf collects come from this pagination. A failed import is
    // returned as it is, and the callers assert ok before they touch the score.
    if (imported.ok)
        imported.score->Repaginate(nullptr);
    return imported;
}

// Every line of every page of the score.
std::vector<CLayoutLine*> linesOf(const CScore& score)
{
    // The pointers belong to the score's pages. One test below keeps them over several exports,
    // which works only as long as exporting does not replace the lines.
    std::vector<CLayoutLine*> lines;
    for (int p = 0; p < score.GetPageCount(); ++p)
        for (int l = 0; l < score.GetPage(p)->GetLineCount(); ++l)
            lines.push_back(score.GetPage(p)->GetLine(l));
    return lines;
}

// Whether every row of every line is laid out with its handles.
bool everyRowLaidOut(const std::vector<CLayoutLine*>& lines)
{
    // An empty list counts as laid out, so a caller has to make sure first that there are lines.
    for (const CLayoutLine* line : lines)
        for (int r = 0; r < line->GetRowCount(); ++r)
            if (!line->GetRow(r)->IsLaidOut() || !line->GetRow(r)->HandlesPrepared())
                return false;
    return true;
}

// The exported document without its date, which a run past midnight would change.
std::string exportedWithoutDate(CScore& score, bool releaseRows)
{
    const TempDir dir;
    CMusicXmlExporter exporter(&score, CString(dir.file("out.musicxml")));
    // The rows are released after the exporter was made and right before the export, so nothing
    // can lay them out again in between.
    if (releaseRows)
        for (CLayoutLine* line : linesOf(score))
            line->RelayoutRows();
    EXPECT_TRUE(exporter.ExportPart(nullptr, 0));
    return std::regex_replace(exporter.GetText(), std::regex("<encoding-date>[^<]*</encoding-date>"), "");
}

} // namespace

TEST(MusicXmlExport, EveryHeadIsSpelledFromItsStepAndItsSoundingPitch)
{
    // The counters show at the end that the files reached every branch. Without them the loops
    // would also pass on a collection with nothing to check.
    int heads = 0, altered = 0, tied = 0, unspelled = 0;
    for (const std::filesystem::path& path : elementGroupFiles()) {
        SCOPED_TRACE(path.string());
        const ImportedScore s = importElementGroupFile(path);
        ASSERT_TRUE(s.ok) << s.error;
        // A staff may have no measure in a system, and the empty vector then makes the inner loop
        // run zero times instead of following a null pointer. The same device below passes over
        // slots without a stem.
        for (int staff = 0; staff < s.grid().GetStaffCount(); ++staff)
            for (int system = 0; system < s.grid().GetSystemCount(); ++system)
                for (const CVerticalEventChunk* event :
                     s.measure(staff, system) ? s.measure(staff, system)->GetVerticalEvents()
                                              : std::vector<CVerticalEventChunk*>{})
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
                        const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot));
                        for (const CNoteChunk* head : stem ? stem->GetNotes() : std::vector<CNoteChunk*>{}) {
                            const std::uint32_t position = head->GetPosition();
                            const std::optional<int> step = head->ComputeStep(position);
                            const std::optional<CNoteChunk::Spelling> spelling = head->ComputeSpelling();
                            ++heads;
                            // A head has a spelling exactly when it has a step. The equality is
                            // asserted first, so the step test that follows also guards the use of
                            // the spelling.
                            ASSERT_EQ(spelling.has_value(), step.has_value());
                            if (!step) {
                                ++unspelled;
                                continue;
                            }
                            // The alteration is the sounding pitch less the natural pitch of the
                            // same step: an F sharp sounding 78 on the line of F, 77, gives 1, and
                            // a flat gives -1.
                            EXPECT_EQ(spelling->step, *step);
                            // The sounding pitch (a tied head's chain's first) against the step's natural.
                            EXPECT_EQ(spelling->alter, head->GetMidiPitch(false) -
                                                           head->ComputeMidiPitch(position, vl::kNatural));
                            altered += spelling->alter != 0;
                            tied += head->GetIncomingTieBegin() != nullptr;
                        }
                    }
    }
    // The files hold every kind of head the spelling tells apart.
    EXPECT_GT(heads, 500);
    EXPECT_GT(altered, 20);
    EXPECT_GT(tied, 5);
    EXPECT_GT(unspelled, 5);

    // An F sharp tied over the barline to an F that shows no accidental: the F sounds F sharp.
    const std::string sharp = "<pitch><step>F</step><alter>1</alter><octave>5</octave></pitch>";
    const ImportedScore s = importText(onePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes><note>" +
        sharp + "<duration>4</duration><tie type=\"start\"/><type>whole</type></note></measure>"
                "<measure number=\"2\"><note>" +
        sharp + "<duration>4</duration><tie type=\"stop\"/><type>whole</type></note></measure>"));
    ASSERT_TRUE(s.ok) << s.error;
    const CVerticalEventChunk* column = s.measure(0, 1)->GetVerticalEvents().front();
    const auto* stem = dynamic_cast<const CStemChunk*>(column->GetVoiceElement(0));
    ASSERT_TRUE(stem && stem->GetNotes().size() == 1);
    CNoteChunk* held = stem->GetNotes().front();
    ASSERT_TRUE(held->GetIncomingTieBegin());
    // The accidental is taken away after the import, so that nothing on the second head itself
    // says sharp any more and only the tie is left to tell.
    held->SetAccidental(vl::kNoAccidental);
    const std::uint32_t position = held->GetPosition();
    // Confirms the premise: read by itself, the bare head gives the same pitch as a natural F. An
    // alteration of 1 below can then come only from the tied note before it.
    ASSERT_EQ(held->ComputeMidiPitch(position, vl::kNoAccidental), held->ComputeMidiPitch(position, vl::kNatural));
    const std::optional<CNoteChunk::Spelling> spelling = held->ComputeSpelling();
    ASSERT_TRUE(spelling);
    EXPECT_EQ(spelling->step, *held->ComputeStep(position));
    EXPECT_EQ(spelling->alter, 1);
}

// The export lays out again only the lines that a change left not laid out; what it writes comes from the
// score and the pages' lines, never from the rows' areas, so a line left as it stands cannot change it.
TEST(MusicXmlExport, TheLinesAChangeLeftNotLaidOutAreLaidOutAgainAndTheFileStaysTheSame)
{
    for (const char* name : {"lyrics", "directions", "dynamics", "piano-staves-voices-chords", "ornaments",
                             "ties-and-slurs", "wedges-octave-shifts-pedals", "guitar-and-tablature",
                             "fermatas-arpeggios-glissandos", "harmony"}) {
        SCOPED_TRACE(name);
        ImportedScore s =
            importElementGroupFile(sourceDir() + "/tests/data/musicxml/collection/hand/" + name + ".musicxml");
        ASSERT_TRUE(s.ok) << s.error;
        const std::vector<CLayoutLine*> lines = linesOf(*s.score);
        // Needed because everyRowLaidOut is true for an empty list, which would let the checks
        // below pass without looking at a row.
        ASSERT_FALSE(lines.empty());
        const std::string first = exportedWithoutDate(*s.score, false);
        EXPECT_TRUE(everyRowLaidOut(lines));
        // Rows sent back by a change, as the view's refresh does.
        for (std::size_t l = 0; l < lines.size(); l += 2) {
            lines[l]->RelayoutRows();
            EXPECT_FALSE(lines[l]->IsLaidOut());
        }
        EXPECT_EQ(exportedWithoutDate(*s.score, false), first);
        EXPECT_TRUE(everyRowLaidOut(lines));
        // Written with no row laid out at all.
        EXPECT_EQ(exportedWithoutDate(*s.score, true), first);
    }
}
