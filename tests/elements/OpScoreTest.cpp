/*
 * Checks edits that concern the whole score, such as default tempo, title, text styles and drum
 * track. An edit runs between Begin and End of a transaction, which makes it one step in the undo
 * list; the score's saved bytes or its getters then show whether undo and redo restored it. The
 * first group works on a full document, the later ones on a host whose score can be swapped, on a
 * score set aside and on a transaction without a host. These settle which score a recorded step
 * acts on.
 */
#include "elements/OpScore.h"

#include "app/Velmora4Doc.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "host/QuestionSink.h"
#include "host/ScoreHost.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreWriteStream.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vl::test::bytesOf;

namespace {

// A document whose score has one current part.
class ScoreDocument : public ::testing::Test
{
protected:
    // The part's id comes from raising the document's counter, which later objects such as systems
    // draw from too. AddPart takes the part over: the fixture never deletes it, and a test that
    // wants it gone first takes it back with TakePart.
    void SetUp() override
    {
        part = new CPart(++*doc.GetIdCounter());
        score().AddPart(part);
        score().SetCurrentPart(part);
    }
    CScore& score() { return *doc.GetScore(); }
    // The edit as one undo step.
    void edit(const std::function<void(CUndoTransaction&)>& change)
    {
        // This is the document's own transaction, so End files the step in the list that the tests
        // reach through doc.GetUndoList().
        CUndoTransaction& t = doc.GetTransaction();
        t.Begin(0);
        change(t);
        t.End();
    }

    CVelmora4Doc doc;
    CPart* part = nullptr;
};

class RecordingSink : public IQuestionSink
{
public:
    // Keeps the message for the test and answers at once with the result for an unanswered
    // question, so a refusal never waits for a user.
    int AskQuestion(const CString& text, const CString&, UINT type) override
    {
        texts.push_back(text.str());
        return UnansweredResult(type);
    }
    std::vector<std::string> texts;
};

using ScoreWideOperations = ScoreDocument;

// The score is not reset between cases: each round ends with its change redone, and the next one
// builds on it. That is why the bytes to return to are taken anew in each round.
TEST_F(ScoreWideOperations, UndoAndRedoGiveBackTheSavedBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(CScore&, CUndoTransaction&, CPart*)> change;
    } cases[] = {
        {"default tempo", [](CScore& s, CUndoTransaction& t, CPart*) { s.ChangeDefaultTempo(t, 3, 1, 72); }},
        {"parameter", [](CScore& s, CUndoTransaction& t, CPart*) { s.ChangeParam(t, 0, 1); }},
        {"title and composer", [](CScore& s, CUndoTransaction& t,
                                  CPart*) { EXPECT_TRUE(s.ChangeTitleComposer(t, "Nocturne", "Field")); }},
        {"text styles",
         [](CScore& s, CUndoTransaction& t, CPart*) {
             CETextStyleMgr styles = s.GetTextStyles();
             tagETextStyle added;
             std::strcpy(added.name, "Rehearsal");
             added.font.lfHeight = 120;
             styles.Add(added);
             EXPECT_TRUE(s.ChangeTextStyles(t, styles));
         }},
        {"instrument templates",
         [](CScore& s, CUndoTransaction& t, CPart*) {
             CInstrumentTemplateTable templates = s.GetInstrumentTemplates();
             templates.SetName(templates.AddNew(), "Lute");
             EXPECT_TRUE(s.ChangeInstrumentTemplates(templates, t));
         }},
        {"drum track",
         [](CScore& s, CUndoTransaction& t, CPart* part) {
             // This local dies when the lambda returns, yet the later redo must bring its contents
             // back, so the operation may not depend on the pointer after the edit.
             CDrumStyleAssignments assignments;
             assignments.AddRange("Rock", 0, 8);
             t.Execute(new COpScoreDrumTrack(&s, &assignments, part));
         }},
        {"two-four tempo", [](CScore& s, CUndoTransaction& t, CPart*) { s.SetTempoForTwoFour(t); }},
    };
    for (const Case& c : cases) {
        const std::string before = bytesOf(score());
        edit([&](CUndoTransaction& t) { c.change(score(), t, part); });
        const std::string after = bytesOf(score());
        // An Undo here would take back the drum track change of the round before, so this case has
        // to skip the undo checks.
        if (std::string(c.name) == "two-four tempo") {
            // Without a first system in 2/4 nothing changes and no step is recorded.
            EXPECT_EQ(after, before);
            continue;
        }
        // Without this check a change that does nothing would pass the undo comparison unnoticed.
        EXPECT_NE(after, before) << c.name;
        ASSERT_TRUE(doc.GetUndoList().Undo()) << c.name;
        EXPECT_EQ(bytesOf(score()), before) << c.name;
        ASSERT_TRUE(doc.GetUndoList().Redo()) << c.name;
        EXPECT_EQ(bytesOf(score()), after) << c.name;
    }
}

// The old state includes having no drum part, so undo must set null again as well as restore the
// old assignments.
TEST_F(ScoreWideOperations, ADrumTrackChangeFromNoDrumPartUndoneLeavesNone)
{
    ASSERT_EQ(score().GetDrumPart(), nullptr);
    const CDrumStyleAssignments original = score().GetDrumAssignments();
    CDrumStyleAssignments assignments;
    assignments.AddRange("Rock", 0, 8);
    edit([&](CUndoTransaction& t) { t.Execute(new COpScoreDrumTrack(&score(), &assignments, part)); });
    EXPECT_EQ(score().GetDrumPart(), part);
    EXPECT_EQ(score().GetDrumAssignments(), assignments);
    ASSERT_TRUE(doc.GetUndoList().Undo());
    EXPECT_EQ(score().GetDrumPart(), nullptr);
    EXPECT_EQ(score().GetDrumAssignments(), original);
    // A part that is gone by the time of the redo is no drum part.
    ASSERT_TRUE(doc.GetUndoList().Redo());
    ASSERT_TRUE(doc.GetUndoList().Undo());
    // Undo comes first so that the score no longer uses the part for its drums when it is deleted.
    // The step waiting to be redone was made for that part, so redo has to find out whether the
    // score still has it and not follow a stale pointer. The assignments come back all the same.
    delete score().TakePart(part);
    ASSERT_TRUE(doc.GetUndoList().Redo());
    EXPECT_EQ(score().GetDrumPart(), nullptr);
    EXPECT_EQ(score().GetDrumAssignments(), assignments);
}

// Both changes share one Begin and End, so a single Undo takes back tempo and title together. The
// expected 4, 0 and 120 are the values of a new score, while "Old" was set directly and is
// therefore the title the step returns to.
TEST_F(ScoreWideOperations, DefaultTempoAndTitleComeBackThroughUndoAndRedo)
{
    score().SetTitle("Old");
    edit([&](CUndoTransaction& t) {
        score().ChangeDefaultTempo(t, 5, 2, 200);
        EXPECT_TRUE(score().ChangeTitleComposer(t, "New", "Someone"));
    });
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 0;
    ASSERT_TRUE(doc.GetUndoList().Undo());
    score().GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(beat, 4);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(bpm, 120);
    EXPECT_EQ(score().GetTitle(), CString("Old"));
    ASSERT_TRUE(doc.GetUndoList().Redo());
    score().GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(beat, 5);
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(bpm, 200);
    EXPECT_EQ(score().GetTitle(), CString("New"));
    EXPECT_EQ(score().GetComposer(), CString("Someone"));
}

// Only a signature of exactly 2/4 changes the tempo: 3/4 and 2/2 each match in one number and stay
// at 120. A denominator of 0 must simply count as no match.
TEST_F(ScoreWideOperations, AFirstSystemInTwoFourPlaysSixtyQuartersAMinute)
{
    std::uint32_t& id = *doc.GetIdCounter();
    auto* system = new CSystem(++id);
    part->GetSystemManager().InsertSystem(0, system);
    auto* time = new CTimeSignatureChunk(++id);
    time->AddSystem(system, false);
    struct
    {
        std::uint32_t numerator, denominator;
        std::uint16_t bpm;
    } cases[] = {{2, 4, 60}, {3, 4, 120}, {2, 2, 120}, {2, 0, 120}, {4, 4, 120}};
    for (const auto& c : cases) {
        // Set without a transaction, this gives each case the same start, so the tempo left by the
        // case before cannot leak in.
        score().SetDefaultTempo(3, 1, 120);
        time->SetValue(c.numerator, c.denominator, 0);
        edit([&](CUndoTransaction& t) { score().SetTempoForTwoFour(t); });
        std::uint16_t beat = 0, bpm = 0;
        std::uint8_t dots = 0;
        score().GetDefaultTempo(beat, dots, bpm);
        EXPECT_EQ(bpm, c.bpm) << c.numerator << "/" << c.denominator;
        // A bpm of 60 marks the one case that changes the tempo, and so the one with a step to
        // undo. The beat goes from 3 with a dot to 4 without, and undo must restore the beat along
        // with the number.
        if (c.bpm == 60) {
            EXPECT_EQ(beat, 4);
            EXPECT_EQ(dots, 0);
            ASSERT_TRUE(doc.GetUndoList().Undo());
            score().GetDefaultTempo(beat, dots, bpm);
            EXPECT_EQ(bpm, 120);
            EXPECT_EQ(beat, 3);
        }
    }
}

// Title and composer count together: 40000 and 30000 characters are refused as a sum of 70000,
// while a title of 30000 with a one-letter composer goes through at the end.
TEST_F(ScoreWideOperations, AChangeThatWouldOverfillTheScoreRecordIsRefused)
{
    RecordingSink sink;
    const std::string before = bytesOf(score());
    edit([&](CUndoTransaction& t) {
        EXPECT_FALSE(score().ChangeTitleComposer(t, CString(std::string(40000, 't')),
                                                 CString(std::string(30000, 'c')), &sink));
        EXPECT_FALSE(score().ChangeTitleComposer(t, CString(std::string(70000, 't')), "", &sink));
        CETextStyleMgr styles = score().GetTextStyles();
        for (int i = 0; i < 600; ++i) {
            tagETextStyle style;
            std::snprintf(style.name, sizeof style.name, "Style %d", i);
            styles.Add(style);
        }
        EXPECT_FALSE(score().ChangeTextStyles(t, styles, &sink));
        // Without a sink the refusal is only logged.
        EXPECT_FALSE(score().ChangeTextStyles(t, styles));
    });
    // Two refused titles and one refused style table make three messages; the second style call
    // had no sink and adds none.
    EXPECT_EQ(sink.texts.size(), 3u);
    EXPECT_NE(sink.texts[0].find("would no longer fit"), std::string::npos);
    EXPECT_EQ(bytesOf(score()), before);
    // Begin and End with nothing carried out between them record no step, so a refused edit leaves
    // no empty entry in the undo list.
    EXPECT_FALSE(doc.GetUndoList().CanUndo());
    // What still fits goes through.
    edit([&](CUndoTransaction& t) {
        EXPECT_TRUE(score().ChangeTitleComposer(t, CString(std::string(30000, 't')), "c"));
    });
    EXPECT_EQ(score().GetTitle().GetLength(), 30000);
}

// A host whose score can be exchanged, as a document that takes a score of its own.
class ExchangingHost : public IScoreHost
{
public:
    // Gives the score held at this moment. Assigning a new one to the member frees the old, so a
    // pointer kept from an earlier call is then dead.
    CScore* GetScore() const override { return score.get(); }
    std::uint32_t* GetIdCounter() override { return &counter; }
    IPropertiesOwner* GetDocumentSettings() override { return nullptr; }
    CPaletteStateRecord* GetPaletteStateRecord() override { return nullptr; }
    IMidiSongHost* GetMidiSongHost() override { return nullptr; }

    std::unique_ptr<CScore> score = std::make_unique<CScore>();
    std::uint32_t counter = 0;
};

TEST(ScoreWideOperationsOfADocument, UndoReachesTheDocumentsScoreOfThatMoment)
{
    ExchangingHost host;
    CUndoList history;
    CUndoTransaction t(&host, &history, &host.counter);
    t.Begin(0);
    host.score->ChangeParam(t, 0, 1);
    EXPECT_TRUE(host.score->ChangeTitleComposer(t, "New", ""));
    t.End();
    // The score the change was made in is freed (the sanitizer would see a late use).
    host.score = std::make_unique<CScore>();
    // The new score is brought by hand to the state the edit had left, so that undo has something
    // to turn back: parameter 0 from 1 to 0 and the title from "New" to empty.
    host.score->SetParam(0, 1);
    host.score->SetTitle("New");
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(host.score->GetParam(0), 0u);
    EXPECT_EQ(host.score->GetTitle(), CString());
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(host.score->GetParam(0), 1u);
    EXPECT_EQ(host.score->GetTitle(), CString("New"));
}

// The override points the transaction at the score set aside, so Cancel rolls the parameter back
// there, from 1 to 0, and the host's score stays untouched.
TEST(ScoreWideOperationsOfADocument, AScoreBuiltAsideKeepsItsChanges)
{
    ExchangingHost host;
    CScore aside;
    CUndoList history;
    CUndoTransaction t(&host, &history, &host.counter);
    t.SetScoreOverride(&aside);
    t.Begin(0);
    t.Execute(new COpScoreParam(&aside, 0, 1));
    t.Cancel();
    // The override comes off only after Cancel, because the rollback still has to reach the score
    // set aside.
    t.SetScoreOverride(nullptr);
    EXPECT_EQ(aside.GetParam(0), 0u);
    EXPECT_EQ(host.score->GetParam(0), 0u);
}

// With no host to ask, undo goes back to the score the edit was given, so that score must live as
// long as its steps can be undone.
TEST(ScoreWideOperationsWithoutDocument, WorkOnTheScoreTheyWereGiven)
{
    CScore score;
    CUndoList history;
    CUndoTransaction t(nullptr, &history, nullptr);
    t.Begin(0);
    score.ChangeDefaultTempo(t, 3, 0, 90);
    t.End();
    ASSERT_TRUE(history.Undo());
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 0;
    score.GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(bpm, 120);
    // Without undo the value is set at once.
    CUndoTransaction direct(nullptr, nullptr, nullptr);
    score.ChangeDefaultTempo(direct, 3, 0, 90);
    score.GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(bpm, 90);
}

} // namespace
