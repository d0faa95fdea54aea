// The clean-up of a recognized grid: staves told percussion or tablature by their line counts, columns
// of signatures alone merged, columns close on the page folded, recognized alternative endings numbered from
// left to right, tuplets fitted to their beams, and the score's clean-up of repeated clefs.
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// One line of one stave (top line at row 400, lines 20 pixels apart) from x 300 to 2300 at 300 dpi,
// split into columns at the given page x.
struct RecognizedLine
{
    explicit RecognizedLine(std::vector<int> splits = {})
    {
        EXPECT_TRUE(vl::test::beginOneStavePage(result));
        for (int x : splits)
            EXPECT_NE(result.AddBarline(0, x - 300), nullptr) << x;
    }
    CSystemManager& grid() { return result.GetPart()->GetSystemManager(); }
    CSystem* column(int i) { return grid().GetSystem(i); }
    // The page ended and the part finished: the first measure of column i.
    CMeasure* finished(int i)
    {
        result.EndPage();
        grid().FinishRecognizedPart(nullptr, nullptr);
        return column(i) ? column(i)->GetMeasureAt(0) : nullptr;
    }
    // A quarter (or, beamed, an eighth) on the middle line at page x.
    CStemChunk* note(int x, CBeamChunkData* beam = nullptr)
    {
        CStemChunk* stem = result.AddChordStem(0, x, beam ? 5 : 4, 0, true, beam);
        EXPECT_NE(stem, nullptr) << x;
        result.AddNote(0, 0, 0, 0, x - 20, 433, x, 447);
        result.SetStemLength(0, stem, true, 370, 440);
        return stem;
    }

    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
};

TEST(FinishRecognizedPart, ColumnsOfSignaturesAloneMerge)
{
    struct Case
    {
        const char* name;
        // What stands in the middle column (page x 900 to 1500): 'k' key signature, 't' time signature,
        // 'c' clef, 'n' a note, 'r' a repeat-last measure; 'K' a key signature in the last column, 'p' the
        // same key in the first column (the last column's a line's repeated key), 'q' another key there.
        const char* middle;
        std::int32_t endKind;   // kind of the middle column's closing barline
        int columns;            // columns left
        std::int32_t startKind; // kind of the middle column's opening barline afterwards (merged: -1)
    };
    const Case cases[] = {
        {"notes stay", "n", 1, 3, 1},
        {"key alone joins the column before", "k", 1, 2, -1},
        {"time alone joins the column before", "t", 1, 2, -1},
        {"empty joins only when the next column has a key", "", 1, 3, 1},
        {"empty before a key joins", "K", 1, 2, -1},
        {"empty before a repeated key stays", "pK", 1, 3, 1},
        {"empty before a key change joins", "qK", 1, 2, -1},
        {"clef before a start repeat joins the next", "c", 4, 2, 4},
        {"clef before a plain barline stays", "c", 1, 3, 1},
        {"a repeat-last measure is left alone", "kr", 1, 3, 1},
    };
    for (const Case& c : cases) {
        RecognizedLine line({900, 1500});
        ASSERT_EQ(line.grid().GetSystemCount(), 3) << c.name;
        line.note(500);
        line.note(1800);
        const std::string middle = c.middle;
        if (middle.find('k') != std::string::npos) {
            ASSERT_NE(line.result.AddKeySignature(0, 920, 400, 960, 480, 128, 2), nullptr) << c.name;
        }
        if (middle.find_first_of("pq") != std::string::npos) {
            ASSERT_NE(line.result.AddKeySignature(0, 320, 400, 360, 480, 128,
                                                  middle.find('p') != std::string::npos ? 2 : 3),
                      nullptr)
                << c.name;
        }
        if (middle.find('K') != std::string::npos) {
            ASSERT_NE(line.result.AddKeySignature(0, 1520, 400, 1560, 480, 128, 2), nullptr) << c.name;
        }
        if (middle.find('t') != std::string::npos) {
            ASSERT_NE(line.result.AddTimeSignature(0, 920, 400, 950, 480, 3, 4), nullptr) << c.name;
        }
        if (middle.find('c') != std::string::npos) {
            ASSERT_NE(line.result.AddClef(0, 920, 390, 960, 500, 2), nullptr) << c.name;
        }
        if (middle.find('n') != std::string::npos)
            line.note(1200);
        if (middle.find('r') != std::string::npos)
            line.column(1)->GetMeasureAt(0)->SetRepeatLast(true);
        line.column(1)->GetEndBarline()->SetParamDirect(CBarlineChunk::kParamKind, c.endKind);
        line.result.EndPage();
        CBarlineChunk* start = line.column(1)->GetStartBarline();
        const LONG width = line.column(0)->GetNominalWidth() + line.column(1)->GetNominalWidth() +
                           line.column(2)->GetNominalWidth();
        line.grid().FinishRecognizedPart(nullptr, nullptr);
        ASSERT_EQ(line.grid().GetSystemCount(), c.columns) << c.name;
        LONG total = 0;
        for (int i = 0; i < line.grid().GetSystemCount(); ++i)
            total += line.column(i)->GetNominalWidth();
        EXPECT_EQ(total, width) << c.name;
        if (c.startKind >= 0) {
            EXPECT_EQ(start->GetKind(), c.startKind) << c.name;
        }
        // Every note is still there.
        std::map<std::uint32_t, int> tags;
        for (int i = 0; i < line.grid().GetSystemCount(); ++i)
            line.column(i)->CountTags(tags);
        EXPECT_EQ(tags[vl::makeTag("vert")], middle.find('n') != std::string::npos ? 3 : 2) << c.name;
    }
}

// Until note heads are read, every column holds signatures alone: the column a time signature is merged
// away from must not pass the signature on to the next empty column and pull it in as well.
TEST(FinishRecognizedPart, MergingATimeSignatureColumnStopsAtThatColumn)
{
    RecognizedLine line({700, 1100, 1500});
    ASSERT_EQ(line.grid().GetSystemCount(), 4);
    line.note(500);
    ASSERT_NE(line.result.AddTimeSignature(0, 720, 400, 750, 480, 3, 4), nullptr);
    line.result.EndPage();
    line.grid().FinishRecognizedPart(nullptr, nullptr);
    EXPECT_EQ(line.grid().GetSystemCount(), 3);
}

// A page whose heads were not read holds no events anywhere: a line's start clef and key (or a key alone)
// say nothing about whether the columns around them hold music, so none merges.
TEST(FinishRecognizedPart, NoColumnMergesWhileNoEventWasRead)
{
    RecognizedLine line({900, 1500});
    ASSERT_NE(line.result.AddKeySignature(0, 920, 400, 960, 480, 128, 2), nullptr);
    ASSERT_NE(line.result.AddKeySignature(0, 1520, 400, 1560, 480, 128, 2), nullptr);
    ASSERT_NE(line.result.AddTimeSignature(0, 970, 400, 1000, 480, 3, 4), nullptr);
    line.result.EndPage();
    line.grid().FinishRecognizedPart(nullptr, nullptr);
    EXPECT_EQ(line.grid().GetSystemCount(), 3);
}

// Two chords read as separate columns that stand within an eighth of the mean column gap on the page
// (the "Join Offset Voices" default) become one column; columns farther apart stay.
TEST(FinishRecognizedPart, CloseColumnsFold)
{
    RecognizedLine line;
    for (int x : {600, 625, 900, 1200, 1500})
        line.note(x);
    line.result.EndPage();
    CMeasure* measure = line.column(0)->GetMeasureAt(0);
    ASSERT_NE(measure, nullptr);
    ASSERT_EQ(measure->GetVerticalEvents().size(), 5u);
    line.grid().FinishRecognizedPart(nullptr, nullptr);
    measure = line.column(0)->GetMeasureAt(0);
    ASSERT_EQ(measure->GetVerticalEvents().size(), 4u);
    EXPECT_EQ(measure->GetVerticalEvents()[0]->CountVoices(false), 2);
}

TEST(FinishRecognizedPart, TupletsFitTheirBeams)
{
    struct Case
    {
        const char* name;
        // The line's notes, left to right: a letter names the beam a note is on, '-' an unbeamed note.
        const char* beams;
        int first, last; // the notes the bracket was read over
        int begin, end;  // the notes it covers after fitting
    };
    const Case cases[] = {
        {"within a stem of both ends of one beam: the whole beam", "aaaa", 1, 3, 0, 3},
        {"the middle of one beam stays", "aaaaaa", 1, 3, 1, 3},
        {"ends opening a beam of two: that beam joins", "-bb", 0, 1, 0, 2},
        {"ends opening a longer beam: stops before it", "aaabbb", 0, 3, 0, 2},
        {"begins closing a beam of two: that beam joins", "aa--", 1, 2, 0, 2},
        {"begins closing a longer beam: starts after it", "aaa--", 2, 4, 3, 4},
        {"no beams: unchanged", "----", 1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        RecognizedLine line;
        std::map<char, CBeamChunkData*> beams;
        std::vector<CStemChunk*> stems;
        const std::string layout = c.beams;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            CBeamChunkData* beam = nullptr;
            if (layout[i] != '-') {
                auto& made = beams[layout[i]];
                if (!made)
                    made = line.result.AddBeam(0, 370, 370);
                beam = made;
            }
            stems.push_back(line.note(500 + 150 * int(i), beam));
        }
        const int x1 = 500 + 150 * c.first - 30, x2 = 500 + 150 * c.last + 10;
        CTupletChunkData* tuplet = line.result.AddTuplet(0, x1, 340, x2, 360, 3);
        ASSERT_NE(tuplet, nullptr) << c.name;
        tuplet->CollectElements();
        ASSERT_EQ(tuplet->GetElements().size(), std::size_t(c.last - c.first + 1)) << c.name;
        tuplet->FitToBeams();
        ASSERT_FALSE(tuplet->GetElements().empty()) << c.name;
        EXPECT_EQ(tuplet->GetElements().front(), stems[std::size_t(c.begin)]) << c.name;
        EXPECT_EQ(tuplet->GetElements().back(), stems[std::size_t(c.end)]) << c.name;
        EXPECT_EQ(tuplet->GetElements().size(), std::size_t(c.end - c.begin + 1)) << c.name;
        // The bracket stands clear above the heads.
        EXPECT_GE(tuplet->GetBracketPosition(0), 0x08800E00u) << c.name;
    }
}

// A voice that runs past its measure by what its beamed threes would give back as triplets (their number
// missed on the page) gets those triplets; any other excess, and beamed threes of a compound time, stay.
TEST(FinishRecognizedPart, MissedTripletsMakeAVoiceFitItsMeasure)
{
    struct Case
    {
        const char* name;
        int beats, beatType;
        // The line's notes, left to right: a letter names the beam an eighth is on, '-' a quarter.
        const char* notes;
        std::size_t triplets; // tuplets on the staff afterwards
        int readFirst = -1, readLast = -1; // a triplet read on the page over these notes
        const char* lower = "";            // a lower voice under the notes: 'd' a dotted half, 'q' a quarter
    };
    const Case cases[] = {
        {"one three too many by an eighth", 4, 4, "aaa---", 1},
        {"two threes, two eighths over", 4, 4, "aaabbb--", 2},
        {"a voice that fits is left", 4, 4, "aabb--", 0},
        {"threes giving back less than the excess", 4, 4, "aaa----", 0},
        {"a beam of four is no triplet", 4, 4, "aaaa---", 0},
        {"threes of a compound time", 6, 8, "aaabbb-", 0},
        // Read over two notes of its three, the page's triplet holds its whole beam before the excess counts.
        {"beside a triplet read short of its beam", 4, 4, "aaabbb--", 2, 0, 1},
        {"over another voice's notes", 4, 4, "aaa---", 1, -1, -1, "d----q"},
    };
    for (const Case& c : cases) {
        RecognizedLine line;
        ASSERT_NE(line.result.AddTimeSignature(0, 320, 400, 350, 480, c.beats, c.beatType), nullptr)
            << c.name;
        std::map<char, CBeamChunkData*> beams;
        const std::string layout = c.notes;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            CBeamChunkData* beam = nullptr;
            if (layout[i] != '-') {
                auto& made = beams[layout[i]];
                if (!made)
                    made = line.result.AddBeam(0, 370, 370);
                beam = made;
            }
            line.note(500 + 150 * int(i), beam);
            if (i < std::strlen(c.lower) && c.lower[i] != '-') {
                const int x = 505 + 150 * int(i);
                CStemChunk* under = line.result.AddChordStem(0, x, c.lower[i] == 'd' ? 3 : 4,
                                                             c.lower[i] == 'd' ? 1 : 0, false, nullptr);
                ASSERT_NE(under, nullptr) << c.name;
                line.result.AddNote(0, 0, 0, 0, x - 20, 463, x, 477);
                line.result.SetStemLength(0, under, false, 470, 540);
            }
        }
        if (c.readFirst >= 0) {
            CTupletChunkData* read =
                line.result.AddTuplet(0, 470 + 150 * c.readFirst, 340, 510 + 150 * c.readLast, 360, 3);
            ASSERT_NE(read, nullptr) << c.name;
        }
        line.result.EndPage();
        line.grid().FinishRecognizedPart(nullptr, nullptr);
        std::size_t triplets = 0;
        for (CLongChunkData* data : line.grid().GetStaff(0)->GetSpanners())
            if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data)) {
                ++triplets;
                EXPECT_EQ(tuplet->GetActual(), 3) << c.name;
                EXPECT_EQ(tuplet->GetElements().size(), 3u) << c.name;
            }
        EXPECT_EQ(triplets, c.triplets) << c.name;
        if (c.triplets > 0) {
            EXPECT_FALSE(line.column(0)->GetMeasureAt(0)->HasDurationError()) << c.name;
        }
    }
}

// The triplets come in the order of the page, whatever the order their beams were made in (and so lie in
// memory): the same page gives the same triplets and ids on every run.
TEST(FinishRecognizedPart, MissedTripletsAreMadeInPageOrder)
{
    RecognizedLine line;
    ASSERT_NE(line.result.AddTimeSignature(0, 320, 400, 350, 480, 4, 4), nullptr);
    CBeamChunkData* right = line.result.AddBeam(0, 370, 370);
    CBeamChunkData* left = line.result.AddBeam(0, 370, 370);
    std::vector<CStemChunk*> stems;
    for (int i = 0; i < 8; ++i)
        stems.push_back(line.note(500 + 150 * i, i < 3 ? left : i < 6 ? right : nullptr));
    line.result.EndPage();
    line.grid().FinishRecognizedPart(nullptr, nullptr);
    std::vector<const CTupletChunkData*> tuplets;
    for (CLongChunkData* data : line.grid().GetStaff(0)->GetSpanners())
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data))
            tuplets.push_back(tuplet);
    ASSERT_EQ(tuplets.size(), 2u);
    EXPECT_EQ(tuplets[0]->GetElements().front(), stems[0]);
    EXPECT_EQ(tuplets[1]->GetElements().front(), stems[3]);
    EXPECT_LT(tuplets[0]->GetId(), tuplets[1]->GetId());
}

// A voice that runs past its measure by what one misread sign is worth takes the reading that fits: the one
// dot worth the excess, a speck's or another voice's, or a half rest for a whole rest among notes. Two dots
// worth the excess, a whole rest alone, and in compound time a dot that the other voice has too, stay,
// unless the two voices share the dotted head.
TEST(FinishRecognizedPart, OverlongVoicesTakeTheReadingThatFits)
{
    struct Case
    {
        const char* name;
        int beats, beatType;
        // Each voice's elements by column: 'H' a dotted half, 'h' a half, 'q' a quarter, 'w' a whole rest.
        const char* upper;
        const char* lower;
        const char* upperAfter; // the upper voice's elements afterwards
        const char* lowerAfter;
        bool sharedHead; // the lower voice's heads on the upper voice's line
    };
    const Case cases[] = {
        {"the other voice's dot goes", 4, 4, "Hq", "Hh", "Hq", "hh", false},
        {"a dot alone in its column goes", 4, 4, "Hh", "", "hh", "", false},
        {"of two dots worth the excess neither goes", 6, 4, "HHq", "", "HHq", "", false},
        {"a whole rest among notes is a half rest", 4, 4, "wqq", "", "hqq", "", false},
        {"a whole rest alone stays", 4, 4, "w", "", "w", "", false},
        {"in 3/4 the other voice's dot goes", 3, 4, "Hq", "H", "hq", "H", false},
        {"in 6/8 both voices keep their dots", 6, 8, "Hq", "H", "Hq", "H", false},
        {"in 6/8 the dot of a shared head is the other voice's", 6, 8, "Hq", "H", "hq", "H", true},
    };
    // One element of a voice at page x: stems up for the upper voice, down and lower for the lower (on the
    // upper's step where the voices share their heads).
    const auto place = [](RecognizedLine& line, int x, char kind, bool upper,
                          bool shared) -> CDurationChunk* {
        const bool high = upper || shared;
        const int top = high ? 433 : 463;
        if (kind == 'w')
            return line.result.AddRest(0, x, 2, 0, x - 15, 410, x + 15, 420);
        const int code = kind == 'q' ? 4 : 3, dots = kind == 'H' ? 1 : 0;
        CStemChunk* stem = line.result.AddChordStem(0, x, code, dots, upper, nullptr);
        line.result.AddNote(0, high ? 0 : -3, 0, 0, x - 20, top, x, top + 14);
        line.result.SetStemLength(0, stem, upper, upper ? 370 : top, upper ? 440 : top + 70);
        return stem;
    };
    // A voice's elements as the letters above, read from the slot its first element took.
    const auto voice = [](CMeasure& measure, const CDurationChunk* first) {
        std::string kinds;
        for (const CVerticalEventChunk* event : measure.GetVerticalEvents())
            if (const CDurationChunk* element =
                    first ? event->GetVoiceElement(first->GetVoiceSlot()) : nullptr)
                kinds += element->GetDurationCode() == 2   ? 'w'
                         : element->GetDurationCode() == 4 ? 'q'
                         : element->GetDots() > 0          ? 'H'
                                                           : 'h';
        return kinds;
    };
    for (const Case& c : cases) {
        RecognizedLine line;
        ASSERT_NE(line.result.AddTimeSignature(0, 320, 400, 350, 480, c.beats, c.beatType), nullptr)
            << c.name;
        CDurationChunk *upperFirst = nullptr, *lowerFirst = nullptr;
        for (std::size_t i = 0; i < std::strlen(c.upper); ++i) {
            CDurationChunk* upper = place(line, 500 + 300 * int(i), c.upper[i], true, c.sharedHead);
            ASSERT_NE(upper, nullptr) << c.name;
            upperFirst = upperFirst ? upperFirst : upper;
            if (i < std::strlen(c.lower)) {
                CDurationChunk* lower = place(line, 505 + 300 * int(i), c.lower[i], false, c.sharedHead);
                ASSERT_NE(lower, nullptr) << c.name;
                lowerFirst = lowerFirst ? lowerFirst : lower;
            }
        }
        CMeasure* measure = line.finished(0);
        ASSERT_NE(measure, nullptr) << c.name;
        EXPECT_EQ(voice(*measure, upperFirst), c.upperAfter) << c.name;
        EXPECT_EQ(voice(*measure, lowerFirst), c.lowerAfter) << c.name;
    }
}

// A measure whose first column holds the lower voice's half in the first slot and the upper voice's quarter
// in the second, the upper voice's next quarter following the half, as columns folded before the measure
// knew its time: in 2/4 it runs past its time as read and fits as two voices, which it becomes; in 4/4 it
// fits as read and stays.
TEST(FinishRecognizedPart, OverlongMeasuresSetTheirVoicesApart)
{
    struct Case
    {
        const char* name;
        int beats;
        const char* upperAfter; // the elements of the first quarter's slot afterwards
        const char* lowerAfter; // of the half's slot
    };
    const Case cases[] = {
        {"2/4: two voices", 2, "qq", "h"},
        {"4/4: one voice fits", 4, "q", "hq"},
    };
    const auto kinds = [](CMeasure& measure, const CDurationChunk* first) {
        std::string found;
        for (const CVerticalEventChunk* event : measure.GetVerticalEvents())
            if (const CDurationChunk* element = event->GetVoiceElement(first->GetVoiceSlot()))
                found += element->GetDurationCode() == 4 ? 'q' : 'h';
        return found;
    };
    for (const Case& c : cases) {
        RecognizedLine line({1100});
        ASSERT_NE(line.result.AddTimeSignature(0, 320, 400, 350, 480, c.beats, 4), nullptr) << c.name;
        for (int i = 0; i < c.beats; ++i)
            line.note(450 + 150 * i);
        // The half's head on the bottom line, its stem down.
        CStemChunk* half = line.result.AddChordStem(0, 1300, 3, 0, false, nullptr);
        ASSERT_NE(half, nullptr) << c.name;
        line.result.AddNote(0, 0, 0, 0, 1300, 473, 1320, 487);
        line.result.SetStemLength(0, half, false, 473, 540);
        CStemChunk* upper = line.note(1305);
        line.note(1700);
        CMeasure* measure = line.finished(1);
        ASSERT_NE(measure, nullptr) << c.name;
        ASSERT_EQ(upper->GetVerticalEvent(), half->GetVerticalEvent()) << c.name;
        upper->ChangeVoice(nullptr, 1);
        half->ChangeVoice(nullptr, 0);
        measure->ComputeEventTimes();
        measure->SeparateOverlongVoices(nullptr);
        EXPECT_EQ(kinds(*measure, upper), c.upperAfter) << c.name;
        EXPECT_EQ(kinds(*measure, half), c.lowerAfter) << c.name;
    }
}

// The top three systems of a MuseScore page (level 3): in the third, a measure's first eighth of a beamed
// triplet stands in the column of the other voice's whole note. The finished part keeps that eighth in
// its beam's voice, so the triplet read over the beam holds it and the whole note stays apart.
TEST(FinishRecognizedPart, ABeamsFirstNoteBesideAWholeNoteKeepsTheBeamsVoice)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeDataPage("whole-notes/musescore-triplet-beside-whole-note.tif", result,
                                            true, true));
    result.EndPage();
    result.GetPart()->GetSystemManager().FinishRecognizedPart(nullptr, nullptr);
    int checked = 0;
    for (const CVerticalEventChunk* event : vl::test::staffEvents(result, 0)) {
        const CDurationChunk* whole = nullptr;
        const CDurationChunk* beamed = nullptr;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = event->GetVoiceElement(slot)) {
                if (element->GetDurationCode() == 2)
                    whole = element;
                else if (element->GetBeam())
                    beamed = element;
            }
        if (!whole || !beamed)
            continue;
        ++checked;
        for (const CDurationChunk* stem : beamed->GetBeam()->GetStems())
            EXPECT_EQ(stem->GetVoiceSlot(), beamed->GetVoiceSlot());
        EXPECT_NE(whole->GetVoiceSlot(), beamed->GetVoiceSlot());
        EXPECT_EQ(beamed->GetTuplets().size(), 1u);
        EXPECT_TRUE(whole->GetTuplets().empty());
    }
    EXPECT_EQ(checked, 1);
}

TEST(FinishRecognizedPart, ScoreDropsRepeatedClefs)
{
    RecognizedLine line({1300});
    line.result.AddClef(0, 310, 390, 360, 500, CClefChunk::kTreble);
    line.note(800);
    // The second column repeats the treble clef at its start and changes to bass later.
    line.result.AddClef(0, 1310, 390, 1350, 500, CClefChunk::kTreble);
    line.note(1500);
    CClefChunk* change = line.result.AddClef(0, 1700, 390, 1740, 500, CClefChunk::kBass | 128);
    ASSERT_NE(change, nullptr);
    line.note(1900);
    line.result.EndPage();
    CScore score;
    score.MergeRecognizedPage(*line.result.GetPageScore(), true, true);
    score.FinishRecognizedParts(0, nullptr);
    const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 2);
    std::map<std::uint32_t, int> first, second;
    grid.GetSystem(0)->CountTags(first);
    grid.GetSystem(1)->CountTags(second);
    EXPECT_EQ(first[vl::makeTag("clef")], 1);
    EXPECT_EQ(second[vl::makeTag("clef")], 1);
    const CMeasure* measure = grid.GetSystem(1)->GetMeasureAt(0);
    EXPECT_EQ(measure->GetOwnStartClef(), nullptr);
    ASSERT_NE(measure->GetEndClef(), nullptr);
    EXPECT_EQ(measure->GetEndClef()->GetKind(), CClefChunk::kBass);
}

TEST(FinishRecognizedPart, StavesToldByTheirLines)
{
    vl::test::RecognitionSettings settings(1);
    CRecogPageResult result(nullptr, 0);
    TStaveBlock block;
    block.count = 3;
    block.records[0] = vl::test::makeStave(300, 2300, 400, 20, 5, kStaveJoinedBelow);
    block.records[1] = vl::test::makeStave(300, 2300, 600, 20, 6, kStaveJoinedBelow);
    block.records[2] = vl::test::makeStave(300, 2300, 900, 20, 1, 0);
    vl::test::beginPage(result, block);
    result.EndPage();
    CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 3);
    grid.FinishRecognizedPart(nullptr, nullptr);
    EXPECT_FALSE(grid.GetStaff(0)->IsTablatureStaff());
    EXPECT_FALSE(grid.GetStaff(0)->IsPercussionStaff());
    EXPECT_TRUE(grid.GetStaff(1)->IsTablatureStaff());
    EXPECT_TRUE(grid.GetStaff(2)->IsPercussionStaff());
    // Every voice of the pitched staves has its instrument afterwards.
    for (int s = 0; s < 2; ++s)
        for (int voice = 0; voice < CStaff::kVoices; ++voice)
            EXPECT_NE(grid.GetStaff(s)->GetVoiceSlot(voice), nullptr) << s << " " << voice;
}

TEST(FinishRecognizedPart, EndingsNumberedLeftToRight)
{
    struct Case
    {
        std::vector<std::uint32_t> masks;
        std::vector<bool> ends;
        std::vector<std::uint32_t> expected;
    };
    // Masks and end flags of the end barlines of four columns.
    const Case cases[] = {
        // A first ending then a second one, both found unnumbered.
        {{255, 255, 0, 0}, {false, true, true, false}, {1, 2, 0, 0}},
        // A numbered ending keeps its number and the next counts from it.
        {{2, 255, 0, 0}, {false, true, false, false}, {2, 4, 0, 0}},
        // Nothing recognized: nothing changes.
        {{0, 0, 0, 0}, {false, false, false, false}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        vl::test::Grid grid(1, 4);
        for (int i = 0; i < 3; ++i) {
            auto* barline = new CBarlineChunk(grid.nextId++, CBarlineChunk::kSingle);
            grid.manager.GetSystem(i)->LinkBarline(CSystem::kEndBarline, barline);
            grid.manager.GetSystem(i + 1)->LinkBarline(CSystem::kStartBarline, barline);
        }
        for (int i = 0; i < 4; ++i) {
            if (CBarlineChunk* end = grid.manager.GetSystem(i)->GetEndBarline()) {
                end->SetEndingMask(c.masks[std::size_t(i)]);
                end->SetEndingEnd(c.ends[std::size_t(i)]);
            }
        }
        grid.manager.NumberRecognizedEndings();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(grid.manager.GetSystem(i)->GetEndBarline()->GetEndingMask(), c.expected[std::size_t(i)])
                << "column " << i;
        for (int i = 0; i < 3; ++i) {
            CBarlineChunk* barline = grid.manager.GetSystem(i)->GetEndBarline();
            grid.manager.GetSystem(i)->LinkBarline(CSystem::kEndBarline, nullptr);
            grid.manager.GetSystem(i + 1)->LinkBarline(CSystem::kStartBarline, nullptr);
            delete barline;
        }
    }
}

} // namespace
