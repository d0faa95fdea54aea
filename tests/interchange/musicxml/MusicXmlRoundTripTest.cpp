// Scores exported to MusicXML and read back: a rich score built in code must come back with the same
// music, every exported file must validate against the MusicXML schema, and every corpus case, imported
// and exported, must score note F1 1.0 against its truth. Where MuseScore and LilyPond are installed, they
// must read the same files to the same notes.
#include "interchange/musicxml/MusicXmlExporter.h"

#include "elements/All8ChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/OpBarline.h"
#include "elements/PedalChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TextChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "score/records/GuitarChunkData.h"
#include "score/records/TextLines.h"
#include "tests/interchange/musicxml/MusicXmlExportSupport.h"
#include "tests/interchange/musicxml/MusicXmlFixture.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace vl::test;

namespace {

// The process id keeps test runs side by side out of each other's folders. An existing folder is
// accepted, so a second call with the same name gives the same folder with the earlier files still
// in it.
std::filesystem::path tempDir(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("velmora-musicxml-roundtrip-" + std::to_string(::getpid())) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes one note element; an empty pitch makes a rest. What is passed as extra lands between
// duration and voice, which the callers use for ties; what is passed as after lands between type
// and staff, for dots, beams, notations and lyrics.
std::string note(const std::string& pitch, int duration, const char* type, int voice, int staff,
                 const std::string& extra = "", const std::string& after = "")
{
    std::string text = "<note>";
    if (pitch.empty()) {
        text += "<rest/>";
    } else {
        // The pitch is a letter, an optional '#' and an octave of one digit: "F#5" gives step F,
        // alter 1, octave 5. Flats are not understood: "Bb4" would come out as a plain B4.
        const std::string step = pitch.substr(0, 1);
        const bool sharp = pitch.size() == 3 && pitch[1] == '#';
        text += "<pitch><step>" + step + "</step>" + (sharp ? "<alter>1</alter>" : "") + "<octave>" +
                pitch.substr(pitch.size() - 1) + "</octave></pitch>";
    }
    text += "<duration>" + std::to_string(duration) + "</duration>" + extra + "<voice>" +
            std::to_string(voice) + "</voice><type>" + type + "</type>";
    return text + after + "<staff>" + std::to_string(staff) + "</staff></note>";
}

// Each pair is a string and its fret, with 0 for an open string. Strings that are not listed get
// no frame-note, so the C chord below, which lists strings 5 to 1, says nothing of string 6.
std::string frame(const std::vector<std::pair<int, int>>& notes)
{
    std::string text = "<frame><frame-strings>6</frame-strings><frame-frets>4</frame-frets>";
    for (const auto& [string, fret] : notes)
        text += "<frame-note><string>" + std::to_string(string) + "</string><fret>" + std::to_string(fret) +
                "</fret></frame-note>";
    return text + "</frame>";
}

// The root is a bare letter without an alteration, and the symbol sits on staff 1, the upper one
// of the piano.
std::string harmony(const char* root, const char* kind, const std::vector<std::pair<int, int>>& notes)
{
    return std::string("<harmony><root><root-step>") + root + "</root-step></root><kind>" + kind + "</kind>" +
           frame(notes) + "<staff>1</staff></harmony>";
}

// A piano grand staff, a guitar staff in the treble-8 clef and its tablature staff: chords with fret
// diagrams, lyrics, ties over barlines, slurs, triplets, beams with hooks, grace notes, dynamics,
// hairpins, pedals, two voices, key, time and clef changes, repeats.
std::string richScore()
{
    // With 6 divisions to the quarter a plain eighth lasts 3; in the triplet it lasts 3 * 2 / 3 =
    // 2, so the three notes fill one quarter.
    const std::string tripletMod =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    // Each voice must fill its measure before a backup returns to the start. In measure 1 the
    // upper staff has 6 + 6 + 6 + 2 + 2 + 2 = 24 divisions, the grace note taking none, and the
    // backup of 24 puts the lower staff's 12 + 12 under it. Measure 4 changes to 12 divisions, so
    // its three quarters are 36: 9 + 3 + 12 + 12 below, one measure rest of 36 above. A change to
    // one duration needs the backup after it changed too.
    std::string piano =
        "<measure "
        "number=\"1\"><attributes><divisions>6</divisions><key><fifths>0</fifths></key><time><beats>4"
        "</beats><beat-type>4</beat-type></time><staves>2</staves><clef "
        "number=\"1\"><sign>G</sign><line>2</line>"
        "</clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>" +
        harmony("C", "dominant", {{5, 3}, {4, 2}, {3, 3}, {2, 1}, {1, 0}}) +
        "<direction "
        "placement=\"below\"><direction-type><dynamics><p/></dynamics></direction-type><staff>1</staff>"
        "</direction>"
        "<note><grace slash=\"yes\"/><pitch><step>D</step><octave>5</octave></pitch><voice>1</voice>"
        "<type>eighth</type><staff>1</staff></note>" +
        note("C5", 6, "quarter", 1, 1, "",
             "<notations><slur type=\"start\" number=\"1\"/></notations><lyric number=\"1\"><syllabic>begin"
             "</syllabic><text>Hal</text></lyric>") +
        note("D5", 6, "quarter", 1, 1, "",
             "<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>") +
        note("E5", 6, "quarter", 1, 1, "", "<notations><slur type=\"stop\" number=\"1\"/></notations>") +
        note("F5", 2, "eighth", 1, 1, "",
             tripletMod + "<beam number=\"1\">begin</beam><notations><tuplet "
                          "type=\"start\" number=\"1\"/></notations>") +
        note("G5", 2, "eighth", 1, 1, "", tripletMod + "<beam number=\"1\">continue</beam>") +
        note("A5", 2, "eighth", 1, 1, "",
             tripletMod + "<beam number=\"1\">end</beam><notations><tuplet "
                          "type=\"stop\" number=\"1\"/></notations>") +
        "<backup><duration>24</duration></backup>"
        "<direction><direction-type><wedge type=\"crescendo\" number=\"1\"/></direction-type><staff>2</staff>"
        "</direction>" +
        note("C3", 12, "half", 5, 2) +
        "<direction><direction-type><wedge type=\"stop\" number=\"1\"/></direction-type><staff>2</staff>"
        "</direction>" +
        note("G2", 12, "half", 5, 2, "<tie type=\"start\"/>",
             "<notations><tied type=\"start\"/></notations>") +
        "</measure>"
        "<measure number=\"2\"><attributes><key><fifths>1</fifths></key></attributes>" +
        harmony("F", "major-seventh", {{4, 3}, {3, 2}, {2, 1}, {1, 0}}) + note("E5", 12, "half", 1, 1) +
        note("F#5", 12, "half", 1, 1) + "<backup><duration>24</duration></backup>" +
        note("C5", 6, "quarter", 2, 1) + note("B4", 6, "quarter", 2, 1) + note("A4", 6, "quarter", 2, 1) +
        note("G4", 6, "quarter", 2, 1) + "<backup><duration>24</duration></backup>" +
        note("G2", 12, "half", 5, 2, "<tie type=\"stop\"/>", "<notations><tied type=\"stop\"/></notations>") +
        "<direction><direction-type><pedal type=\"start\"/></direction-type><staff>2</staff></direction>" +
        note("", 6, "quarter", 5, 2) +
        "<direction><direction-type><pedal type=\"stop\"/></direction-type><staff>2</staff></direction>" +
        note("D3", 6, "quarter", 5, 2) +
        "</measure>"
        "<measure number=\"3\"><barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
        "direction=\"forward\"/></barline><attributes><time><beats>3</beats><beat-type>4</beat-type></time>"
        "<clef number=\"2\"><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>"
        "</attributes>" +
        harmony("D", "minor-seventh", {{4, 0}, {3, 2}, {2, 1}, {1, 1}}) +
        note("C5", 18, "half", 1, 1, "",
             "<dot/><lyric number=\"1\"><syllabic>single</syllabic><text>Welt</text>"
             "</lyric>") +
        "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>18</duration><voice>1</voice>"
        "<type>half</type><dot/><staff>1</staff></note>"
        "<note><chord/><pitch><step>G</step><octave>5</octave></pitch><duration>18</duration><voice>1</voice>"
        "<type>half</type><dot/><staff>1</staff></note>"
        "<backup><duration>18</duration></backup>" +
        note("C4", 18, "half", 5, 2, "", "<dot/>") +
        "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
        "direction=\"backward\"/></barline>"
        "</measure>"
        "<measure number=\"4\"><attributes><divisions>12</divisions></attributes><note><rest "
        "measure=\"yes\"/>"
        "<duration>36</duration><voice>1</voice><type>whole</type><staff>1</staff></note><backup><duration>36"
        "</duration></backup><direction placement=\"below\"><direction-type><dynamics><f/></dynamics>"
        "</direction-type><staff>2</staff></direction>" +
        note("E3", 9, "eighth", 5, 2, "", "<dot/><beam number=\"1\">begin</beam>") +
        note("F3", 3, "16th", 5, 2, "",
             "<beam number=\"1\">end</beam><beam number=\"2\">backward hook</beam>") +
        note("A3", 12, "quarter", 5, 2) + note("", 12, "quarter", 5, 2) +
        "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline></measure>";
    // One staff with the same measure lengths as the piano: 24, 24, 18 and 18 divisions. The
    // divisions stay at 6 in all four measures here, so the last measure's rest is 18 where the
    // piano writes 36.
    std::string guitar =
        "<measure "
        "number=\"1\"><attributes><divisions>6</divisions><key><fifths>0</fifths></key><time><beats>4"
        "</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line><clef-octave-change>-1"
        "</clef-octave-change></clef></attributes>" +
        note("E3", 6, "quarter", 1, 1) + note("G3", 6, "quarter", 1, 1) + note("C4", 12, "half", 1, 1) +
        "</measure><measure number=\"2\"><attributes><key><fifths>1</fifths></key></attributes>" +
        note("D4", 24, "whole", 1, 1) +
        "</measure><measure number=\"3\"><attributes><time><beats>3</beats><beat-type>4</beat-type></time>"
        "</attributes>" +
        note("E4", 18, "half", 1, 1, "", "<dot/>") + "</measure><measure number=\"4\">" +
        note("", 18, "whole", 1, 1) + "</measure>";
    // A fretted note in voice 1 on staff 1, its string and fret in the technical notations. The
    // optional dot goes ahead of the notations.
    auto tab = [](const char* pitch, int duration, const char* type, int string, int fret, bool dot = false) {
        return note(pitch, duration, type, 1, 1, "",
                    std::string(dot ? "<dot/>" : "") + "<notations><technical><string>" +
                        std::to_string(string) + "</string><fret>" + std::to_string(fret) +
                        "</fret></technical></notations>");
    };
    // The same notes as the guitar part, now with a place on the strings. Pitches and frets must
    // agree with each other: string 6 gives E3 open and G3 at fret 3, string 4 gives D4 open and
    // E4 at fret 2.
    std::string tablature =
        "<measure "
        "number=\"1\"><attributes><divisions>6</divisions><key><fifths>0</fifths></key><time><beats>4"
        "</beats><beat-type>4</beat-type></time><clef><sign>TAB</sign><line>5</line></clef><staff-details>"
        "<staff-lines>6</staff-lines></staff-details></attributes>" +
        tab("E3", 6, "quarter", 6, 0) + tab("G3", 6, "quarter", 6, 3) + tab("C4", 12, "half", 5, 3) +
        "</measure><measure number=\"2\">" + tab("D4", 24, "whole", 4, 0) +
        "</measure><measure number=\"3\"><attributes><time><beats>3</beats><beat-type>4</beat-type></time>"
        "</attributes>" +
        tab("E4", 18, "half", 4, 2, true) + "</measure><measure number=\"4\">" + note("", 18, "whole", 1, 1) +
        "</measure>";
    // The order of the parts fixes the staff numbers the tests use: 0 and 1 are the piano, 2 the
    // guitar, 3 the tablature.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise version=\"4.0\"><part-list>"
           "<score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
           "<score-part id=\"P2\"><part-name>Guitar</part-name></score-part>"
           "<score-part id=\"P3\"><part-name>Guitar TAB</part-name></score-part></part-list>"
           "<part id=\"P1\">" +
           piano + "</part><part id=\"P2\">" + guitar + "</part><part id=\"P3\">" + tablature +
           "</part></score-partwise>";
}

// Flattens a chord record to text, so that a mismatch shows in the test's message as a readable
// difference. Just the low four bits of the position take part; a difference in the higher bits
// goes unseen.
std::string chordText(const CGuitarChunkData& chord)
{
    std::string text = std::to_string(chord.root) + "/" + std::to_string(chord.bass) + " " +
                       std::string(chord.tonality.data()) + "|" + std::string(chord.extension.data()) +
                       " size " + std::to_string(chord.diagramSize) + " at " +
                       std::to_string(chord.position & 0x0F) + ":";
    for (int s = 0; s < chord.GetStringCount(); ++s)
        text += " " + std::to_string(chord.strings[std::size_t(s)]);
    return text;
}

// What must survive the round trip, staff by staff and measure by measure.
std::vector<std::string> describe(const CScore& score)
{
    std::vector<std::string> lines;
    // Reads part 0 alone and goes through a whole staff before the next one. Each measure gives
    // exactly one string, so two scores of the same shape can be compared index by index.
    const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff* staff = grid.GetStaff(s);
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasureAt(m);
            std::string out = "staff " + std::to_string(s) + " measure " + std::to_string(m) + ":";
            // A gap still gets its line, or the entries after it would be compared with the wrong
            // measures.
            if (!measure) {
                lines.push_back(out + " none");
                continue;
            }
            const CSystem* system = measure->GetSystem();
            // Barlines belong to the system and are shared by its staves, so they are described
            // once, with staff 0.
            if (s == 0) {
                out += " bars " + std::to_string(system->GetStartBarline()->GetKind()) + "/" +
                       std::to_string(system->GetEndBarline()->GetKind());
                // Voltas and jumps of both barlines (the jumps of one in kind order).
                for (const CBarlineChunk* barline : {system->GetStartBarline(), system->GetEndBarline()}) {
                    // The mask has one bit for each ending, so 3 stands for the first and second
                    // endings together. The opening bracket is written for each barline, with 0
                    // where there is no ending; the closing one tells that the ending stops there.
                    out +=
                        " [" + std::to_string(barline->GetEndingMask()) + (barline->IsEndingEnd() ? "]" : "");
                    std::vector<int> kinds;
                    for (const CChunk* jump : barline->GetJumps())
                        kinds.push_back(static_cast<const CJumpChunk*>(jump)->GetKind());
                    std::sort(kinds.begin(), kinds.end());
                    for (const int kind : kinds)
                        out += " jump" + std::to_string(kind);
                }
            }
            // Written just where the signature begins, so a change that comes back one measure
            // late shows up in two entries. The key below follows the same rule with its owning
            // measure.
            if (const CTimeSignatureChunk* time = system->GetTimeSignature();
                time && time->IsFirstSystem(system))
                out += " time " + std::to_string(time->GetNumerator()) + "/" +
                       std::to_string(time->GetDenominator());
            if (const CKeySignatureChunk* key = measure->GetKeySignature(); key && key->IsOwnedBy(measure))
                out += " key " + std::to_string(key->GetSignedCount());
            // The clef at the start of the measure, whether new or carried on; changes further in
            // are written as clef-change from the chunk list.
            if (const CClefChunk* clef = measure->GetClefAt(0))
                out += " clef " + std::to_string(clef->GetKind());
            // Words go after the other marks in text order: a text may come back as an expression elsewhere
            // in the chunk list.
            std::vector<std::string> words;
            // The tag decides which cast is made, so a tag must be paired with its own class here:
            // static_cast checks nothing. Apart from the words, marks are written in list order,
            // so a changed order counts as a difference. Chunks with tags not named here are left
            // out of the comparison.
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                const std::uint32_t tag = chunk->GetTag();
                if (tag == vl::makeTag("dyns"))
                    out += " dyn" + std::to_string(static_cast<const CDynaSymbolChunk*>(chunk)->GetKind()) +
                           static_cast<const CDynaSymbolChunk*>(chunk)->GetName().str();
                else if (tag == vl::makeTag("expr"))
                    words.push_back(" words '" +
                                    static_cast<const CExpressionChunk*>(chunk)->GetText().str() + "'");
                else if (tag == vl::makeTag("text"))
                    words.push_back(" words '" +
                                    static_cast<const CTextChunk*>(chunk)->GetText().GetLine(0).str() + "'");
                else if (tag == vl::makeTag("cre[") || tag == vl::makeTag("cre]"))
                    out += std::string(" cresc") + (tag == vl::makeTag("cre[") ? "[" : "]") +
                           std::to_string(static_cast<const CLongChunkEnd*>(chunk)->GetData()->GetVariant());
                else if (tag == vl::makeTag("temk")) {
                    // GetData fills all three values. The dots are written as that many points, so
                    // a beat of 4 with one dot at 90 reads "tempo 4.=90".
                    std::int32_t beat = 0, dots = 0, tempo = 0;
                    static_cast<const CTempoMarkChunk*>(chunk)->GetData(beat, dots, tempo);
                    out += " tempo " + std::to_string(beat) + std::string(std::size_t(dots), '.') + "=" +
                           std::to_string(tempo);
                } else if (tag == vl::makeTag("fing"))
                    out += " rehearsal" +
                           std::to_string(static_cast<const CSimpleMeasureChunk*>(chunk)->GetKindCode());
                else if (tag == vl::makeTag("pedl"))
                    out += " pedal" + std::to_string(static_cast<const CPedalChunk*>(chunk)->GetKindCode());
                else if (tag == vl::makeTag("dyn[") || tag == vl::makeTag("dyn]"))
                    out += std::string(" hairpin") + (tag == vl::makeTag("dyn[") ? "[" : "]") +
                           std::to_string(static_cast<const CLongChunkEnd*>(chunk)->GetData()->GetVariant());
                else if (tag == vl::makeTag("al8[") || tag == vl::makeTag("al8]"))
                    out += std::string(" ottava") + (tag == vl::makeTag("al8[") ? "[" : "]") +
                           std::to_string(static_cast<const CLongChunkEnd*>(chunk)->GetData()->GetVariant());
                else if (tag == vl::makeTag("guch"))
                    out += " chord " + chordText(static_cast<const CGuitarChordChunk*>(chunk)->GetChord());
                else if (tag == vl::makeTag("clef") && chunk->GetPosition() > 0)
                    out += " clef-change " + std::to_string(static_cast<const CClefChunk*>(chunk)->GetKind());
            }
            std::sort(words.begin(), words.end());
            for (const std::string& item : words)
                out += item;
            // Events are written in the measure's order. A grace event gives the word instead of
            // its time, so its place is compared by that order alone.
            for (const CVerticalEventChunk* event : measure->GetVerticalEvents()) {
                out += "\n  " +
                       (event->GetGrace() ? std::string("grace") : std::to_string(event->GetTime())) + ":";
                for (int k = 0; k < event->GetLyricCount(); ++k)
                    out +=
                        " lyric '" + event->GetLyric(k).m_text.str() + "'" + event->GetLyric(k).m_separator;
                // Empty slots are passed over, but the slot number is written with each element: a
                // note that comes back in another voice is a difference even when it sounds the
                // same.
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
                    const CDurationChunk* element = event->GetVoiceElement(slot);
                    if (!element)
                        continue;
                    out += " v" + std::to_string(slot) + " " + vl::tagText(element->GetTag()) +
                           std::to_string(element->GetDurationCode()) + std::string(element->GetDots(), '.');
                    // The two numbers are meaningful just when the call returns true; a plain note
                    // writes no tuplet at all.
                    std::int64_t actual = 0, normal = 0;
                    if (element->GetTupletRatio(actual, normal))
                        out += " tuplet" + std::to_string(actual) + ":" + std::to_string(normal);
                    // The links come from the exporter's own function, so the text compares the
                    // same beam values the export works from. They are written for beamed elements
                    // alone, as four numbers in a row.
                    int a = 0, b = 0, c = 0, d = 0;
                    CMusicXmlExporter::GetBeamLinks(*element, a, b, c, d);
                    if (element->IsBeamed())
                        out += " beam" + std::to_string(a) + std::to_string(b) + std::to_string(c) +
                               std::to_string(d);
                    if (element->GetFermata() != 0)
                        out += " fermata" + std::to_string(element->GetFermata());
                    // Notes on a staff and notes on a tablature are told apart by class. An
                    // element that is neither leaves just its tag, duration, dots and the marks
                    // above.
                    if (const auto* stem = dynamic_cast<const CStemChunk*>(element)) {
                        // The marks' bytes, signed: staccato to sforzato.
                        for (int i = 0; i < 10; ++i)
                            if (i != CArticulationSet::kTremolo && stem->GetArticulations().Get(i) != 0)
                                out +=
                                    " mark" + std::to_string(i) + ":" +
                                    std::to_string(static_cast<signed char>(stem->GetArticulations().Get(i)));
                        // A slur shows at its two ends: its first stem writes the opening with one
                        // dash for each step of the line style, its last stem the closing. The
                        // stems between write nothing, so a slur that lost an inner stem is not
                        // noticed here.
                        for (const CSlurChunkData* slur : stem->GetSlurs())
                            out += slur->GetStems().front() == stem
                                       ? " slur(" + std::string(slur->GetLineStyle(), '-')
                                   : slur->GetStems().back() == stem ? " slur)"
                                                                     : "";
                        // Each stem the trill covers writes the number of stems, so a trill that
                        // shrank changes the text at more than one note. Just the stem's first
                        // trill is looked at.
                        if (const CTrillChunkData* trill = stem->GetTrillByIndex(0))
                            out += " tr" + std::to_string(trill->GetStems().size());
                        // The tremolo strokes were left out of the marks above and are written
                        // here as a plain number; 0 means none.
                        if (const std::uint8_t strokes =
                                stem->GetArticulations().Get(CArticulationSet::kTremolo))
                            out += " strokes" + std::to_string(strokes);
                        if (const CLongTremoloChunkData* tremolo = stem->GetTremolo())
                            out += " tremolo" + std::to_string(tremolo->GetStrokes());
                        // The tie and the glissando are looked up at index 1, the side towards the
                        // next note; soundingKeys uses index 0 to find notes held over from
                        // before. A tie adds "~" and one dash for each step of its line style.
                        for (const CNoteChunk* head : stem->GetNotes()) {
                            out += " " + std::to_string(head->GetMidiPitch(false));
                            if (const auto* tie = dynamic_cast<const CTieChunkData*>(head->GetTie(1)))
                                out += "~" + std::string(tie->GetLineStyle(), '-');
                            if (head->GetGlissando(1))
                                out += "/";
                        }
                    }
                    // A fretted note gives its key, string and fret. The string counts from 0 at
                    // the lowest one: on six strings, string 5 of the MusicXML file reads "s1".
                    if (const auto* tab = dynamic_cast<const CTabulatureStemChunk*>(element))
                        for (const CTabulatureNoteChunk* n : tab->GetNotes())
                            out += " " + std::to_string(n->GetMidiPitch(true)) + "s" +
                                   std::to_string(n->GetString()) + "f" + std::to_string(n->GetFret()) +
                                   (n->GetTie(1) ? "~" : "");
                }
            }
            lines.push_back(out);
        }
    }
    return lines;
}

// The rich score with what the import cannot make: an octave line, a trill over three notes and one on a
// single note, a crescendo line, endings, segno, coda, a jump and a text.
ImportedScore richScoreWithAdditions()
{
    // The additions below reach for staff 2 and system 3, so the imported score must have exactly
    // the four staves and four measures of richScore. Otherwise it goes back with ok false, and
    // the test stops at its first check.
    ImportedScore original = importText(richScore());
    if (!original.ok || original.grid().GetStaffCount() != 4 || original.grid().GetSystemCount() != 4) {
        original.ok = false;
        return original;
    }
    CSystemManager& grid = original.grid();
    // The transaction works without a document, so it is told the score to act on. New objects
    // take their ids from the score's own counter.
    CUndoTransaction transaction(nullptr, nullptr, original.score->GetIdCounter());
    transaction.SetScoreOverride(original.score.get());
    // Stops at the first item that cannot be made, and the failure travels out through ok. The
    // first trill lies on the guitar's first measure, which has three notes, the second on the
    // next measure with its single whole note. The test counts trill marks and wavy lines on that
    // basis.
    const bool made =
        CAll8ChunkData::CreateInStaff(&transaction, original.measure(0, 1), 0, original.measure(0, 1), 32768,
                                      CAll8ChunkData::kAlta) != nullptr &&
        CTrillChunkData::CreateInStaff(&transaction, original.measure(2, 0), 0, original.measure(2, 0),
                                       32768) != nullptr &&
        CTrillChunkData::CreateInStaff(&transaction, original.measure(2, 1), 0, original.measure(2, 1),
                                       32768) != nullptr &&
        CCrescendoChunkData::CreateInStaff(&transaction, original.measure(2, 2), 0, original.measure(2, 3),
                                           32768, 1) != nullptr;
    // Endings set as they are, without the barline kinds they would call for.
    COpBarlineAltRepeatNum::Apply(grid.GetSystem(3)->GetStartBarline(), 0, 3);
    // The mask 3 set above is the first and second endings, which the export writes as "1, 2". The
    // end flag on the same system's end barline closes the bracket, so start and stop fall in one
    // measure.
    COpBarlineAltRepeatEnd::Apply(grid.GetSystem(3)->GetEndBarline(), 0, true);
    (new CJumpChunk(transaction.NewObjectId(), CJumpChunk::kSegno))
        ->AttachToBarline(grid.GetSystem(1)->GetStartBarline());
    (new CJumpChunk(transaction.NewObjectId(), CJumpChunk::kCoda))
        ->AttachToBarline(grid.GetSystem(2)->GetStartBarline());
    (new CJumpChunk(transaction.NewObjectId(), CJumpChunk::kDaCapoAlFine))
        ->AttachToBarline(grid.GetSystem(3)->GetEndBarline());
    // Can come back null. The remaining steps still run in that case, and ok reports it at the
    // end.
    CTextChunk* text = CTextChunk::Create(&transaction, original.measure(0, 0), 100);
    if (text)
        text->SetText(CTextLines(CString("dolce"), 0));
    // Event times and pages are worked out after the last addition, so that the description and
    // the export see the score with all of them in place.
    grid.ComputeEventTimes();
    original.score->Repaginate(nullptr);
    original.ok = made && text;
    return original;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty text, which goes to
// importText like any other, so callers check ok on the result.
ImportedScore importFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return importText(text.str());
}

} // namespace

// Checks the export in three ways: the schema says whether the document is well formed, the
// searched pieces show that marks were written at all, and the two descriptions show that the
// import reads them back to the same music. The second is needed because a mark lost from both
// scores alike would not show in the third.
TEST(MusicXmlRoundTrip, RichScoreValidatesAndComesBack)
{
    if (schemasDir().empty())
        GTEST_SKIP() << "the shared schemas are not present";
    ImportedScore original = richScoreWithAdditions();
    ASSERT_TRUE(original.ok) << original.error;
    CSystemManager& grid = original.grid();

    const std::filesystem::path dir = tempDir("rich");
    const std::filesystem::path path = dir / "rich.xml";
    // The export leaves its result in two places: the file at the path, which the validator and
    // the second import read, and the text in the exporter, which the searches below use. The text
    // is held by reference, so the exporter has to live as long as the searches.
    CMusicXmlExporter exporter(original.score.get(), CString(path.string()));
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
    const std::string& text = exporter.GetText();
    std::string output;
    EXPECT_TRUE(validatesAsMusicXml({QString::fromStdString(path.string())}, output)) << output;

    // Pieces of the document that only the export writes (the import does not read them).
    for (const char* piece : {"<octave-shift type=\"down\" number=\"1\"/>",
                              "<ending number=\"1, 2\" type=\"start\"",
                              "<ending number=\"1, 2\" type=\"stop\"",
                              "<segno/>",
                              "<coda/>",
                              "D.C. al Fine",
                              "<kind>dominant</kind>",
                              "<kind>major-seventh</kind>",
                              "<kind>minor-seventh</kind>",
                              ">dolce</words>",
                              "<syllabic>begin</syllabic>",
                              "<sign>TAB</sign>",
                              "<clef-octave-change>-1</clef-octave-change>",
                              "<string>6</string>",
                              "<tuplet type=\"start\" number=\"1\"/>",
                              "<slur type=\"start\" number=\"1\"/>",
                              "<grace slash=\"yes\"/>",
                              "<rest measure=\"yes\"/>",
                              "backward hook",
                              "<wedge type=\"crescendo\" number=\"1\"/>",
                              "<pedal type=\"start\"/>",
                              "<repeat direction=\"forward\"/>",
                              "<repeat direction=\"backward\"/>",
                              "<trill-mark/>",
                              "<wavy-line type=\"start\" number=\"1\"/>",
                              "<wavy-line type=\"continue\" number=\"1\"/>",
                              "<wavy-line type=\"stop\" number=\"1\"/>",
                              ">cresc.</words>",
                              "<dashes type=\"start\" number=\"1\"/>",
                              "<dashes type=\"stop\" number=\"1\"/>",
                              "<staff-layout number=\"2\">"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // Each trill's mark once, at its first note; a wavy line only where a trill covers several notes.
    auto count = [&](const std::string& piece) {
        // The search goes on one character after each match, and the pieces here cannot overlap
        // themselves, so each occurrence counts once.
        std::size_t n = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    };
    // Two trills were added. The one over three notes gives a start, a continue and a stop of the
    // wavy line; the one on a single note gives none, hence 2 marks and 3 lines.
    EXPECT_EQ(count("<trill-mark/>"), 2u);
    EXPECT_EQ(count("<wavy-line "), 3u);
    // The piano's staves and voices sound alike: one instrument each part, which the notes need not name
    // (readers see no instrument change between them).
    EXPECT_EQ(count("<score-instrument "), 3u);
    // The space after the name matters: it keeps other elements whose names begin with
    // "instrument" out of the count, while "<score-instrument " does not contain this piece at
    // all.
    EXPECT_EQ(count("<instrument "), 0u);

    ImportedScore back = importFile(path);
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.grid().GetStaffCount(), grid.GetStaffCount());
    // Not read back by the import: print layout; a text comes back as words.
    const std::vector<std::string> expected = describe(*original.score), actual = describe(*back.score);
    // The loop indexes both lists by the first one's size, so unequal sizes must end the test
    // here.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]);
}

// Takes files written for the import through a full cycle: read, export, validate, read again. The
// descriptions compare the two readings with each other, not with the source file, so a mark the
// import drops would pass them; the searched pieces catch that.
TEST(MusicXmlRoundTrip, EngravingFilesComeBackWithTheirSpannersMarksAndDirections)
{
    if (schemasDir().empty())
        GTEST_SKIP() << "the shared schemas are not present";
    // For each file, the elements the export has to contain. They are matched as exact text,
    // including the order of attributes, so a change in how the exporter writes an element means a
    // change here.
    const struct
    {
        const char* file;
        std::vector<const char*> pieces;
    } cases[] = {
        {"octave-lines-trills-glissandi-tremolos",
         {"<octave-shift type=\"up\" number=\"1\"/>", "<glissando type=\"start\" number=\"1\"/>",
          "<tremolo type=\"start\">2</tremolo>", "<tremolo type=\"stop\">2</tremolo>", "<tremolo>3</tremolo>",
          "<accidental-mark placement=\"above\">sharp</accidental-mark>"}},
        {"dashed-slurs-and-hairpins", {"<slur type=\"start\" number=\"1\" line-type=\"dashed\"/>"}},
        {"articulations-and-directions",
         {"<staccato placement=\"above\"/>", "<strong-accent placement=\"below\"/>",
          "<fermata type=\"upright\"/>", "<metronome>", "<rehearsal enclosure=\"circle\">1</rehearsal>",
          "<words font-weight=\"bold\">Allegro</words>", "<fz/>", "<ending number=\"1\" type=\"start\"",
          "<segno/>", "<coda/>", "<extend type=\"start\"/>", "<extend type=\"stop\"/>", "<elision/>",
          "<down-bow placement=\"above\"/>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportedScore original =
            importFile(std::filesystem::path(vl::test::sourceDir()) / "tests/data/musicxml/engraving" /
                       (std::string(c.file) + ".musicxml"));
        ASSERT_TRUE(original.ok) << original.error;
        // All cases share one folder and are kept apart by the case's name.
        const std::filesystem::path path = tempDir("ornaments") / (std::string(c.file) + ".xml");
        CMusicXmlExporter exporter(original.score.get(), CString(path.string()));
        ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
        std::string output;
        EXPECT_TRUE(validatesAsMusicXml({QString::fromStdString(path.string())}, output)) << output;
        const std::string& text = exporter.GetText();
        // EXPECT rather than ASSERT, so one run reports all missing pieces of a file and still
        // goes on to compare the music.
        for (const char* piece : c.pieces)
            EXPECT_NE(text.find(piece), std::string::npos) << piece;

        const ImportedScore back = importFile(path);
        ASSERT_TRUE(back.ok) << back.error;
        // The original is described after its export, so the comparison is with the score as the
        // export left it.
        const std::vector<std::string> expected = describe(*original.score), actual = describe(*back.score);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(actual[i], expected[i]);
    }
}

// Ties between fretted notes of a tablature staff come in from the note's tie and go out as tie and tied:
// a chord tone held over the barline while another string moves, and a note tied on within its measure.
TEST(MusicXmlRoundTrip, TiesOnTablatureNotesComeBack)
{
    // A fretted note in octave 3 and voice 1. The chord mark must come first in the element, and
    // the ties stand between duration and voice.
    auto tab = [](const char* step, bool chord, int duration, const char* type, int string, int fret,
                  const std::string& ties) {
        return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step +
               "</step><octave>3</octave></pitch><duration>" + std::to_string(duration) + "</duration>" +
               ties + "<voice>1</voice><type>" + type + "</type><notations><technical><string>" +
               std::to_string(string) + "</string><fret>" + std::to_string(fret) +
               "</fret></technical></notations></note>";
    };
    const std::string start = "<tie type=\"start\"/>", stop = "<tie type=\"stop\"/>";
    // Two measures of 2/4 with one division to the quarter. The open A on string 5 starts a tie,
    // goes on in the second quarter with both stop and start, and ends in the half note of measure
    // 2. The E on string 4 also asks for a tie, but the note that follows on that string is an F.
    const ImportedScore original = importText(onePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>0</fifths></key><time>"
        "<beats>2</beats><beat-type>4"
        "</beat-type></time><clef><sign>TAB</sign><line>5</line></clef><staff-details><staff-lines>6"
        "</staff-lines></staff-details></attributes>" +
        tab("A", false, 1, "quarter", 5, 0, start) + tab("A", false, 1, "quarter", 5, 0, stop + start) +
        tab("E", true, 1, "quarter", 4, 2, start) + "</measure><measure number=\"2\">" +
        tab("A", false, 2, "half", 5, 0, stop) + tab("F", true, 2, "half", 4, 3, "") + "</measure>"));
    ASSERT_TRUE(original.ok) << original.error;
    const std::vector<std::string> read = describe(*original.score);
    // The open A string holds on into its second note and that one into the next bar; the E on the D
    // string meets an F there, which takes no tie.
    const auto count = [](const std::string& text, const std::string& piece) {
        std::size_t n = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    };
    ASSERT_EQ(read.size(), 2u);
    // Both ties of measure 1 must sit on the open A, written "s1f0~". The next count finds "~"
    // anywhere in the measure, so two there as well means that the E carries none.
    EXPECT_EQ(count(read[0], "s1f0~"), 2u) << read[0];
    EXPECT_EQ(count(read[0], "~"), 2u) << read[0];
    EXPECT_EQ(count(read[1], "~"), 0u) << read[1];

    const std::filesystem::path path = tempDir("tablature-ties") / "ties.xml";
    CMusicXmlExporter exporter(original.score.get(), CString(path.string()));
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
    const std::string& text = exporter.GetText();
    // The source text has three tie starts and two stops. The start on the E found no partner and
    // is not written, which leaves two of each, both as the sounding tie and as the drawn tied.
    EXPECT_EQ(count(text, "<tie type=\"start\"/>"), 2u);
    EXPECT_EQ(count(text, "<tie type=\"stop\"/>"), 2u);
    EXPECT_EQ(count(text, "<tied type=\"start\""), 2u);
    EXPECT_EQ(count(text, "<tied type=\"stop\""), 2u);
    // Read from the exporter's text this time, not from the file. The description must equal the
    // one taken before the export.
    const ImportedScore back = importText(text);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(describe(*back.score), read);
}

// Staves of one part that sound differently keep an instrument each, and every note names its own.
TEST(MusicXmlRoundTrip, StavesThatSoundDifferentlyNameTheirInstruments)
{
    // The plain rich score will do here: its piano has two staves in one part, and changing the
    // sound of one of them is enough to make the export tell them apart.
    ImportedScore score = importText(richScore());
    ASSERT_TRUE(score.ok) << score.error;
    CMidiInstrument* lower = score.grid().GetStaff(1)->GetVoiceSlot(0);
    ASSERT_NE(lower, nullptr);
    // The two staves must hold separate instruments. With a shared one, the change below would
    // reach both staves and they would still sound alike.
    ASSERT_NE(lower, score.grid().GetStaff(0)->GetVoiceSlot(0));
    // Programs count from 0 in the score and from 1 in MusicXML, so 40 is looked for as 41 below.
    lower->SetProgram(40);
    const std::filesystem::path path = tempDir("instruments") / "two.xml";
    CMusicXmlExporter exporter(score.score.get(), CString(path.string()));
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
    const std::string& text = exporter.GetText();
    // Just the piano's part is searched for notes: the other parts have one staff each, and the
    // names checked below belong to P1. The cut relies on P1 being written directly before P2.
    const std::string piano = text.substr(text.find("<part id=\"P1\">"),
                                          text.find("<part id=\"P2\">") - text.find("<part id=\"P1\">"));
    EXPECT_NE(text.find("<score-instrument id=\"P1-S0V0\">"), std::string::npos);
    EXPECT_NE(text.find("<score-instrument id=\"P1-S1V0\">"), std::string::npos);
    EXPECT_NE(text.find("<midi-program>41</midi-program>"), std::string::npos);
    std::size_t notes = 0, named = 0;
    // The closing bracket in the searched text keeps "<notations>" out. Each note is cut off
    // before its end tag, so the searches below cannot find something that belongs to the next
    // note.
    for (std::size_t at = piano.find("<note>"); at != std::string::npos; at = piano.find("<note>", at + 1)) {
        const std::string note = piano.substr(at, piano.find("</note>", at) - at);
        ++notes;
        // Rests sound nothing and are not asked for an instrument; they count as notes but not as
        // named.
        if (note.find("<rest") != std::string::npos)
            continue;
        // The staff element decides which of the two instruments the note has to name. A note
        // without it is taken for the upper staff.
        const bool lowerStaff = note.find("<staff>2</staff>") != std::string::npos;
        EXPECT_NE(note.find(lowerStaff ? "<instrument id=\"P1-S1V0\"/>" : "<instrument id=\"P1-S0V0\"/>"),
                  std::string::npos)
            << note;
        ++named;
    }
    // Keeps the loop from passing without having checked anything. More notes than named ones
    // shows that rests were met and passed over too.
    EXPECT_GT(named, 10u);
    EXPECT_GT(notes, named);
}

// Runs each corpus case through import and export, validates all the files in one call, then has
// the corpus's scoring tool compare each with its truth. The exports come first and the scoring
// second because the schema check wants the whole list.
TEST(MusicXmlRoundTrip, CorpusCasesScoreTheirTruth)
{
    const std::string root = omrDir();
    if (root.empty() || schemasDir().empty())
        GTEST_SKIP() << "the shared corpus is not present";
    const std::filesystem::path results = tempDir("corpus");
    QStringList files;
    int cases = 0;
    // Folders without a score file, such as the one with the tools, are passed over.
    for (const auto& item : std::filesystem::directory_iterator(root)) {
        if (!std::filesystem::exists(item.path() / "score.musicxml"))
            continue;
        SCOPED_TRACE(item.path().filename().string());
        CScore score;
        CString message;
        ASSERT_TRUE(
            score.ImportMusicXml(CString((item.path() / "score.musicxml").string()), nullptr, message))
            << message.str();
        // The file is named after its case folder: the scoring loop gets the case back from the
        // file's stem, so the two must stay in step.
        const std::filesystem::path out = results / (item.path().filename().string() + ".musicxml");
        CMusicXmlExporter exporter(&score, CString(out.string()));
        ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
        files << QString::fromStdString(out.string());
        ++cases;
    }
    // A corpus folder that is there but holds no cases would otherwise pass with nothing tested.
    ASSERT_GT(cases, 0);
    std::string output;
    EXPECT_TRUE(validatesAsMusicXml(files, output)) << output;
    // Each case's exported file against the case's truth: every note back in place.
    for (const QString& file : files) {
        const std::filesystem::path out = file.toStdString();
        const std::string name = out.stem().string();
        // The tool gets the case folder as the truth and our file as the candidate, and answers in
        // JSON on its output.
        const ProcessResult scored = runProcess("/usr/bin/python3",
                                                {QString::fromStdString(root + "/tools/score"),
                                                 QString::fromStdString(root + "/" + name), file, "--json"},
                                                120000);
        ASSERT_TRUE(scored.finished) << name << ": " << scored.output;
        const QJsonDocument report = QJsonDocument::fromJson(QByteArray::fromStdString(scored.output));
        // Output that is no JSON object, such as an error message from the tool, ends the test
        // here with that output shown.
        ASSERT_TRUE(report.isObject()) << name << ": " << scored.output;
        const QJsonObject notes = report.object()["note"].toObject();
        // A report without the value reads as 0.0 in Qt, so a missing score fails in the same way
        // as a bad one. The output is cut to 2000 characters to keep the message readable.
        EXPECT_DOUBLE_EQ(notes["f1"].toDouble(), 1.0) << name << ": " << scored.output.substr(0, 2000);
    }
}

TEST(MusicXmlRoundTrip, ImportedSlursKeepTheirNotesThroughTheSpacing)
{
    // The import spaces the columns after it made the slurs: a slur still runs from its first note to
    // its last, with the grace note before it only when the slur starts on the grace note.
    for (const bool fromGrace : {false, true}) {
        // The same slur start is placed either on the grace note or on the C after it; the rest of
        // the measure is the same in both rounds.
        const std::string slurStart = "<notations><slur type=\"start\" number=\"1\"/></notations>";
        auto quarter = [](const char* step, const std::string& extra) {
            return std::string("<note><pitch><step>") + step +
                   "</step><octave>5</octave></pitch><duration>6</duration><voice>1</voice><type>quarter</"
                   "type>" +
                   extra + "</note>";
        };
        // One measure of 4/4 with a grace D before the quarters C, D, E and F. The slur stops on
        // the E, so the F must stay outside it in both rounds.
        const std::string text = onePart(
            "<measure number=\"1\"><attributes><divisions>6</divisions><time><beats>4</beats><beat-type>4"
            "</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes><note><grace/"
            "><pitch><step>"
            "D</step><octave>5</octave></pitch><voice>1</voice><type>eighth</type>" +
            (fromGrace ? slurStart : "") + "</note>" + quarter("C", fromGrace ? "" : slurStart) +
            quarter("D", "") + quarter("E", "<notations><slur type=\"stop\" number=\"1\"/></notations>") +
            quarter("F", "") + "</measure>");
        const ImportedScore imported = importText(text);
        ASSERT_TRUE(imported.ok) << imported.error;
        const std::vector<CVerticalEventChunk*> events = imported.measure(0, 0)->GetVerticalEvents();
        // The grace note has an event of its own, so there are five: the grace note at index 0 and
        // the four quarters at 1 to 4.
        ASSERT_EQ(events.size(), 5u);
        std::vector<std::uint32_t> expected;
        // Index 3 is the E where the slur ends. From the grace note the slur covers events 0 to 3,
        // otherwise 1 to 3.
        for (std::size_t i = fromGrace ? 0 : 1; i < 4; ++i)
            expected.push_back(events[i]->GetPosition());
        const CSlurChunkData* slur = nullptr;
        // Spanners of other kinds fail the cast and are passed over. The text has one slur, so it
        // does not matter that the loop keeps the last one found.
        for (CLongChunkData* data : imported.grid().GetStaff(0)->GetSpanners())
            if (auto* s = dynamic_cast<CSlurChunkData*>(data))
                slur = s;
        ASSERT_NE(slur, nullptr);
        // The stems are compared with the events by position, in order, so a missing, extra or
        // misplaced stem makes the lists differ.
        std::vector<std::uint32_t> stems;
        for (const CStemChunk* stem : slur->GetStems())
            stems.push_back(stem->GetPosition());
        EXPECT_EQ(stems, expected) << fromGrace;
    }
}

// Other programs read what the export writes: every corpus case (imported, then exported) and the rich
// score. These checks run where the programs are installed (tools/install-deps --peers).
namespace {

// Looks in /usr/bin alone, so a program installed elsewhere counts as missing. The corpus is
// needed as well, since the peers' files are made from it, and the skip messages name both.
bool peersInstalled(std::initializer_list<const char*> programs)
{
    for (const char* program : programs)
        if (!std::filesystem::exists(std::string("/usr/bin/") + program))
            return false;
    return !omrDir().empty();
}

// Our files, in dir: <case>.musicxml for each corpus case and rich.musicxml. The scores stay for the
// comparisons.
struct PeerFile
{
    std::filesystem::path path;
    // Owned here because the score is needed long after the export: the rich score's heads are
    // read from it once LilyPond has played the files.
    std::unique_ptr<CScore> score;
};

// Returns nothing because ASSERT ends a function with a plain return. A failure in here does not
// stop the caller, which has to ask HasFatalFailure after the call or go on with an incomplete
// list.
void exportForPeers(const std::filesystem::path& dir, std::vector<PeerFile>& files)
{
    std::vector<std::filesystem::path> cases;
    for (const auto& item : std::filesystem::directory_iterator(omrDir()))
        if (std::filesystem::exists(item.path() / "score.musicxml"))
            cases.push_back(item.path());
    // A directory is listed in no fixed order; sorting makes the files, and any failures, come in
    // the same order on each run.
    std::sort(cases.begin(), cases.end());
    for (const auto& dirOfCase : cases) {
        auto score = std::make_unique<CScore>();
        CString message;
        ASSERT_TRUE(score->ImportMusicXml(CString((dirOfCase / "score.musicxml").string()), nullptr, message))
            << message.str();
        const std::filesystem::path out = dir / (dirOfCase.filename().string() + ".musicxml");
        CMusicXmlExporter exporter(score.get(), CString(out.string()));
        ASSERT_TRUE(exporter.ExportPart(nullptr, 0)) << out;
        // The score is handed over after the export has finished with it; the exporter was given
        // the plain pointer.
        files.push_back({out, std::move(score)});
    }
    // The rich score goes last and has no corpus case behind it, so the LilyPond test treats it by
    // its name, "rich".
    ImportedScore rich = richScoreWithAdditions();
    ASSERT_TRUE(rich.ok) << rich.error;
    const std::filesystem::path out = dir / "rich.musicxml";
    CMusicXmlExporter exporter(rich.score.get(), CString(out.string()));
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
    files.push_back({out, std::move(rich.score)});
}

// Runs a shell loop over the folder's *.musicxml files, three at a time; "$f" is a file, "$b" its path
// without the extension.
ProcessResult runOverFiles(const std::filesystem::path& dir, const std::string& commands, bool display)
{
    // The folder is passed as the argument after the script, which sh makes $0. The commands are
    // set inside single quotes, so they must not contain any themselves. The inner shell takes off
    // the last ".musicxml" alone: "x.original.musicxml" gives a "$b" that ends in "x.original".
    const std::string loop =
        "ls \"$0\"/*.musicxml | xargs -P 3 -I{} sh -c 'f=\"{}\"; b=\"${f%.musicxml}\"; " + commands + "'";
    QStringList arguments;
    // Tells xvfb-run to look for a free display number, so that it does not clash with a display
    // already in use.
    if (display)
        arguments << "-a";
    arguments << "/bin/sh"
              << "-c" << QString::fromStdString(loop) << QString::fromStdString(dir.string());
    // With a display, xvfb-run is the program and "/bin/sh" its first argument after "-a". Without
    // one, sh is the program itself, so its name is dropped from the front of the list.
    return runProcess(display ? "/usr/bin/xvfb-run" : "/bin/sh", display ? arguments : arguments.mid(1),
                      900000);
}

} // namespace

// MuseScore reads each file and writes it again; the notes it writes (staff, measure, onset, pitch,
// duration) are the notes we wrote.
TEST(MusicXmlPeers, MuseScoreReadsTheNotesWeWrite)
{
    // MuseScore wants a display even to convert files, so the virtual one has to be installed too.
    if (!peersInstalled({"mscore", "xvfb-run"}))
        GTEST_SKIP() << "MuseScore or the shared corpus is not present";
    const std::filesystem::path dir = tempDir("musescore");
    std::vector<PeerFile> files;
    exportForPeers(dir, files);
    // The file list is incomplete if an export failed, and the failure has already been reported.
    if (HasFatalFailure())
        return;
    // The results end in ".back.xml", which keeps them apart from our files and out of the
    // "*.musicxml" pattern. The program's own messages are thrown away and a failing run prints
    // its file instead.
    const ProcessResult run =
        runOverFiles(dir, "mscore \"$f\" -o \"$b.back.xml\" >/dev/null 2>&1 || echo \"failed $f\"", true);
    ASSERT_TRUE(run.finished) << run.output << run.errors;
    // Since nothing but the "failed" lines can reach the output, an empty output means that each
    // run ended with success.
    EXPECT_EQ(run.output, "");
    for (const PeerFile& file : files) {
        const std::string name = file.path.stem().string();
        const std::filesystem::path back = dir / (name + ".back.xml");
        ASSERT_TRUE(std::filesystem::exists(back)) << name;
        // Our own file stands in the truth's place here and MuseScore's copy is the candidate. The
        // test asks whether another program reads what we wrote, not whether we wrote the right
        // notes; that is checked against the corpus above.
        const ProcessResult scored = runProcess("/usr/bin/python3",
                                                {QString::fromStdString(omrDir() + "/tools/score"),
                                                 QString::fromStdString(file.path.string()),
                                                 QString::fromStdString(back.string()), "--json"},
                                                120000);
        ASSERT_TRUE(scored.finished) << name;
        const QJsonDocument report = QJsonDocument::fromJson(QByteArray::fromStdString(scored.output));
        ASSERT_TRUE(report.isObject()) << name << ": " << scored.output << scored.errors;
        EXPECT_DOUBLE_EQ(report.object()["note"].toObject()["f1"].toDouble(), 1.0)
            << name << ": " << scored.output.substr(0, 2000);
    }
}

namespace {

// The MIDI key of every head of the score that starts sounding (tie continuations and grace notes left out).
std::multiset<int> soundingKeys(const CScore& score)
{
    // A multiset, so two voices on the same key count twice and both have to be heard.
    std::multiset<int> keys;
    const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    for (int m = 0; m < grid.GetSystemCount(); ++m)
        for (int s = 0; s < grid.GetSystem(m)->GetMeasureCount(); ++s)
            if (const CMeasure* measure = grid.GetSystem(m)->GetMeasureAt(s))
                for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                    for (int slot = 0; !event->GetGrace() && slot < CVerticalEventChunk::kSlots; ++slot) {
                        // A slot can be empty; dynamic_cast gives null for a null pointer, so both
                        // casts below just fail and nothing is added.
                        const CDurationChunk* element = event->GetVoiceElement(slot);
                        if (const auto* stem = dynamic_cast<const CStemChunk*>(element))
                            for (const CNoteChunk* head : stem->GetNotes())
                                if (!head->GetTie(0))
                                    keys.insert(head->GetMidiPitch(false));
                        if (const auto* tab = dynamic_cast<const CTabulatureStemChunk*>(element))
                            for (const CTabulatureNoteChunk* n : tab->GetNotes())
                                keys.insert(n->GetMidiPitch(true));
                    }
    return keys;
}

// (tick, key) of every note a MIDI file starts, read by our reader; ok false when it cannot be read. The
// notes of LilyPond's chord-name tracks (named "...Chords:") go to chordNotes.
std::multiset<std::pair<int, int>> playedNotes(const std::filesystem::path& midi, bool& ok,
                                               std::multiset<std::pair<int, int>>& chordNotes)
{
    std::multiset<std::pair<int, int>> played;
    // Declared before the song, which is given its address, so that the host is destroyed after
    // it.
    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiFileReader reader(CString(midi.string()));
    // The file is looked for first, so the reader is not started when LilyPond wrote nothing. The
    // loops below test ok too, and an unreadable file gives back empty sets.
    ok = std::filesystem::exists(midi) && reader.Read(&song);
    for (int p = 0; ok && p < song.GetPartCount(); ++p)
        for (int t = 0; t < song.GetPart(p)->GetTrackCount(); ++t) {
            CMidiTrack* track = song.GetPart(p)->GetTrack(t);
            CString name;
            track->GetName(&name);
            // The choice is made once for a track, by its name, and its notes all go to the same
            // set.
            auto& notes = name.str().find("Chords") != std::string::npos ? chordNotes : played;
            // Asking for the event after null gives the first one. Notes that continue a tie are
            // passed over: they are held on, not struck again.
            for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
                if (auto* n = dynamic_cast<CMidiNote*>(e); n && !n->GetTiePrev())
                    notes.emplace(n->GetAbsoluteTime(), n->GetKey());
        }
    return played;
}

// Whether a MusicXML file moves a chord symbol from its note by a harmony offset other than 0.
bool movesAChordSymbol(const std::filesystem::path& path)
{
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The tag is searched without its closing bracket, so that a harmony with attributes is found
    // as well.
    for (std::size_t at = text.find("<harmony"); at != std::string::npos; at = text.find("<harmony", at + 1)) {
        const std::string harmony = text.substr(at, text.find("</harmony>", at) - at);
        // The value starts 8 characters on, the length of "<offset>". Comparing with "0<" takes in
        // the end of the number: an offset of 0 does not count as a move, while 6 or -6 does.
        if (const std::size_t offset = harmony.find("<offset>");
            offset != std::string::npos && harmony.compare(offset + 8, 2, "0<") != 0)
            return true;
    }
    return false;
}

} // namespace

// LilyPond's converter reads each file and LilyPond plays it. A corpus case must play as the case's own
// file does (the same notes at the same ticks); every head of the rich score, which has no such file,
// must sound. The converter times a chord symbol that changes during a held note by where it is written
// (by its offset in the case's file, by its place before the next note in ours) and gets neither right:
// where the case's file moves a symbol by an offset, the chord names' notes are compared without ticks.
TEST(MusicXmlPeers, LilyPondPlaysTheNotesWeWrite)
{
    if (!peersInstalled({"musicxml2ly", "lilypond"}))
        GTEST_SKIP() << "LilyPond or the shared corpus is not present";
    const std::filesystem::path dir = tempDir("lilypond");
    std::vector<PeerFile> files;
    exportForPeers(dir, files);
    if (HasFatalFailure())
        return;
    // Puts the case's own file beside ours under a second name, so the same loop converts both and
    // LilyPond plays both in the same way. The rich score has no such file and is passed over.
    for (const PeerFile& file : files)
        if (const std::filesystem::path original =
                std::filesystem::path(omrDir()) / file.path.stem() / "score.musicxml";
            std::filesystem::exists(original))
            std::filesystem::copy_file(original, dir / (file.path.stem().string() + ".original.musicxml"));
    const ProcessResult converted = runOverFiles(
        dir, "musicxml2ly --midi -o \"$b.ly\" \"$f\" >/dev/null 2>&1 || echo \"failed $f\"", false);
    // Files that failed to convert are named in the output but do not end the test here. They show
    // later as missing MIDI files, and the message there prints this output.
    ASSERT_TRUE(converted.finished) << converted.output << converted.errors;
    // LilyPond's start-up outweighs the work on one small file: three runs share the converted files, each
    // writing every file's MIDI beside it.
    const ProcessResult played = runProcess(
        "/bin/sh",
        {"-c",
         "cd \"$0\" && n=$(ls *.ly | wc -l) && ls *.ly | xargs -P 3 -n $(((n + 2) / 3)) lilypond -s "
         "-dno-print-pages >/dev/null 2>&1; true",
         QString::fromStdString(dir.string())},
        900000);
    // Tells just that the shell came to its end: the command closes with "true" and drops
    // LilyPond's messages. Whether a file was played is seen from its MIDI file below.
    ASSERT_TRUE(played.finished) << played.output << played.errors;
    // Drops the ticks but keeps repeated keys, so the number of times a key is struck is still
    // compared.
    auto keysOf = [](const std::multiset<std::pair<int, int>>& notes) {
        std::multiset<int> keys;
        for (const auto& [tick, key] : notes)
            keys.insert(key);
        return keys;
    };
    for (const PeerFile& file : files) {
        const std::string name = file.path.stem().string();
        bool ok = false, originalOk = false;
        std::multiset<std::pair<int, int>> chords, originalChords;
        const auto played = playedNotes(dir / (name + ".midi"), ok, chords);
        EXPECT_TRUE(ok) << name << " not played: " << converted.output;
        // One file that was not played does not keep the others from being checked.
        if (!ok)
            continue;
        if (name == "rich") {
            // Inclusion, not equality: soundingKeys leaves out grace notes, which LilyPond may
            // well play. std::includes needs sorted ranges, which multisets are, and it counts
            // repeats: a key we hold twice must be played at least twice.
            const std::multiset<int> keys = keysOf(played);
            const std::multiset<int> ours = soundingKeys(*file.score);
            EXPECT_TRUE(std::includes(keys.begin(), keys.end(), ours.begin(), ours.end())) << name;
            continue;
        }
        const auto original = playedNotes(dir / (name + ".original.midi"), originalOk, originalChords);
        // Without the original's notes there is nothing to compare with, so this is told apart
        // from a real difference in the notes.
        ASSERT_TRUE(originalOk) << name << ": the original did not play";
        // Tick and key must both agree, and both files went through the same converter, so a
        // difference comes from what our export wrote, not from how LilyPond times notes.
        EXPECT_EQ(played, original) << name;
        if (movesAChordSymbol(dir / (name + ".original.musicxml")))
            EXPECT_EQ(keysOf(chords), keysOf(originalChords)) << name;
        else
            EXPECT_EQ(chords, originalChords) << name;
    }
}
