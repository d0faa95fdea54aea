// The page result's converters on a page built in code: one line of one stave (top line at row 400,
// lines 20 pixels apart, from x 300 to 2300) at 300 dpi; and the elements they make saved and read back.
#include "elements/All8ChunkData.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongPedalChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/PedalChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TextChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/text/ChordSymbolParser.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/records/GuchLibrary.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Guitar chords of six strings, the diagram given as the frets of the strings from the lowest (0 open,
// -1 muted).
CGuitarChunkData guitarChord(std::uint8_t root, std::initializer_list<int> frets)
{
    CGuitarChunkData chord;
    chord.root = root;
    chord.diagramSize = (6 << 4) | 5;
    chord.position = 1;
    int i = 0;
    for (const int fret : frets)
        chord.strings[std::size_t(i++)] =
            std::uint16_t(fret < 0 ? CGuitarChunkData::kMarkMuted : fret | CGuitarChunkData::kMarkPlayed);
    return chord;
}

constexpr std::uint8_t kC = 1, kD = 2, kSharp = CGuitarChunkData::kSharp, kFlat = CGuitarChunkData::kFlat;

// The user's chord library the converters read: C, C sharp and D flat on one barre shape, D. A private
// data folder that goes, and gives the old one back, with the fixture.
class UserChordLibrary
{
public:
    UserChordLibrary()
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old, m_hadOld = true;
        setenv("XDG_DATA_HOME", m_home.path().c_str(), 1);
        std::filesystem::create_directories(m_home.path() + "/Velmora");
    }
    ~UserChordLibrary()
    {
        if (m_hadOld)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    void write(const std::vector<CGuitarChunkData>& chords) const
    {
        CGuchLibrary library;
        for (const CGuitarChunkData& chord : chords)
            library.Add(chord);
        ASSERT_TRUE(library.Write(CGuchLibrary::GetUserLibraryPath()));
    }

    static CGuitarChunkData c() { return guitarChord(kC, {-1, 3, 2, 0, 1, 0}); }
    static CGuitarChunkData cSharp() { return guitarChord(kC | kSharp, {-1, 4, 6, 6, 6, 4}); }
    static CGuitarChunkData dFlat() { return guitarChord(kD | kFlat, {-1, 4, 6, 6, 6, 4}); }
    static CGuitarChunkData d() { return guitarChord(kD, {-1, -1, 0, 2, 3, 2}); }

private:
    vl::test::TempDir m_home;
    std::string m_old;
    bool m_hadOld = false;
};

struct Converters : ::testing::Test
{
    Converters()
    {
        chordLibrary.write({UserChordLibrary::c(), UserChordLibrary::cSharp(), UserChordLibrary::dFlat(),
                            UserChordLibrary::d()});
        EXPECT_TRUE(vl::test::beginOneStavePage(result));
    }
    CMeasure* measure() { return result.GetPart()->GetSystemManager().GetSystem(0)->GetMeasureAt(0); }
    // Page row of a staff step above the middle line (row 440), ten pixels a step.
    static int row(int stepsAboveMiddle) { return 440 - 10 * stepsAboveMiddle; }
    // A barline at page x 1300 makes two measures of 1000 pixels each.
    void splitLine() { ASSERT_NE(result.AddBarline(0, 1000), nullptr); }
    CSystem* column(int i) { return result.GetPart()->GetSystemManager().GetSystem(i); }
    CMeasure* measureOf(int i) { return column(i)->GetMeasureAt(0); }
    // The page x of a position in the measure that begins at page x `start` (1000 pixels wide).
    static int xAt(int start, int position) { return start + (position * 1000 + 32767) / 32768; }
    // A quarter chord at x with one head `steps` above the middle line; its stem.
    CStemChunk* chord(int x, int steps)
    {
        CStemChunk* stem = result.AddChordStem(0, x, 6, 0, true, nullptr);
        EXPECT_NE(stem, nullptr);
        EXPECT_NE(result.AddNote(0, steps, 0, 0, x - 20, row(steps) - 7, x, row(steps) + 7), nullptr);
        return stem;
    }

    vl::test::RecognitionSettings settings;
    UserChordLibrary chordLibrary;
    CRecogPageResult result{nullptr, 0};
};

TEST_F(Converters, ClefsStartOrChange)
{
    CClefChunk* start = result.AddClef(0, 310, 390, 360, 500, 1);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetPosition(), 0u);
    EXPECT_EQ(start->GetKind(), 1);
    // The start clef widens the content start to its right edge: 60 pixels after the line's start.
    EXPECT_EQ(result.GetContentStart(measure()), 60 * 9144 / 300);
    CClefChunk* change = result.AddClef(0, 1300, 390, 1340, 500, 2 | 128);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetKind(), 2);
    std::int32_t offset = 0;
    result.GetMeasureAtX(0, 1300 * 9144 / 300, offset);
    EXPECT_EQ(change->GetPosition(), std::uint32_t(result.PageXToPosition(measure(), offset)));
    // Outside the line: nothing.
    EXPECT_EQ(result.AddClef(0, 100, 390, 140, 500, 1), nullptr);
}

TEST_F(Converters, KeyAndTimeSignatures)
{
    CKeySignatureChunk* key = result.AddKeySignature(0, 370, 390, 420, 480, 32, 3);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetKind(), 32);
    EXPECT_EQ(measure()->GetKeySignature(), key);
    EXPECT_EQ(result.GetContentStart(measure()), 120 * 9144 / 300);
    // A time signature whose right edge comes within a quarter stave height of the line's end announces
    // the next line: nothing.
    EXPECT_EQ(result.AddTimeSignature(0, 2260, 400, 2285, 480, 4, 4), nullptr);
    CTimeSignatureChunk* time = result.AddTimeSignature(0, 430, 400, 460, 480, 0, 4);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 4u);
    EXPECT_EQ(time->GetDenominator(), 0u);
    EXPECT_EQ(measure()->GetSystem()->GetTimeSignature(), time);
    EXPECT_EQ(result.GetContentStart(measure()), 160 * 9144 / 300);
}

TEST_F(Converters, Rests)
{
    struct Case
    {
        int steps;
        int code;
        std::uint32_t pitch;
    };
    // Quarter rests: 2 steps above the middle line stays; 3 moves one step further; 1 snaps to the middle.
    for (const Case c : {Case{2, 5, 0x8006}, Case{3, 5, 0x8008}, Case{1, 5, 0x8004}, Case{-3, 5, 0x8000}}) {
        const int y = row(c.steps);
        CRestChunk* rest = result.AddRest(0, 1000, c.code, 0, 990, y - 10, 1010, y + 10);
        ASSERT_NE(rest, nullptr) << c.steps;
        EXPECT_EQ(rest->GetBasePitch(), c.pitch | 0x80000) << c.steps;
        EXPECT_EQ(rest->GetRecogRect().m_left, 990u);
    }
    // A whole rest hangs from its line: its bottom counts.
    CRestChunk* whole = result.AddRest(0, 1200, 3, 0, 1190, row(2), 1210, row(1));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetBasePitch(), 0x8004u | 0x80000);
    // More than 20 steps beyond the stave: refused.
    EXPECT_EQ(result.AddRest(0, 1000, 5, 0, 990, row(30) - 10, 1010, row(30) + 10), nullptr);
    EXPECT_EQ(result.AddRest(0, 1000, 5, 0, 990, row(-30) - 10, 1010, row(-30) + 10), nullptr);
}

TEST_F(Converters, StemsNotesAndBeams)
{
    CBeamChunkData* beam = result.AddBeam(0, row(6), row(7));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetStaff(), measure()->GetStaff());
    CStemChunk* stem = result.AddChordStem(0, 800, 5, 0, true, beam);
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(result.GetCurrentStem(), stem);
    EXPECT_EQ(beam->GetStems().size(), 1u);
    CNoteChunk* note = result.AddNote(0, 0, 128, 0, 790, row(0) - 5, 805, row(0) + 5);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetPosition(), std::uint32_t(32640) | 0x80000);
    CNoteChunk* other = result.AddNote(0, 2, 77, -1, 790, row(2) - 5, 805, row(2) + 5);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetPosition(), std::uint32_t(32642) | 0x200000);
    EXPECT_EQ(stem->GetNotes().size(), 2u);
    result.SetStemLength(0, stem, true, row(7), row(0));
    EXPECT_EQ(stem->GetStemLength(), 7 * 256);
    // A stem outside every measure leaves no current stem: its heads make nothing.
    EXPECT_EQ(result.AddChordStem(0, 100, 5, 0, true, nullptr), nullptr);
    EXPECT_EQ(result.GetCurrentStem(), nullptr);
    EXPECT_EQ(result.AddNote(0, 0, 0, 0, 90, 430, 110, 450), nullptr);
    CStemChunk* grace = result.AddGraceNote(0, 700, row(1), 710, row(0), 1);
    ASSERT_NE(grace, nullptr);
    EXPECT_EQ(grace->GetStemLength(), CStemChunk::kDefaultLength / 2);
    ASSERT_EQ(grace->GetNotes().size(), 1u);
}

TEST_F(Converters, MarksAndMeasureFlags)
{
    CDynaSymbolChunk* mark = result.AddDynamicMark(0, 900, row(-6) - 10, 940, row(-6) + 10, 4);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetKind(), 4);
    EXPECT_EQ(mark->GetPositionWord(), std::uint32_t(0x800400 - 6 * 256) | 0x8000000);
    EXPECT_FALSE(result.SetMeasureRepeat(0, 1000, 400, 1100, 480, true));
    EXPECT_TRUE(result.SetMeasureRepeat(0, 1000, 400, 1100, 480, false));
    EXPECT_TRUE(measure()->IsRepeatLast());
    EXPECT_TRUE(result.SetMultiRestCount(0, 1000, 400, 1100, 480, 12));
    EXPECT_EQ(measure()->GetSystem()->GetMultiRestCount(), 12u);
}

TEST_F(Converters, LineSpanners)
{
    splitLine();
    // A hairpin wholly inside one measure has both anchors there.
    CHairpinChunkData* hairpin = result.AddHairpin(0, 500, row(-7), 800, row(-5), false);
    ASSERT_NE(hairpin, nullptr);
    EXPECT_EQ(hairpin->GetVariant(), CDynamicsChunkData::kDecrescendo);
    ASSERT_NE(hairpin->GetBeginAnchor(), nullptr);
    EXPECT_EQ(hairpin->GetBeginAnchor()->GetMeasure(), measureOf(0));
    EXPECT_EQ(hairpin->GetEndAnchor()->GetMeasure(), measureOf(0));
    EXPECT_EQ(hairpin->GetBeginAnchor()->GetTag(), vl::makeTag("dyn["));
    EXPECT_EQ(hairpin->GetEndAnchor()->GetTag(), vl::makeTag("dyn]"));
    EXPECT_EQ(hairpin->GetBasePitchEx(), std::uint32_t(0x800400 - 6 * 256) | 0x8000000);
    EXPECT_EQ(hairpin->GetStaff(), measureOf(0)->GetStaff());
    // Across the barline: the end anchor in the second measure.
    CCrescendoChunkData* word = result.AddCrescendoWord(0, 900, row(-7), 1600, row(-5), 1);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->GetEndAnchor()->GetMeasure(), measureOf(1));
    EXPECT_EQ(word->GetBeginAnchor()->GetTag(), vl::makeTag("cre["));
    // An accelerando read inside one measure lasts to its end.
    CAccelerandoChunkData* faster = result.AddAccelerando(0, 1400, row(8), 1500, row(6), 3);
    ASSERT_NE(faster, nullptr);
    EXPECT_EQ(faster->GetEndAnchor()->GetPosition(), 32767u);
    EXPECT_EQ(faster->GetBeginAnchor()->GetTag(), vl::makeTag("acc["));
    CTrillChunkData* trill = result.AddTrill(0, 400, row(8), 700, row(6));
    ASSERT_NE(trill, nullptr);
    EXPECT_EQ(trill->GetEndAnchor()->GetTag(), vl::makeTag("tri]"));
    struct Case
    {
        int steps;
        std::int32_t kind;
    };
    // Centre above the middle line: alta; on it or below: bassa.
    for (const Case c : {Case{8, CAll8ChunkData::kAlta}, Case{1, CAll8ChunkData::kAlta},
                         Case{0, CAll8ChunkData::kBassa}, Case{-8, CAll8ChunkData::kBassa}}) {
        CAll8ChunkData* ottava = result.AddOttavaLine(0, 400, row(c.steps) - 4, 1200, row(c.steps) + 4);
        ASSERT_NE(ottava, nullptr) << c.steps;
        EXPECT_EQ(ottava->GetVariant(), c.kind) << c.steps;
        EXPECT_EQ(ottava->GetBeginAnchor()->GetTag(), vl::makeTag("al8[")) << c.steps;
    }
    // Beyond the line: nothing.
    EXPECT_EQ(result.AddHairpin(0, 100, row(-7), 800, row(-5), true), nullptr);
    EXPECT_EQ(result.AddTrill(0, 400, row(8), 2400, row(6)), nullptr);
}

TEST_F(Converters, Tuplets)
{
    splitLine();
    struct Case
    {
        int from, to; // positions in the first and the second measure
        int measure;  // where the tuplet lands
        std::uint32_t begin, end;
    };
    // The measure holding most of the bracket takes it.
    for (const Case c : {Case{30000, 5000, 1, 1, 0}, Case{20000, 5000, 0, 0, 32767}}) {
        CTupletChunkData* tuplet = result.AddTuplet(0, xAt(300, c.from), row(8), xAt(1300, c.to), row(6), 3);
        ASSERT_NE(tuplet, nullptr) << c.from;
        EXPECT_EQ(tuplet->GetBeginAnchor()->GetMeasure(), measureOf(c.measure)) << c.from;
        EXPECT_EQ(tuplet->GetEndAnchor()->GetMeasure(), measureOf(c.measure)) << c.from;
        if (c.measure == 1)
            EXPECT_EQ(tuplet->GetBeginAnchor()->GetPosition(), c.begin);
        else
            EXPECT_EQ(tuplet->GetEndAnchor()->GetPosition(), c.end);
        EXPECT_EQ(tuplet->GetBeginAnchor()->GetTag(), vl::makeTag("tup["));
        EXPECT_EQ(tuplet->GetActual(), 3);
        EXPECT_EQ(tuplet->GetBracketPosition(0), CTupletChunkData::kDefaultBracket);
    }
    // The ends close in on the events under the bracket; upside down, the bracket goes below.
    CStemChunk* first = chord(1500, 0);
    chord(1600, 0);
    CStemChunk* last = chord(1700, 0);
    CTupletChunkData* tuplet = result.AddTuplet(0, 1470, row(-6), 1720, row(-4) - 20, 3);
    ASSERT_NE(tuplet, nullptr);
    EXPECT_EQ(tuplet->GetBeginAnchor()->GetPosition(), first->GetVerticalEvent()->GetPosition() - 1);
    EXPECT_EQ(tuplet->GetEndAnchor()->GetPosition(), last->GetVerticalEvent()->GetPosition() + 1);
    EXPECT_EQ(tuplet->GetBracketPosition(0), 0x8800000u);
    EXPECT_EQ(tuplet->GetBracketPosition(1), 0x8800000u);
    // "Limit to Triplets": a 5 makes nothing, a 3 still does.
    settings.program().SetSettingBool(CRecogPageResult::kLimitToTripletsSetting, true);
    EXPECT_EQ(result.AddTuplet(0, 1470, row(8), 1720, row(6), 5), nullptr);
    EXPECT_NE(result.AddTuplet(0, 1470, row(8), 1720, row(6), 3), nullptr);
    settings.program().SetSettingBool(CRecogPageResult::kLimitToTripletsSetting, false);
    CTupletChunkData* five = result.AddTuplet(0, 1470, row(8), 1720, row(6), 5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->GetActual(), 5);
}

TEST_F(Converters, TiesAndSlurs)
{
    splitLine();
    CStemChunk* a = chord(1000, 1);
    CStemChunk* b = chord(1200, 1);
    CStemChunk* c = chord(1500, 3);
    const RECT flat{1010, row(1) + 6, 1175, row(1) + 14};
    // Two heads of one pitch: a tie from the first to the second.
    int kind = 0;
    ASSERT_TRUE(result.AddSlurOrTie(0, 1005, row(1) + 8, 1178, row(1) + 8, true, flat, flat, true, kind));
    EXPECT_EQ(kind, CRecogPageResult::kTieCommand);
    auto* tie = dynamic_cast<CTieChunkData*>(a->GetNotes()[0]->GetTie(1));
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetNote(0), a->GetNotes()[0]);
    EXPECT_EQ(tie->GetNote(1), b->GetNotes()[0]);
    EXPECT_EQ(tie->GetProperty(CTieChunkData::kPropertyBelow), 1);
    // Across the barline to another pitch: no tie, a slur when slurs are allowed.
    const RECT arc{1210, row(4), 1480, row(2)};
    kind = 0;
    EXPECT_FALSE(result.AddSlurOrTie(0, 1205, row(1) - 8, 1480, row(3) - 8, false, arc, arc, false, kind));
    EXPECT_EQ(kind, 0);
    ASSERT_TRUE(result.AddSlurOrTie(0, 1205, row(1) - 8, 1480, row(3) - 8, false, arc, arc, true, kind));
    EXPECT_EQ(kind, CRecogPageResult::kLegatoCommand);
    EXPECT_EQ(b->GetNotes()[0]->GetTie(1), nullptr);
    CSlurChunkData* slur = nullptr;
    for (CLongChunkData* spanner : measureOf(0)->GetStaff()->GetSpanners())
        if (auto* found = dynamic_cast<CSlurChunkData*>(spanner))
            slur = found;
    ASSERT_NE(slur, nullptr);
    EXPECT_EQ(slur->GetBeginAnchor()->GetMeasure(), measureOf(0));
    EXPECT_EQ(slur->GetEndAnchor()->GetMeasure(), measureOf(1));
    EXPECT_EQ(slur->GetBeginAnchor()->GetTag(), vl::makeTag("slu["));
    const auto word = [&](int y) {
        return std::int32_t(result.GetStaveEntry(0)->VerticalPosition(y) | 0x8000000);
    };
    const std::int32_t begin = word(row(1) - 8), end = word(row(3) - 8), apex = word(row(4));
    EXPECT_EQ(slur->GetPoint(0).y, begin);
    EXPECT_EQ(slur->GetPoint(1).y, apex - begin);
    EXPECT_EQ(slur->GetPoint(2).y, apex - end);
    EXPECT_EQ(slur->GetPoint(3).y, end);
    // The controls: a third of the way from the arc's ends to the core's centre, in 1/9144 inch.
    const int h = result.GetStaveEntry(0)->Height();
    const std::int32_t x1 = (1205 - h / 4) * 9144 / 300, x2 = (1480 + h / 16) * 9144 / 300,
                       xm = ((1210 + 1480) / 2) * 9144 / 300;
    EXPECT_EQ(slur->GetPoint(1).x, (x2 - xm) / 3);
    EXPECT_EQ(slur->GetPoint(2).x, (xm - x1) / 3);
    // Ends too far apart in height or an arc too tall: no tie.
    EXPECT_EQ(result.AddTie(0, 1005, row(1), 1178, row(1) + 70, true, flat), nullptr);
    const RECT tall{1010, row(6), 1175, row(-6)};
    EXPECT_EQ(result.AddTie(0, 1005, row(1), 1178, row(1), true, tall), nullptr);
    (void)c;
}

TEST_F(Converters, TieWithBothEndsOnOneHead)
{
    // A head alone at the line's end: both ends of an arc leaving it meet it. The arc comes from its left,
    // so the head keeps the tie's begin and the tie goes on to the next line.
    CStemChunk* last = chord(2200, 0);
    const RECT flat{2185, row(0) + 6, 2260, row(0) + 14};
    CTieChunkData* tie = result.AddTie(0, 2185, row(0) + 8, 2195, row(0) + 8, true, flat);
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetNote(0), last->GetNotes()[0]);
    EXPECT_EQ(tie->GetNote(1), nullptr);
    // The same arc left of a head that is not at the line's start: nothing.
    chord(600, 0);
    CStemChunk* middle = chord(1000, 0);
    EXPECT_EQ(result.AddTie(0, 975, row(0) + 8, 985, row(0) + 8, true, flat), nullptr);
    EXPECT_EQ(middle->GetNotes()[0]->GetTie(0), nullptr);
}

TEST_F(Converters, JumpsAndEndings)
{
    splitLine();
    // Left half of the second column: its opening barline; right half: its closing one.
    CJumpChunk* segno = result.AddJumpMark(0, 1350, 350, 1390, 390, 6);
    ASSERT_NE(segno, nullptr);
    EXPECT_EQ(segno->GetBarline(), column(1)->GetStartBarline());
    EXPECT_EQ(result.AddJumpMark(0, 1350, 350, 1390, 390, 6), nullptr);
    CJumpChunk* coda = result.AddJumpMark(0, 2000, 350, 2040, 390, 8);
    ASSERT_NE(coda, nullptr);
    CBarlineChunk* end = column(1)->GetEndBarline();
    EXPECT_EQ(coda->GetBarline(), end);
    // A to-coda takes the coda's place; a coda after a to-coda adds nothing: one jump either way.
    EXPECT_EQ(result.AddJumpMark(0, 2000, 350, 2040, 390, 9), coda);
    EXPECT_EQ(coda->GetKind(), 9);
    EXPECT_EQ(result.AddJumpMark(0, 2000, 350, 2040, 390, 8), nullptr);
    EXPECT_EQ(end->GetJumps().size(), 1u);
    EXPECT_EQ(result.AddJumpMark(0, 100, 350, 140, 390, 6), nullptr);

    // An ending numbered 0 is not numbered yet (255); one running over the first column's end.
    EXPECT_TRUE(result.AddEnding(0, 350, 300, 1250, 330, true, true, 0));
    EXPECT_EQ(column(0)->GetStartBarline()->GetEndingMask(), 255u);
    EXPECT_TRUE(column(0)->GetEndBarline()->IsEndingEnd());
    EXPECT_TRUE(result.AddEnding(0, 1320, 300, 2250, 330, true, false, 2));
    EXPECT_EQ(column(1)->GetStartBarline()->GetEndingMask(), 2u);
    EXPECT_FALSE(column(1)->GetEndBarline()->IsEndingEnd());
    EXPECT_FALSE(result.AddEnding(0, 100, 300, 200, 330, true, true, 1));
}

TEST_F(Converters, TextsTakeRecognitionStyles)
{
    // 50 pixels at 300 dpi: 1524 units, 12 points.
    CTextChunk* text = result.AddText(0, 900, row(-8), "Alle%~~gro", 50, true);
    ASSERT_NE(text, nullptr);
    const CETextStyleMgr& styles = result.GetPageScore()->GetTextStyles();
    ASSERT_EQ(styles.GetCount(), CETextStyleMgr::kStandardCount + 1);
    EXPECT_EQ(text->GetStyle(), CETextStyleMgr::kStandardCount);
    EXPECT_STREQ(styles.GetAt(5).name, "Recognition 12");
    EXPECT_EQ(styles.GetAt(5).font.lfHeight, -12);
    EXPECT_EQ(styles.GetAt(5).font.lfItalic, 1);
    EXPECT_EQ(text->GetText().GetLine(0), CString("Alleb gro"));
    EXPECT_EQ(text->GetPositionWord(), std::uint32_t(0x800400 - 8 * 256) | 0x8000000);
    // The same size and slant share the style; upright or another size take new ones.
    EXPECT_EQ(result.AddText(0, 1000, row(-8), "a", 52, true)->GetStyle(), 5);
    EXPECT_EQ(result.AddText(0, 1100, row(-8), "b", 50, false)->GetStyle(), 6);
    EXPECT_EQ(result.AddText(0, 1200, row(-8), "c", 100, true)->GetStyle(), 7);
    EXPECT_EQ(result.AddText(0, 100, row(-8), "d", 50, true), nullptr);
}

TEST(ConvertersTextsAndChords, ATextLevelWithAChordNameStandsOverTheNamesFoot)
{
    // A title printed level with the chord names over the first staff (its band holds a name's foot), read
    // before or after them: it stands a step over the foot, from where the line lifts it over the names'
    // diagrams. Texts wholly over or under the names keep their places.
    const vl::test::RecognitionSettings settings;
    const struct
    {
        const char* what;
        bool textFirst;
        int bottom, height;
        bool moved;
    } cases[] = {
        {"a title read before the names", true, 310, 60, true},
        {"a title read after them", false, 310, 60, true},
        {"a text over the names", true, 240, 40, false},
        {"a text under the names", false, 360, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRecogPageResult page{nullptr, 0};
        ASSERT_TRUE(vl::test::beginOneStavePage(page));
        CTextChunk* text = nullptr;
        const auto readText = [&] {
            text = page.AddText(0, 900, c.bottom, "Evening Lantern", c.height, false);
        };
        if (c.textFirst)
            readText();
        CGuitarChordChunk* chord =
            page.AddGuitarChord(0, 1500, 250, 1560, 300, guitarChord(kC, {-1, 3, 2, 0, 1, 0}), false, 0);
        if (!c.textFirst)
            readText();
        ASSERT_TRUE(text && chord);
        const std::uint32_t read = page.GetStaveEntry(0)->VerticalPosition(c.bottom) | 0x8000000u;
        EXPECT_EQ(text->GetPositionWord(), c.moved ? chord->GetPositionWord() + 256 : read);
    }
}

TEST_F(Converters, ArpeggiosTablatureAndChords)
{
    CStemChunk* upper = chord(1000, 2);
    CArpeggioChunk* first =
        result.AddArpeggio(0, upper->GetVerticalEvent(), 960, row(4), 975, row(0), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(upper->GetVerticalEvent()->GetArpeggio(), first);
    EXPECT_EQ(first->GetTop(), std::int32_t((std::uint32_t(0x800400 + 4 * 256) | 0x8000000) >> 8));
    EXPECT_EQ(first->GetBottom(), std::int32_t((std::uint32_t(0x800400) | 0x8000000) >> 8));
    // One event carries one arpeggio.
    EXPECT_EQ(result.AddArpeggio(0, upper->GetVerticalEvent(), 960, row(4), 975, row(0), nullptr), nullptr);
    CStemChunk* lower = chord(1000, -4);
    CArpeggioChunk* second =
        result.AddArpeggio(0, lower->GetVerticalEvent(), 960, row(-2), 975, row(-6), first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetLowerPartner(), second);
    EXPECT_EQ(second->GetUpperPartner(), first);

    CTabulatureStemChunk* tabStem = result.AddTabStem(0, 1400, 400, 1420, 480, 5, 1);
    ASSERT_NE(tabStem, nullptr);
    EXPECT_EQ(tabStem->GetRecogRect().m_left, 1400u);
    EXPECT_EQ(tabStem->GetParam(CDurationChunk::kParamDots), 1);
    CTabulatureNoteChunk* tabNote = result.AddTabNote(0, tabStem, 2, 7, 1400, 420, 1415, 432);
    ASSERT_NE(tabNote, nullptr);
    EXPECT_EQ(tabNote->GetParam(CTabulatureNoteChunk::kParamString), 2);
    EXPECT_EQ(tabNote->GetParam(CTabulatureNoteChunk::kParamFret), 7);
    EXPECT_EQ(tabStem->GetNotes().size(), 1u);
    EXPECT_EQ(result.AddTabStem(0, 100, 400, 120, 480, 5, 0), nullptr);

    CGuitarChunkData record;
    record.root = 3;
    record.diagramSize = (6 << 4) | 5;
    record.strings[0] = 3 | CGuitarChunkData::kMarkPlayed;
    CGuitarChordChunk* chordSymbol = result.AddGuitarChord(0, 1800, 200, 1900, 300, record, false, 2);
    ASSERT_NE(chordSymbol, nullptr);
    EXPECT_EQ(chordSymbol->GetDisplayMode(), 2);
    EXPECT_EQ(chordSymbol->GetChord(), record);
    EXPECT_EQ(chordSymbol->GetPositionWord(), result.GetStaveEntry(0)->VerticalPosition(300) | 0x8000000u);
    EXPECT_EQ(result.GetChordLineCount(), 1);
    EXPECT_EQ(result.GetChordLineHeights(), 100 / 4);
    // Looked up in a library that lacks it: the diagram goes, the name stays.
    CGuitarChordChunk* looked = result.AddGuitarChord(0, 2000, 200, 2100, 300, record, true, 0);
    ASSERT_NE(looked, nullptr);
    EXPECT_EQ(looked->GetChord().root, 3);
    EXPECT_EQ(looked->GetChord().strings[0], 0);
}

TEST_F(Converters, ChordsFindTheirLibraryEntries)
{
    // Three columns: no key, then flats, then sharps.
    splitLine();
    ASSERT_NE(result.AddBarline(0, 1500), nullptr);
    ASSERT_NE(result.AddKeySignature(0, 1310, 390, 1340, 480, 32, 2), nullptr);
    ASSERT_NE(result.AddKeySignature(0, 1810, 390, 1840, 480, 128, 2), nullptr);
    const auto nameless = [](CGuitarChunkData chord) {
        chord.root = 0;
        return chord;
    };
    struct Case
    {
        const char* what;
        int x;
        CGuitarChunkData read;
        bool lookUp;
        CGuitarChunkData expected;
    };
    CGuitarChunkData unknown = guitarChord(3, {});
    CGuitarChunkData unknownCleared = unknown;
    unknownCleared.diagramSize = 0, unknownCleared.position = 0;
    const Case cases[] = {
        {"a diagram read without a name takes the library's name", 800, nameless(UserChordLibrary::d()),
         false, UserChordLibrary::d()},
        {"a name read without a diagram takes the library's diagram", 900, guitarChord(kC, {}), true,
         UserChordLibrary::c()},
        {"a name the library lacks loses its diagram", 1000, unknown, true, unknownCleared},
        {"a diagram the library lacks keeps what was read", 1100, guitarChord(kD, {1, 1, 1, 1, 1, 1}), false,
         guitarChord(kD, {1, 1, 1, 1, 1, 1})},
        {"without a key the first spelling", 1200, nameless(UserChordLibrary::dFlat()), false,
         UserChordLibrary::cSharp()},
        {"under flats the flat spelling", 1400, nameless(UserChordLibrary::cSharp()), false,
         UserChordLibrary::dFlat()},
        {"under sharps the sharp spelling", 1900, nameless(UserChordLibrary::dFlat()), false,
         UserChordLibrary::cSharp()},
        {"a name looked up under flats takes the flat spelling of its diagram", 1450,
         UserChordLibrary::cSharp(), true, UserChordLibrary::dFlat()},
    };
    for (const Case& c : cases) {
        CGuitarChordChunk* chord =
            result.AddGuitarChord(0, c.x - 20, 200, c.x + 20, 300, c.read, c.lookUp, 0);
        ASSERT_NE(chord, nullptr) << c.what;
        EXPECT_EQ(chord->GetChord(), c.expected) << c.what;
    }
    EXPECT_EQ(result.GetChordLibrary().GetCount(), 4);
}

TEST(ConvertersChordLibrary, WithoutAUserLibraryTheProgramsIsRead)
{
    vl::test::RecognitionSettings settings;
    UserChordLibrary noUserLibrary;
    CGuchLibrary program;
    ASSERT_GT(program.Read(CGuchLibrary::GetProgramLibraryPath()), 0);
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::beginOneStavePage(result));
    // The program library's first chord, named without its diagram, takes that diagram.
    CGuitarChunkData named = program.GetAt(0);
    named.diagramSize = 0, named.position = 0, named.strings.fill(0);
    CGuitarChordChunk* chord = result.AddGuitarChord(0, 980, 200, 1020, 300, named, true, 0);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->GetChord().strings, program.GetAt(0).strings);
    EXPECT_EQ(result.GetChordLibrary().GetCount(), program.GetCount());
    // Names read from a page keep their names, though the library's diagrams of them share their shapes
    // with other chords.
    for (const char* name : {"Ab", "Eb", "Fm", "Bb7", "Cm", "Gm", "C#m", "F"}) {
        CGuitarChunkData read;
        ASSERT_TRUE(ParseChordSymbol(name, read));
        CGuitarChordChunk* looked = result.AddGuitarChord(0, 980, 200, 1020, 300, read, true, 3);
        ASSERT_NE(looked, nullptr) << name;
        EXPECT_TRUE(CGuchLibrary::SoundSame(looked->GetChord(), read)) << name;
    }
}

TEST_F(Converters, PedalMarksAndLines)
{
    splitLine();
    CPedalChunk* ped = result.AddPedalMark(0, 700, row(-6) - 10, 740, row(-6) + 10, 1);
    ASSERT_NE(ped, nullptr);
    EXPECT_EQ(ped->GetKindCode(), CPedalChunk::kPed);
    EXPECT_EQ(ped->GetMeasure(), measureOf(0));
    std::int32_t offset = 0;
    result.GetMeasureAtX(0, 700 * 9144 / 300, offset);
    EXPECT_EQ(ped->GetPosition(), std::uint32_t(result.PageXToPosition(measureOf(0), offset)));
    EXPECT_EQ(ped->GetPositionWord(), std::uint32_t(0x800400 - 6 * 256) | 0x8000000);
    CPedalChunk* star = result.AddPedalMark(0, 1500, row(-8), 1530, row(-6), 0);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetKindCode(), CPedalChunk::kStar);
    EXPECT_EQ(star->GetMeasure(), measureOf(1));
    EXPECT_EQ(result.AddPedalMark(0, 100, row(-8), 140, row(-6), 1), nullptr);

    // Pressed in the first measure, re-pedalled twice, released in the second; the third step lies
    // outside the line and ends the list.
    CLongPedalChunkData* line = result.AddLongPedal(0, 500, row(-7), 1900, row(-9), {900, 1600, 2400, 1700});
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetKind(), CLongPedalChunkData::kBracket);
    EXPECT_EQ(line->GetStaff(), measureOf(0)->GetStaff());
    EXPECT_EQ(line->GetBasePitchEx(), std::uint32_t(0x800400 - 9 * 256) | 0x8000000);
    EXPECT_EQ(line->GetProperty0(), 2 * 256);
    const auto& steps = line->GetSteps();
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0]->GetMeasure(), measureOf(0));
    EXPECT_EQ(steps[1]->GetMeasure(), measureOf(0));
    EXPECT_EQ(steps[2]->GetMeasure(), measureOf(1));
    EXPECT_EQ(steps[3]->GetMeasure(), measureOf(1));
    EXPECT_LT(steps[0]->GetPosition(), steps[1]->GetPosition());
    EXPECT_LT(steps[2]->GetPosition(), steps[3]->GetPosition());
    EXPECT_TRUE(steps[0]->IsFirstStep());
    EXPECT_TRUE(steps[3]->IsLastStep());
    EXPECT_EQ(result.AddLongPedal(0, 100, row(-7), 900, row(-9), {}), nullptr);
}

// What the converters made survives the score file.
TEST_F(Converters, SavedAndReadBack)
{
    result.AddClef(0, 310, 390, 360, 500, 1);
    result.AddKeySignature(0, 370, 390, 420, 480, 128, 2);
    result.AddTimeSignature(0, 430, 400, 460, 480, 3, 4);
    CBeamChunkData* beam = result.AddBeam(0, row(6), row(6));
    for (int x : {800, 900}) {
        CStemChunk* stem = result.AddChordStem(0, x, 5, 0, true, beam);
        result.AddNote(0, 1, 0, 0, x - 10, row(1) - 5, x + 5, row(1) + 5);
        result.SetStemLength(0, stem, true, row(6), row(1));
    }
    result.AddRest(0, 1200, 4, 1, 1190, row(1), 1210, row(-1));
    result.AddDynamicMark(0, 900, row(-6) - 10, 940, row(-6) + 10, 4);
    result.AddHairpin(0, 1300, row(-7), 1500, row(-5), true);
    result.AddOttavaLine(0, 800, row(9), 1000, row(8));
    result.AddTuplet(0, 780, row(8), 920, row(7), 3);
    CStemChunk* tied = result.AddChordStem(0, 1600, 5, 0, true, nullptr);
    result.AddNote(0, 1, 0, 0, 1580, row(1) - 7, 1600, row(1) + 7);
    result.AddChordStem(0, 1800, 5, 0, true, nullptr);
    result.AddNote(0, 1, 0, 0, 1780, row(1) - 7, 1800, row(1) + 7);
    const RECT flat{1610, row(1) + 6, 1775, row(1) + 14};
    ASSERT_NE(result.AddTie(0, 1605, row(1) + 8, 1778, row(1) + 8, true, flat), nullptr);
    const RECT arc{810, row(9), 890, row(7)};
    ASSERT_NE(result.AddSlur(0, 800, row(7), 900, row(7), false, arc, arc), nullptr);
    result.AddArpeggio(0, tied->GetVerticalEvent(), 1560, row(3), 1575, row(0), nullptr);
    ASSERT_NE(result.AddJumpMark(0, 2260, 350, 2290, 390, 8), nullptr);
    ASSERT_TRUE(result.AddEnding(0, 320, 300, 2280, 330, true, true, 1));
    ASSERT_NE(result.AddText(0, 1000, row(-8), "dolce", 50, true), nullptr);
    ASSERT_NE(result.AddPedalMark(0, 1900, row(-7), 1930, row(-9), 1), nullptr);
    ASSERT_NE(result.AddLongPedal(0, 500, row(-7), 1100, row(-9), {800}), nullptr);
    ASSERT_NE(result.AddGuitarChord(0, 1980, 200, 2020, 300, guitarChord(kC, {}), true, 0), nullptr);
    result.EndPage();

    CScore target;
    // The document already has a recognition style of another size: the page's text gets a new one.
    target.GetTextStyles().AddRecognitionStyle(10, false);
    target.MergeRecognizedPage(*result.GetPageScore(), true, true);
    // The score's object list, which the run gives fresh ids, names the barlines and the jump too.
    const CSystem* merged = target.GetPart(0)->GetSystemManager().GetSystem(0);
    ASSERT_NE(merged->GetStartBarline(), nullptr);
    ASSERT_NE(merged->GetEndBarline(), nullptr);
    EXPECT_EQ(merged->GetStartBarline()->GetEndingMask(), 1u);
    EXPECT_TRUE(merged->GetEndBarline()->IsEndingEnd());
    EXPECT_TRUE(merged->GetEndBarline()->HasJump(8));
    CScoreObjectList objects;
    target.AppendToList(objects);
    std::map<std::uint32_t, int> listed;
    for (const CScoreObject* object : objects)
        ++listed[object->GetTag()];
    EXPECT_EQ(listed[vl::makeTag("brln")], 2);
    EXPECT_EQ(listed[vl::makeTag("repe")], 1);
    CScoreWriteStream out;
    ASSERT_TRUE(target.Write(out));
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScore loaded;
    CString message;
    ASSERT_TRUE(loaded.LoadFromStream(nullptr, in, message)) << message.str();
    ASSERT_EQ(loaded.GetPartCount(), 1);
    const CSystem* system = loaded.GetPart(0)->GetSystemManager().GetSystem(0);
    // Barlines keep the ending and the jump.
    ASSERT_NE(system->GetStartBarline(), nullptr);
    ASSERT_NE(system->GetEndBarline(), nullptr);
    EXPECT_EQ(system->GetStartBarline()->GetEndingMask(), 1u);
    EXPECT_FALSE(system->GetStartBarline()->IsEndingEnd());
    EXPECT_TRUE(system->GetEndBarline()->IsEndingEnd());
    EXPECT_TRUE(system->GetEndBarline()->HasJump(8));
    EXPECT_EQ(system->GetEndBarline()->GetJumps().size(), 1u);
    EXPECT_FALSE(system->GetStartBarline()->HasJump(8));
    const CMeasure* m = system->GetMeasureAt(0);
    std::map<std::uint32_t, int> tags;
    m->CountChunkTags(tags);
    EXPECT_EQ(tags[vl::makeTag("clef")], 1);
    EXPECT_EQ(tags[vl::makeTag("vert")], 5);
    ASSERT_NE(m->GetKeySignature(), nullptr);
    EXPECT_EQ(m->GetKeySignature()->GetCount(), 2);
    ASSERT_NE(m->GetSystem()->GetTimeSignature(), nullptr);
    EXPECT_EQ(m->GetSystem()->GetTimeSignature()->GetNumerator(), 3u);
    std::map<std::uint32_t, int> spanners;
    for (const CLongChunkData* spanner : m->GetStaff()->GetSpanners())
        ++spanners[spanner->GetTag()];
    for (std::uint32_t tag :
         {vl::makeTag("bea-"), vl::makeTag("dyn-"), vl::makeTag("al8-"), vl::makeTag("tup-"),
          vl::makeTag("tie-"), vl::makeTag("slu-"), vl::makeTag("ped-")})
        EXPECT_EQ(spanners[tag], 1) << std::hex << tag;
    // The pedal mark, and the pedal line with its press, re-pedal point and release.
    EXPECT_EQ(tags[vl::makeTag("pedl")], 1);
    EXPECT_EQ(tags[vl::makeTag("ped^")], 3);
    for (const CLongChunkData* spanner : m->GetStaff()->GetSpanners())
        if (const auto* pedal = dynamic_cast<const CLongPedalChunkData*>(spanner)) {
            EXPECT_EQ(pedal->GetSteps().size(), 3u);
            EXPECT_EQ(pedal->GetBasePitchEx(), std::uint32_t(0x800400 - 9 * 256) | 0x8000000);
            EXPECT_EQ(pedal->GetProperty0(), 2 * 256);
        }
    // The chord named C took the library's diagram.
    for (const CMeasureChunk* chunk : m->GetChunks())
        if (const auto* symbol = dynamic_cast<const CGuitarChordChunk*>(chunk)) {
            EXPECT_EQ(symbol->GetChord(), UserChordLibrary::c());
        }
    EXPECT_EQ(tags[vl::makeTag("text")], 1);
    EXPECT_EQ(m->GetRecogRect().m_left, 300u);
    ASSERT_EQ(loaded.GetTextStyles().GetCount(), 7);
    EXPECT_EQ(loaded.GetTextStyles().GetAt(6).font.lfHeight, -12);
    for (const CMeasureChunk* chunk : m->GetChunks()) {
        if (const auto* text = dynamic_cast<const CTextChunk*>(chunk)) {
            EXPECT_EQ(text->GetStyle(), 6);
        }
    }
    int arpeggios = 0;
    for (const CVerticalEventChunk* event : m->GetVerticalEvents())
        arpeggios += event->GetArpeggio() != nullptr;
    EXPECT_EQ(arpeggios, 1);
    // Written twice, the same bytes.
    CScoreWriteStream again;
    ASSERT_TRUE(loaded.Write(again));
    EXPECT_EQ(again.GetLength(), out.GetLength());
}

} // namespace
