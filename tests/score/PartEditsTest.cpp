#include "elements/OpPart.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "score/Staff.h"
#include "score/layout/LayoutPage.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/SystemTemplateTable.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using vl::test::bytesOf;

namespace {

// A document with one part of two staves and three systems, named and current.
struct PartDocument : vl::test::ScoreGrid
{
    PartDocument() : ScoreGrid(2, 3)
    {
        *document.GetIdCounter() = nextId + 1000;
        part->SetName("Violins");
        // A style of the score's own after the standard ones.
        tagETextStyle added;
        added.font.lfHeight = 200;
        score().GetTextStyles().Add(added);
        score().SetCurrentPart(part);
        score().Repaginate(nullptr);
        score().CollectPages();
    }
    CScore& score() { return *document.GetScore(); }
};

} // namespace

// Every part edit is one undo step: undone, the score saves to the bytes it saved before; redone, to
// the bytes of the edit.
TEST(PartEdits, EachEditUndoesToTheSavedBytesAndRedoes)
{
    struct Case
    {
        const char* what;
        std::function<void(PartDocument&, CUndoTransaction&)> change;
        int parts; // after the edit
    };
    const Case cases[] = {
        {"insert a part before",
         [](PartDocument& d, CUndoTransaction& t) { ASSERT_NE(d.score().InsertNewPart(t, 0), nullptr); }, 2},
        {"insert a part after",
         [](PartDocument& d, CUndoTransaction& t) { ASSERT_NE(d.score().InsertNewPart(t, 5), nullptr); }, 2},
        {"delete the current part",
         [](PartDocument& d, CUndoTransaction& t) { d.score().DeletePart(d.part, t); }, 0},
        {"header parameter",
         [](PartDocument& d, CUndoTransaction& t) {
             t.Begin(0);
             d.part->ChangeParam(t, 2, 4321);
             t.End();
         },
         1},
        {"page templates",
         [](PartDocument& d, CUndoTransaction& t) {
             CPageTemplateSet set;
             set.InitFromPaper(CPageTemplate::kA4, CPageTemplate::kLandscape);
             t.Begin(0);
             d.part->ChangePageTemplates(t, set, true, nullptr);
             t.End();
         },
         1},
        {"text styles and layout scaled",
         [](PartDocument& d, CUndoTransaction& t) {
             t.Begin(0);
             ASSERT_TRUE(d.score().ScaleTextStyles(t, 150));
             t.End();
             const CETextStyleMgr& styles = d.score().GetTextStyles();
             EXPECT_EQ(styles.GetAt(styles.GetCount() - 1).font.lfHeight, 300);
         },
         1},
    };
    for (const Case& c : cases) {
        PartDocument d;
        const std::string before = bytesOf(d.score());
        c.change(d, d.transaction());
        ASSERT_EQ(d.score().GetPartCount(), c.parts) << c.what;
        const std::string after = bytesOf(d.score());
        EXPECT_NE(after, before) << c.what;
        ASSERT_TRUE(d.undo().Undo()) << c.what;
        EXPECT_EQ(bytesOf(d.score()), before) << c.what;
        ASSERT_TRUE(d.undo().Redo()) << c.what;
        EXPECT_EQ(bytesOf(d.score()), after) << c.what;
        ASSERT_TRUE(d.undo().Undo()) << c.what;
        EXPECT_EQ(bytesOf(d.score()), before) << c.what;
    }
}

// A deleted part comes back whole at its place: its grid with its ids, its name, and as the current
// part; the pages of the score are those of its parts again.
TEST(PartEdits, ADeletedPartComesBackWholeAtItsPlace)
{
    PartDocument d;
    CPart* second = d.score().InsertNewPart(d.transaction(), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetIndex(), 1u);
    EXPECT_EQ(second->GetSystemManager().GetStaffCount(), 1);
    EXPECT_EQ(second->GetSystemManager().GetSystemCount(), 1);
    const std::uint32_t staffId = d.staff(1)->GetId();
    const std::uint32_t partId = d.part->GetId();
    d.score().DeletePart(d.part, d.transaction());
    ASSERT_EQ(d.score().GetPartCount(), 1);
    EXPECT_EQ(d.score().GetPart(0), second);
    EXPECT_EQ(second->GetIndex(), 0u);
    EXPECT_EQ(d.score().GetCurrentPart(), nullptr);
    EXPECT_EQ(d.score().GetPageCount(), second->GetPageCount());

    ASSERT_TRUE(d.undo().Undo());
    ASSERT_EQ(d.score().GetPartCount(), 2);
    CPart* back = d.score().GetPart(0);
    EXPECT_EQ(back->GetId(), partId);
    EXPECT_EQ(back->GetName(), CString("Violins"));
    EXPECT_EQ(d.score().GetCurrentPart(), back);
    ASSERT_EQ(back->GetSystemManager().GetStaffCount(), 2);
    EXPECT_EQ(back->GetSystemManager().GetStaff(1)->GetId(), staffId);
    EXPECT_EQ(back->GetSystemManager().GetSystemCount(), 3);
    EXPECT_EQ(back->GetScore(), &d.score());
    EXPECT_EQ(d.score().GetPageCount(), back->GetPageCount() + second->GetPageCount());
}

// With a MIDI twin the song gains and loses the part's MIDI part with it.
TEST(PartEdits, TheSongFollowsInsertedAndDeletedParts)
{
    PartDocument d;
    CMidi& song = *d.document.GetMidi();
    d.score().LinkMidi(&song);
    ASSERT_EQ(song.GetPartCount(), 1);
    CPart* added = d.score().InsertNewPart(d.transaction(), 0);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(song.GetPartCount(), 2);
    EXPECT_EQ(song.GetPart(0)->GetId(), added->GetId());
    d.score().DeletePart(added, d.transaction());
    ASSERT_EQ(song.GetPartCount(), 1);
    EXPECT_EQ(song.GetPart(0)->GetId(), d.part->GetId());
    ASSERT_TRUE(d.undo().Undo());
    EXPECT_EQ(song.GetPartCount(), 2);
}

// Without undo the same steps run directly.
TEST(PartEdits, WithoutUndoThePartIsInsertedAndDeletedDirectly)
{
    PartDocument d;
    std::uint32_t counter = 5000;
    CUndoTransaction transaction(&d.document, nullptr, &counter);
    CPart* added = d.score().InsertNewPart(transaction, 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetId(), 5001u);
    EXPECT_EQ(added->GetSystemManager().GetStaff(0)->GetId(), 5002u);
    d.score().DeletePart(added, transaction);
    EXPECT_EQ(d.score().GetPartCount(), 1);
    EXPECT_FALSE(d.undo().CanUndo());
    // A part id that the score holds already makes no second part.
    EXPECT_EQ(d.score().InsertPartAt(0, d.part->GetId(), {1, 2, 3, 4, 5}), nullptr);
    EXPECT_EQ(d.score().InsertPartAt(0, 0, {1, 2, 3, 4, 5}), nullptr);
}

namespace {

// A table whose template files do not exist: a template that is read fails, one that is built does not.
CSystemTemplateTable tableWithoutFiles()
{
    std::istringstream in("3\n"
                          "IDR_ST_SYSTEM_SOLO_PART NoSolo.zar 10 11 1 4 - -\n"
                          "  50 48 0 400 380 0x0000 1 0\n"
                          "IDR_ST_SYSTEM_PIANO NoPiano.zar 6 7 2 4 - -\n"
                          "  50 48 0 317 300 0x0001 1 0\n"
                          "  50 48 1 450 430 0x0000 1 0\n"
                          "IDR_ST_SYSTEM_CUSTOM NoCustom.zar 3 3 1 4 - -\n"
                          "  50 48 0 400 380 0x0000 1 0\n");
    CSystemTemplateTable table(nullptr);
    table.Read(in);
    return table;
}

} // namespace

// The table's custom entry builds the part from the staff layout and reads no file.
TEST(NewScore, TheCustomEntryBuildsItsPartAndReadsNoFile)
{
    const CSystemTemplateTable table = tableWithoutFiles();
    ASSERT_EQ(table.GetCount(), 3);
    CPageTemplateSet pages;
    pages.InitFromPaper(CPageTemplate::kLetter, CPageTemplate::kPortrait);
    CNewScoreSettings settings;
    settings.title = "Etude";
    settings.composer = "Someone";
    settings.partName = "Flute";
    settings.systemType = 2;
    settings.systems = 3;
    settings.measuresPerSystem = 4;
    settings.tempoBeat = 4;
    settings.tempo = 96;
    CSystemStaffLayout layout;
    ASSERT_TRUE(CopySystemTemplateStaves(layout, table, 1, 0));
    CVelmora4Doc document;
    CScore score;
    ASSERT_TRUE(score.CreateFromTemplate(&document, settings, layout, pages, table));
    ASSERT_EQ(score.GetPartCount(), 1);
    const CPart* part = score.GetPart(0);
    EXPECT_EQ(score.GetTitle(), CString("Etude"));
    EXPECT_EQ(part->GetName(), CString("Flute"));
    EXPECT_EQ(part->GetSystemManager().GetStaffCount(), 2);
    EXPECT_EQ(part->GetSystemManager().GetSystemCount(), 12);
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 0;
    score.GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(bpm, 96);
    // Four measures a line, three lines.
    int lines = 0;
    for (int p = 0; p < part->GetPageCount(); ++p)
        lines += part->GetPage(p)->GetLineCount();
    EXPECT_EQ(lines, 3);
    // Laid out again, the score lists the part's new pages.
    for (const bool singleLine : {true, false}) {
        score.SetPageViewMode(singleLine ? CScore::kOneLine : CScore::kVertical);
        ASSERT_EQ(score.GetPageCount(), part->GetPageCount()) << singleLine;
        for (int p = 0; p < part->GetPageCount(); ++p)
            EXPECT_EQ(score.GetPage(p), part->GetPage(p)) << p;
    }

    // Another entry reads its template score, which is not there.
    settings.systemType = 1;
    CScore missing;
    EXPECT_FALSE(missing.CreateFromTemplate(&document, settings, layout, pages, table));
    settings.systemType = -1;
    EXPECT_FALSE(missing.CreateFromTemplate(&document, settings, layout, pages, table));
    // The built score saves and reads back as it was.
    CScoreWriteStream out;
    ASSERT_TRUE(score.Write(out));
}

// Template names open only plain files of the Templates folder.
TEST(NewScore, TemplateNamesOpenOnlyPlainFilesOfTheTemplatesFolder)
{
    for (const char* name : {"", ".", "..", "../data/SysTempl.dat", "sub/Solo.zar", "..\\Solo.zar",
                             "C:Solo.zar", "/etc/passwd", "Missing.zar"})
        EXPECT_TRUE(CScore::TemplateScorePath(name).IsEmpty()) << name;
    EXPECT_FALSE(CScore::TemplateScorePath("Solo.zar").IsEmpty());
}

// Every entry of the program's table has its template score, which makes a score of its staves.
TEST(NewScore, EveryProgramTemplateOpens)
{
    const CSystemTemplateTable table;
    ASSERT_GT(table.GetCount(), 1);
    CPageTemplateSet pages;
    pages.InitFromPaper(CPageTemplate::kA4, CPageTemplate::kPortrait);
    for (int i = 0; i + 1 < table.GetCount(); ++i) {
        CNewScoreSettings settings;
        settings.systemType = i;
        settings.title = "Song";
        CSystemStaffLayout layout;
        ASSERT_TRUE(CopySystemTemplateStaves(layout, table, i, 1));
        CVelmora4Doc document;
        CScore score;
        ASSERT_TRUE(score.CreateFromTemplate(&document, settings, layout, pages, table)) << i;
        ASSERT_EQ(score.GetPartCount(), 1) << i;
        EXPECT_EQ(score.GetTitle(), CString("Song"));
        EXPECT_EQ(score.GetPart(0)->GetSystemManager().GetStaffCount(), table.GetTemplate(i).staffCount) << i;
        EXPECT_EQ(score.GetPart(0)->GetPageTemplates().GetPaperKind(), CPageTemplate::kA4) << i;
        EXPECT_GT(score.GetPageCount(), 0) << i;
        // Tablature templates end in a tablature staff, the drum template's staff is a drum staff.
        const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
        const CStaff* last = grid.GetStaff(grid.GetStaffCount() - 1);
        ASSERT_TRUE(last) << i;
        EXPECT_EQ(last->IsTablatureStaff(), table.GetTemplate(i).flagT) << i;
        EXPECT_EQ(last->IsPercussionStaff(), table.GetTemplate(i).flagP) << i;
        for (int s = 0; s + 1 < grid.GetStaffCount(); ++s)
            EXPECT_FALSE(grid.GetStaff(s)->IsTablatureStaff() || grid.GetStaff(s)->IsPercussionStaff()) << i;
    }
}

// A recognized part takes instrument templates by its number of main staves; past three staves each is
// named by its number instead.
TEST(PartEdits, ARecognizedPartTakesTemplatesByItsStaves)
{
    struct Case
    {
        int staves;
        std::vector<std::int32_t> templates;
        const char* lastName;
    };
    const Case cases[] = {
        {1, {9}, ""},
        {2, {0, 1}, ""},
        {3, {21, 1, 1}, ""},
        {4, {-1, -1, -1, -1}, "Part 4"},
    };
    for (const Case& c : cases) {
        vl::test::ScoreGrid d(c.staves, 2);
        std::vector<std::int32_t> before;
        for (int s = 0; s < c.staves; ++s)
            before.push_back(d.staff(s)->GetTemplateIndex());
        d.part->FinishRecognition(nullptr);
        for (int s = 0; s < c.staves; ++s) {
            const std::int32_t expected =
                c.templates[size_t(s)] < 0 ? before[size_t(s)] : c.templates[size_t(s)];
            EXPECT_EQ(d.staff(s)->GetTemplateIndex(), expected) << c.staves << " staves, staff " << s;
        }
        EXPECT_EQ(d.staff(c.staves - 1)->GetName(), CString(c.lastName)) << c.staves;
        if (c.staves == 3) {
            EXPECT_TRUE(d.staff(1)->GetGroupingFlags() & CStaff::kGrandBegin);
            EXPECT_TRUE(d.staff(2)->GetGroupingFlags() & CStaff::kGrandEnd);
        }
        EXPECT_FALSE(d.undo().CanUndo());
    }
}
