/*
 * Checks score-wide commands on tempo marks, dynamics, tempo words, arpeggios and texts in a grid
 * of two staves by two systems. Helpers create each mark in its own transaction, and the marks are
 * spread over several measures, so that a command that stops at the first staff or system fails.
 * Some commands open their own undo step and go through expectOneStepThatUndoes; others are given
 * an open transaction by the test. Marks that do not match the command serve as controls and must
 * keep their values.
 */
#include "elements/ArpeggioChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

using vl::makeTag;
using vl::test::ScoreGrid;

namespace {

// Two staves of two systems; the score-wide commands reach every measure of both.
struct MarksGrid : ScoreGrid
{
    MarksGrid() : ScoreGrid(2, 2) {}

    CTempoMarkChunk* tempoMark(CMeasure* measure, std::uint32_t position, std::int32_t beat,
                               std::int32_t dots, std::int32_t tempo)
    {
        // Creating the mark and setting its data share one transaction, so together they count as
        // one step.
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CTempoMarkChunk* mark = CTempoMarkChunk::Create(&t, measure, position, t.NewObjectId());
        mark->ChangeData(&t, beat, dots, tempo);
        t.End();
        return mark;
    }

    // The reference to an array of five characters accepts only literals of four letters plus the
    // terminator, the length of a tag.
    CSimpleMeasureChunk* symbol(CMeasure* measure, const char (&tag)[5], std::uint32_t position,
                                std::uint32_t kind)
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CSimpleMeasureChunk* made =
            CSimpleMeasureChunk::InsertInto(&t, measure, makeTag(tag), position, kind);
        t.End();
        return made;
    }

    CTextChunk* text(CMeasure* measure, std::uint32_t position, std::uint16_t style)
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CTextChunk* made = CTextChunk::Create(&t, measure, position);
        made->ChangeText(&t, CTextLines("words", style));
        t.End();
        return made;
    }

    std::vector<CString> undoNames() const
    {
        // The cast is needed because undo() cannot be called on a const grid; only names are read
        // here.
        return const_cast<MarksGrid*>(this)->undo().GetStepNames(CUndoList::kUndoCommand);
    }

    // The command as one step of the score: undo gives the saved bytes back, redo the changed ones.
    void expectOneStepThatUndoes(const std::function<void(CScore&, CUndoTransaction&)>& command,
                                 const char* name)
    {
        // The command runs without Begin and End around it, so it has to open and close its own
        // step. The count must grow by exactly one, and the newest step name comes first in the
        // list.
        const std::vector<BYTE> before = save();
        const int steps = undo().GetUndoCount();
        command(*document.GetScore(), transaction());
        const std::vector<BYTE> after = save();
        EXPECT_NE(after, before) << name;
        EXPECT_EQ(undo().GetUndoCount(), steps + 1) << name;
        // The count is checked again because calling front() on an empty list would be undefined.
        if (undo().GetUndoCount() > 0) {
            EXPECT_EQ(undoNames().front(), CString(name));
        }
        ASSERT_TRUE(undo().Undo()) << name;
        EXPECT_EQ(save(), before) << name;
        // The redo leaves the score in its changed state, so the caller can go on to check the new
        // values of its marks.
        ASSERT_TRUE(undo().Redo()) << name;
        EXPECT_EQ(save(), after) << name;
    }
};

TEST(MeasureMarks, CompressTemposMovesTheMarksTowardTheMiddleOfTheirMeasure)
{
    // The middle is taken separately in each measure, halfway between its lowest and highest tempo
    // in quarters. Each mark moves toward it by the factor times its distance, plus 0.5,
    // truncated.
    MarksGrid g;
    CTempoMarkChunk* slow = g.tempoMark(g.at(0, 0), 1000, 4, 0, 60);
    CTempoMarkChunk* fast = g.tempoMark(g.at(0, 0), 9000, 4, 0, 120);
    // Alone in its measure: lo equals hi, nothing to compress.
    CTempoMarkChunk* single = g.tempoMark(g.at(1, 1), 0, 4, 0, 90);
    // A dotted quarter at 40 is 60 quarters a minute; the mark answers and is set in quarters.
    CTempoMarkChunk* dotted = g.tempoMark(g.at(0, 1), 0, 4, 1, 40);
    CTempoMarkChunk* brisk = g.tempoMark(g.at(0, 1), 5000, 4, 0, 180);

    CUndoTransaction& t = g.transaction();
    t.Begin(0);
    // A factor of 1 would pull all marks onto one tempo, and a negative one would push them apart.
    // Both are refused, and the tempos stay as they are.
    EXPECT_FALSE(g.at(0, 0)->CompressTempos(&t, 1.0)) << "factor 1 is refused";
    EXPECT_FALSE(g.at(0, 0)->CompressTempos(&t, -0.1));
    t.End();
    EXPECT_EQ(slow->GetTempoInQuarters(), 60);

    g.expectOneStepThatUndoes(
        [](CScore& score, CUndoTransaction& transaction) {
            EXPECT_TRUE(score.CompressTempos(transaction, 0.5));
        },
        "Edit tempo");
    // mid 90: 60 + trunc(15.5) = 75, 120 + trunc(-14.5) = 106.
    EXPECT_EQ(slow->GetData().tempo, 75);
    EXPECT_EQ(fast->GetData().tempo, 106);
    EXPECT_EQ(single->GetData().tempo, 90);
    // mid 120: 60 + 30 = 90 quarters, which a dotted quarter gives at 60; 180 - 29 = 151.
    EXPECT_EQ(dotted->GetTempoInQuarters(), 90);
    // 90 quarters a minute divided by 1.5 gives 60 dotted quarters. The mark keeps its own beat,
    // and only the number in front of it changes.
    EXPECT_EQ(dotted->GetData().tempo, 60);
    EXPECT_EQ(brisk->GetData().tempo, 151);

    // Factor 0 keeps every tempo: nothing changes and the score says so.
    CUndoTransaction& again = g.transaction();
    // With factor 0, only the added 0.5 is left, and truncation removes it, so every tempo comes
    // out as it was and the command returns false.
    EXPECT_FALSE(g.document.GetScore()->CompressTempos(again, 0.0));
}

TEST(MeasureMarks, CompressedTemposStayWithinThirtyAndTwoHundred)
{
    MarksGrid g;
    // The middle of 10 and 400 is 205. At factor 0.1, the fast mark moves to 400 - 19 = 381, which
    // is then held at 200. The slow one moves to 10 + 20 = 30, the lower limit.
    CTempoMarkChunk* crawl = g.tempoMark(g.at(0, 0), 0, 4, 0, 10);
    CTempoMarkChunk* race = g.tempoMark(g.at(0, 0), 1000, 4, 0, 400);
    CUndoTransaction& t = g.transaction();
    t.Begin(0);
    EXPECT_TRUE(g.at(0, 0)->CompressTempos(&t, 0.1));
    t.End();
    EXPECT_EQ(crawl->GetData().tempo, 30);
    EXPECT_EQ(race->GetData().tempo, 200);
}

TEST(MeasureMarks, DeleteUnsetTempoMarksTakesOnlyTheMarksThatAreNotDisplayed)
{
    MarksGrid g;
    CTempoMarkChunk* shown = g.tempoMark(g.at(0, 0), 0, 4, 0, 100);
    CTempoMarkChunk* fromMidi = g.tempoMark(g.at(1, 1), 2000, 4, 0, 72);
    // SetData changes the mark directly, without an undo step. The last argument turns its display
    // off, which is what the command looks for.
    fromMidi->SetData(4, 0, 72, false);
    const std::uint32_t id = fromMidi->GetId();

    g.expectOneStepThatUndoes(
        [](CScore& score, CUndoTransaction& transaction) {
            EXPECT_TRUE(score.DeleteUnsetTempoMarks(transaction));
        },
        "Edit tempo");
    EXPECT_EQ(g.at(1, 1)->FindChunkById(id), nullptr);
    EXPECT_EQ(g.at(0, 0)->FindChunkById(shown->GetId()), shown);
    // With no hidden mark left, the second call returns false and records nothing, so the undo
    // below takes back the deletion itself.
    EXPECT_FALSE(g.document.GetScore()->DeleteUnsetTempoMarks(g.transaction()));

    ASSERT_TRUE(g.undo().Undo());
    auto* back = dynamic_cast<CTempoMarkChunk*>(g.at(1, 1)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    // The restored mark must still be hidden. If it came back displayed, the command would no
    // longer find it.
    EXPECT_EQ(back->GetData(), (CTempoMarkChunk::Data{4, 0, 72, false}));
}

TEST(MeasureMarks, DynamicsAndTempoWordsOfOneKindTakeTheValueScoreWide)
{
    MarksGrid g;
    // The two marks of kind 5 stand on different staves and in different systems, so the command
    // has to reach the whole grid. The mark of kind 8 is the control.
    auto* piano = dynamic_cast<CDynaSymbolChunk*>(g.symbol(g.at(0, 0), "dyns", 1000, 5));
    auto* pianoBelow = dynamic_cast<CDynaSymbolChunk*>(g.symbol(g.at(1, 1), "dyns", 1000, 5));
    auto* forte = dynamic_cast<CDynaSymbolChunk*>(g.symbol(g.at(0, 1), "dyns", 3000, 8));
    auto* adagio = dynamic_cast<CTempoSymbolChunk*>(g.symbol(g.at(0, 0), "temp", 2000, 3));
    auto* lento = dynamic_cast<CTempoSymbolChunk*>(g.symbol(g.at(1, 0), "temp", 2000, 1));
    ASSERT_TRUE(piano && pianoBelow && forte && adagio && lento);
    // The defaults of the control marks are read beforehand, so the test does not depend on what
    // those values are.
    const int forteVolume = forte->GetVolume();
    const int lentoTempo = lento->GetTempo();

    g.expectOneStepThatUndoes(
        [](CScore& score, CUndoTransaction& transaction) { score.ChangeDynamicsSymbols(transaction, 40, 5); },
        "Dynamic symbol properties");
    EXPECT_EQ(piano->GetVolume(), 40);
    EXPECT_EQ(pianoBelow->GetVolume(), 40);
    EXPECT_EQ(forte->GetVolume(), forteVolume);

    // The first command is still in effect here, because the helper ends with a redo. The undo
    // inside this call takes back only the tempo change.
    g.expectOneStepThatUndoes(
        [](CScore& score, CUndoTransaction& transaction) { score.ChangeTempoSymbols(transaction, 77, 3); },
        "Tempo properties");
    EXPECT_EQ(adagio->GetTempo(), 77);
    EXPECT_EQ(lento->GetTempo(), lentoTempo);
}

TEST(MeasureMarks, ArpeggiosOfEveryColumnTakeTheSpreadChainAndAll)
{
    MarksGrid g;
    CUndoTransaction& t = g.transaction();
    t.Begin(0);
    // An arpeggio belongs to a column, so the columns are made first. The upper and lower ones
    // stand at the same position in the same system, which lets their arpeggios be connected
    // across the staves.
    CVerticalEventChunk* upperEvent = InsertVerticalEvent(&t, g.at(0, 0), 8000);
    CVerticalEventChunk* lowerEvent = InsertVerticalEvent(&t, g.at(1, 0), 8000);
    CVerticalEventChunk* alone = InsertVerticalEvent(&t, g.at(0, 1), 100);
    CArpeggioChunk* upper = CArpeggioChunk::Create(&t, upperEvent, 0);
    CArpeggioChunk* lower = CArpeggioChunk::Create(&t, lowerEvent, 0);
    CArpeggioChunk* single = CArpeggioChunk::Create(&t, alone, 1);
    upper->ConnectTo(&t, lower);
    t.End();
    ASSERT_TRUE(upper && lower && single);

    const std::vector<BYTE> before = g.save();
    // Here the test opens the step itself and passes the transaction on. The spread has to reach
    // the connected pair as well as the single arpeggio in the other system.
    t.Begin(0);
    g.document.GetScore()->ChangeArpeggios(t, 80);
    t.End();
    EXPECT_EQ(upper->GetSpread(), 80);
    EXPECT_EQ(lower->GetSpread(), 80);
    EXPECT_EQ(single->GetSpread(), 80);
    ASSERT_TRUE(g.undo().Undo());
    EXPECT_EQ(g.save(), before);
}

TEST(MeasureMarks, TextStylesAreResetSetOnTheSelectionAndRemapped)
{
    MarksGrid g;
    CTextChunk* a = g.text(g.at(0, 0), 0, 3);
    CTextChunk* b = g.text(g.at(1, 1), 0, 3);
    CTextChunk* c = g.text(g.at(0, 1), 0, 4);
    CTextChunk* d = g.text(g.at(1, 0), 0, 1);
    CScore& score = *g.document.GetScore();
    CUndoTransaction& t = g.transaction();

    // These bytes serve both the reset and the remap below, since each change is undone before the
    // next one starts.
    const std::vector<BYTE> before = g.save();
    t.Begin(0);
    score.ResetTextStyles(t, 3);
    t.End();
    // Style 3 falls back to 0 on both staves, while the text in style 4 keeps its own. The words
    // themselves must not be touched.
    EXPECT_EQ(a->GetStyle(), 0);
    EXPECT_EQ(b->GetStyle(), 0);
    EXPECT_EQ(c->GetStyle(), 4);
    EXPECT_EQ(a->GetText().GetLine(0), CString("words"));
    ASSERT_TRUE(g.undo().Undo());
    EXPECT_EQ(g.save(), before);

    // The selected texts have styles 3 and 4, so the command goes by the selection and not by the
    // style. The first text shares style 3 but is not selected and keeps it.
    b->Select();
    c->Select();
    t.Begin(0);
    score.SetSelectedTextStyle(t, 6);
    t.End();
    EXPECT_EQ(a->GetStyle(), 3);
    EXPECT_EQ(b->GetStyle(), 6);
    EXPECT_EQ(c->GetStyle(), 6);
    ASSERT_TRUE(g.undo().Undo());
    EXPECT_EQ(b->GetStyle(), 3);

    t.Begin(0);
    // Each text is looked up once by its old style: 3 becomes 7 and 1 becomes 0. Style 4 is not in
    // the map and stays as it is.
    score.RemapTextStyles(t, std::map<std::uint16_t, std::uint16_t>{{3, 7}, {1, 0}});
    t.End();
    EXPECT_EQ(a->GetStyle(), 7);
    EXPECT_EQ(b->GetStyle(), 7);
    EXPECT_EQ(c->GetStyle(), 4);
    EXPECT_EQ(d->GetStyle(), 0);
    ASSERT_TRUE(g.undo().Undo());
    EXPECT_EQ(g.save(), before);
}

} // namespace
