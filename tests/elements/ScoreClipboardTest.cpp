#include "score/ScoreClipboard.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongPedalChunkData.h"
#include "elements/MidiChunk.h"
#include "elements/OssiaChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/ScoreFile.h"
#include "score/ScoreObjectList.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"
#include "tests/score/GridFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using vl::test::EngravedScore;
using vl::test::SpannerFixture;

using vl::test::bytesOf;

namespace {

std::set<std::uint32_t> idsOf(CPart& part)
{
    CScoreObjectList list;
    part.AppendToList(list);
    std::set<std::uint32_t> ids;
    for (CScoreObject* object : list)
        ids.insert(object->GetId());
    list.Clear();
    return ids;
}

// Two bars of one staff: a beam in the first, a tie across the barline, a slur from the first note to
// the last, and a 3/4 change in the second bar; two more empty bars follow.
struct ClipboardFixture : SpannerFixture
{
    ClipboardFixture() : SpannerFixture(1, 4)
    {
        a = AddStem(at(0, 0), 0);
        b = AddStem(at(0, 0), 16384);
        c = AddStem(at(0, 1), 0);
        d = AddStem(at(0, 1), 16384);
        AddSlur(at(0, 0), 0, at(0, 1), 16384);
        AddTie(Head(b), Head(c));
        AddBeam({a, b});
        system(1)->ChangeTimeSignature(nullptr, 3, 4);
        Arrange();
        grid().ComputeEventTimes();
        *document.GetIdCounter() = 9000;
    }
    // A paste rebuilds the part in place: the fixture follows it.
    CPart* livePart() { return part = document.GetScore()->GetPart(0); }
    void selectBars(int first, int last)
    {
        for (int y = first; y <= last; ++y)
            at(0, y)->Select();
    }
    // Bars 1 and 2 copied, then unselected; the clipboard pastes without asking.
    bool copyFirstBars(CScoreClipboard& clipboard)
    {
        selectBars(0, 1);
        const bool copied = clipboard.CopyPart(*livePart(), true, true);
        at(0, 0)->Deselect();
        at(0, 1)->Deselect();
        clipboard.SetAskBeforePaste(false);
        return copied;
    }
    CStemChunk *a, *b, *c, *d;
};

int completeSpanners(const CStaff* staff, std::uint32_t tag)
{
    int n = 0;
    for (const CLongChunkData* data : staff->GetSpanners())
        if (data->GetTag() == tag && data->IsComplete())
            ++n;
    return n;
}

} // namespace

TEST(PasteAssociations, FindAssociationTakesTheLastEntryAtOrBeforeThePosition)
{
    CPasteAssociationsMap map;
    map.AddPositioned(7, 100, 11);
    map.AddPositioned(7, 300, 33);
    map.AddPositioned(7, 200, 22);
    const struct
    {
        std::uint32_t id;
        std::int32_t position;
        std::uintptr_t value;
    } cases[] = {{7, 99, 0}, {7, 100, 11}, {7, 250, 22}, {7, 300, 33}, {7, 100000, 33}, {8, 300, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(map.FindAssociation(c.id, c.position), c.value) << c.id << " at " << c.position;
    map.Clear();
    EXPECT_EQ(map.FindAssociation(7, 300), 0u);
}

TEST(ScoreClipboard, CopyKeepsTheSelectedBarsUnderIdsTheSourceDoesNotUse)
{
    ClipboardFixture f;
    CScoreClipboard clipboard;
    EXPECT_FALSE(clipboard.CopyPart(*f.livePart(), true, true)) << "nothing selected";
    EXPECT_FALSE(clipboard.HasFragment());
    f.selectBars(0, 1);
    EXPECT_EQ(CScoreClipboard::CountPartsWithSelection(*f.document.GetScore()), 1);
    const std::string before = bytesOf(*f.document.GetScore());
    ASSERT_TRUE(clipboard.CopyPart(*f.livePart(), true, true));
    EXPECT_EQ(bytesOf(*f.document.GetScore()), before) << "copying changes nothing";
    const CSystemManager& fragment = clipboard.GetFragmentPart()->GetSystemManager();
    EXPECT_EQ(fragment.GetSystemCount(), 2);
    EXPECT_EQ(fragment.GetStaffCount(), 1);
    EXPECT_EQ(fragment.GetStaff(0)->GetSpanners().size(), 3u);
    const auto source = idsOf(*f.livePart());
    for (std::uint32_t id : idsOf(const_cast<CPart&>(*clipboard.GetFragmentPart())))
        EXPECT_EQ(source.count(id), 0u) << id;
    // Selecting only the second bar keeps it alone.
    f.at(0, 0)->Deselect();
    ASSERT_TRUE(clipboard.CopyPart(*f.livePart(), true, true));
    EXPECT_EQ(clipboard.GetFragmentPart()->GetSystemManager().GetSystemCount(), 1);
}

TEST(ScoreClipboard, PasteAtABarlineInsertsMergesOrReplacesAsOneUndoStep)
{
    const struct
    {
        const char* what;
        int index;
        std::uint8_t insert, replace;
        int systems;
    } cases[] = {{"insert at the end", 4, 1, 0, 6},      {"insert at the start", 0, 1, 0, 6},
                 {"insert between", 2, 1, 0, 6},         {"merge into the empty bars", 2, 0, 0, 4},
                 {"replace the first bars", 0, 0, 1, 4}, {"merge running past the end", 3, 0, 0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardFixture f;
        CScoreClipboard clipboard;
        ASSERT_TRUE(f.copyFirstBars(clipboard));
        const std::string saved = bytesOf(*f.document.GetScore());
        const auto oldIds = idsOf(*f.livePart());
        clipboard.GetOptions().insertBars = c.insert;
        clipboard.GetOptions().replaceBars = c.replace;
        const int steps = f.undo().GetUndoCount();
        ASSERT_TRUE(clipboard.PasteAtBarline(*f.livePart(), c.index, f.transaction(), false));
        EXPECT_EQ(f.undo().GetUndoCount(), steps + 1);
        CSystemManager& grid = f.livePart()->GetSystemManager();
        EXPECT_EQ(grid.GetSystemCount(), c.systems);
        const CStaff* staff = grid.GetStaff(0);
        const int copies = c.replace ? 1 : 2;
        EXPECT_EQ(completeSpanners(staff, vl::makeTag("slu-")), copies);
        EXPECT_EQ(completeSpanners(staff, vl::makeTag("tie-")), copies);
        EXPECT_EQ(completeSpanners(staff, vl::makeTag("bea-")), copies);
        // The pasted second bar brings its 3/4 along.
        const CSystem* second = grid.GetSystem(c.index + 1);
        ASSERT_NE(second->GetTimeSignature(), nullptr);
        EXPECT_EQ(second->GetTimeSignature()->GetNumerator(), 3u);
        // Every id the paste made is new.
        if (!c.replace) {
            int fresh = 0;
            for (std::uint32_t id : idsOf(*f.livePart()))
                fresh += oldIds.count(id) == 0 ? 1 : 0;
            EXPECT_GT(fresh, 0);
        }
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(bytesOf(*f.document.GetScore()), saved);
    }
}

TEST(ScoreClipboard, PasteAtAPositionRunsOnIntoTheNextBarAndLeavesOutWhatPassesTheLast)
{
    ClipboardFixture f;
    f.selectBars(0, 1);
    CScoreClipboard clipboard;
    ASSERT_TRUE(clipboard.CopyPart(*f.livePart(), true, true));
    EXPECT_EQ(clipboard.GetContentStart(), 0);
    const std::string saved = bytesOf(*f.document.GetScore());
    // Half way through the third bar: the first bar's notes land in bars 3 and 4, the second bar's
    // would pass the last bar and is left out.
    ASSERT_TRUE(clipboard.PasteAtPosition(*f.at(0, 2), 16384, f.transaction(), false));
    CSystemManager& grid = f.livePart()->GetSystemManager();
    auto events = [&](int y) {
        int n = 0;
        for (const CMeasureChunk* element : grid.GetSystem(y)->GetMeasureAt(0)->GetChunks())
            n += element->GetTag() == vl::makeTag("vert") ? 1 : 0;
        return n;
    };
    EXPECT_EQ(events(2), 1);
    EXPECT_EQ(events(3), 2);
    EXPECT_EQ(completeSpanners(grid.GetStaff(0), vl::makeTag("bea-")), 2);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(bytesOf(*f.document.GetScore()), saved);
    CScoreClipboard empty;
    f.livePart();
    EXPECT_FALSE(empty.PasteAtPosition(*f.at(0, 2), 0, f.transaction(), false));
    EXPECT_FALSE(empty.PasteAtBarline(*f.livePart(), 0, f.transaction(), false));
}

// The first pasted bar begins with the key it had where it was copied and shows a meter only where the
// one in force differs; the bar after the pasted ones begins with the key and meter it had before.
TEST(ScoreClipboard, SignaturesChangedByPastedBarsDoNotCarryOnPastThem)
{
    const struct
    {
        const char* what;
        int index;
        int keys[6];
        bool ownMeterAtIndex;
        std::uint32_t meterAfter;
    } cases[] = {{"insert at the start", 0, {0, 2, 0, 2, 2, 2}, true, 4},
                 {"insert after the first bar", 1, {0, 0, 2, 2, 2, 2}, false, 3},
                 {"insert after the key change", 2, {0, 2, 0, 2, 2, 2}, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardFixture f;
        // Bar 1 is in 4/4; bar 2 changes to 3/4 and D major, which bars 3 and 4 keep.
        f.system(0)->ChangeTimeSignature(nullptr, 4, 4);
        {
            CUndoTransaction direct(nullptr, nullptr, f.document.GetIdCounter());
            ASSERT_TRUE(f.at(0, 1)->ChangeKeySignature(&direct, 2, CKeySignatureChunk::kSharps));
            f.grid().RelinkStaffSignatures();
        }
        CScoreClipboard clipboard;
        ASSERT_TRUE(f.copyFirstBars(clipboard));
        const std::string saved = bytesOf(*f.document.GetScore());
        clipboard.GetOptions().insertBars = 1;
        ASSERT_TRUE(clipboard.PasteAtBarline(*f.livePart(), c.index, f.transaction(), false));
        CSystemManager& grid = f.livePart()->GetSystemManager();
        ASSERT_EQ(grid.GetSystemCount(), 6);
        for (int y = 0; y < 6; ++y) {
            const CKeySignatureChunk* key = grid.GetSystem(y)->GetMeasureAt(0)->GetKeySignature();
            EXPECT_EQ(key ? key->GetCount() : 0, c.keys[y]) << "bar " << y + 1;
        }
        EXPECT_EQ(grid.GetSystem(c.index)->HasOwnTimeSignature(), c.ownMeterAtIndex);
        const CSystem* after = grid.GetSystem(c.index + 2);
        ASSERT_NE(after->GetTimeSignature(), nullptr);
        EXPECT_EQ(after->GetTimeSignature()->GetNumerator(), c.meterAfter);
        // Nothing pasted is left selected.
        for (int y = 0; y < 6; ++y) {
            const CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(0);
            EXPECT_FALSE(measure->IsSelected() || measure->HasSelection(0)) << "bar " << y + 1;
        }
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(bytesOf(*f.document.GetScore()), saved);
    }
}

// What else the copied bars hold comes along with them: a syllable under a note, a MIDI program change
// and a pedal line from the first bar into the second, complete with its two steps.
TEST(ScoreClipboard, PastedBarsBringTheirLyricsMidiDataAndPedalLines)
{
    ClipboardFixture f;
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    f.a->GetVerticalEvent()->ChangeLyric(&t, 0, "la", ' ');
    ASSERT_NE(CProgramChangeChunk::Create(&t, f.at(0, 1), t.NewObjectId(), 8000, 0, 41), nullptr);
    ASSERT_NE(
        CLongPedalChunkData::Create(&t, CLongPedalChunkData::kBracket, f.at(0, 0), 4096, f.at(0, 1), 20000),
        nullptr);
    t.End();
    CScoreClipboard clipboard;
    ASSERT_TRUE(f.copyFirstBars(clipboard));
    const std::string saved = bytesOf(*f.document.GetScore());
    clipboard.GetOptions().insertBars = 1;
    clipboard.GetOptions().replaceBars = 0;
    ASSERT_TRUE(clipboard.PasteAtBarline(*f.livePart(), 4, f.transaction(), false));
    CSystemManager& grid = f.livePart()->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 6);
    for (const int first : {0, 4}) {
        SCOPED_TRACE(first);
        const CMeasure* bar = grid.GetSystem(first)->GetMeasureAt(0);
        const std::vector<CVerticalEventChunk*> columns = bar->GetVerticalEvents();
        ASSERT_FALSE(columns.empty());
        EXPECT_STREQ(columns.front()->GetLyric(0).m_text.c_str(), "la");
        int programs = 0;
        for (const CMeasureChunk* element : grid.GetSystem(first + 1)->GetMeasureAt(0)->GetChunks())
            if (const auto* change = dynamic_cast<const CProgramChangeChunk*>(element))
                programs += change->GetProgram() == 41 ? 1 : 0;
        EXPECT_EQ(programs, 1);
    }
    int pedals = 0;
    for (const CLongChunkData* data : grid.GetStaff(0)->GetSpanners())
        if (const auto* line = dynamic_cast<const CLongPedalChunkData*>(data)) {
            EXPECT_TRUE(line->IsComplete());
            ++pedals;
        }
    EXPECT_EQ(pedals, 2);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(bytesOf(*f.document.GetScore()), saved);
}

// Bars copied from the lower staff alone go back into the lower staff at a barline, the upper staff's
// new bars staying empty; into a one-staff part the same fragment goes into its only staff.
TEST(ScoreClipboard, ABarCopiedFromOneStaffIsPastedIntoThatStaff)
{
    SpannerFixture f(2, 2);
    f.AddStem(f.at(1, 0), 8192);
    f.grid().ComputeEventTimes();
    f.at(1, 0)->Select();
    CScoreClipboard clipboard;
    CPart& part = *f.document.GetScore()->GetPart(0);
    ASSERT_TRUE(clipboard.CopyPart(part, true, true));
    f.at(1, 0)->Deselect();
    ASSERT_EQ(clipboard.GetFragmentPart()->GetSystemManager().GetStaffCount(), 1);
    clipboard.SetAskBeforePaste(false);
    clipboard.GetOptions().insertBars = 1;
    clipboard.GetOptions().replaceBars = 0;
    const std::string saved = bytesOf(*f.document.GetScore());
    ASSERT_TRUE(clipboard.PasteAtBarline(part, 2, f.transaction(), false));
    CSystemManager& grid = f.document.GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 3);
    EXPECT_TRUE(grid.GetSystem(2)->GetMeasureAt(0)->GetVerticalEvents().empty());
    EXPECT_EQ(grid.GetSystem(2)->GetMeasureAt(1)->GetVerticalEvents().size(), 1u);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(bytesOf(*f.document.GetScore()), saved);

    SpannerFixture single(1, 1);
    ASSERT_TRUE(
        clipboard.PasteAtBarline(*single.document.GetScore()->GetPart(0), 1, single.transaction(), false));
    const CSystemManager& one = single.document.GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(one.GetSystemCount(), 2);
    EXPECT_EQ(one.GetSystem(1)->GetMeasureAt(0)->GetVerticalEvents().size(), 1u);
}

namespace {

// An ossia staff above the melody staff, a bass staff below; the ossia stands over bar 2, which holds a
// note in the ossia and one in the melody.
struct OssiaScore : EngravedScore
{
    static constexpr int kOssia = 0, kMelody = 1, kCopied = 1;

    OssiaScore() : EngravedScore(3, 5)
    {
        grid().GetStaff(kOssia)->SetOssiaKind(1);
        begin();
        EXPECT_NE(COssiaChunkData::CreateInStaff(&transaction(), measure(kOssia, kCopied), 0,
                                                 measure(kOssia, kCopied), COssiaChunkData::kLastPosition),
                  nullptr);
        grid().GetStaff(kOssia)->SyncOssiaMeasures(&transaction());
        EXPECT_NE(note(kOssia, kCopied, 74, 0.0, vl::test::kHalfMask), nullptr);
        EXPECT_NE(note(kMelody, kCopied, 72, 0.0, vl::test::kHalfMask), nullptr);
        end();
    }
    // Bar 2 of the ossia and the melody; the clipboard then pastes without asking.
    bool copy(CScoreClipboard& clipboard)
    {
        measure(kOssia, kCopied)->Select();
        measure(kMelody, kCopied)->Select();
        const bool copied = clipboard.CopyPart(*part, true, true);
        measure(kOssia, kCopied)->Deselect();
        measure(kMelody, kCopied)->Deselect();
        clipboard.SetAskBeforePaste(false);
        return copied;
    }
};

int countTagged(const CMeasure* measure, const char (&tag)[5])
{
    int n = 0;
    for (const CMeasureChunk* element : measure->GetChunks())
        n += element->GetTag() == vl::makeTag(tag) ? 1 : 0;
    return n;
}

int countSpanners(const CStaff* staff, const char (&tag)[5])
{
    int n = 0;
    for (const CLongChunkData* data : staff->GetSpanners())
        n += data->GetTag() == vl::makeTag(tag) ? 1 : 0;
    return n;
}

} // namespace

// The copied ossia and melody bar pasted into bar 4, at its barline (insert, merge, replace) and at its
// start as a position, into a score with the ossia staff and into one of two plain staves. The melody
// goes to the melody staff and nothing to the staff below it; the ossia goes to the ossia staff, whose
// bar is then shown, or is left out where there is none. Checked on the score read back from its file,
// then one undo gives back the bytes before the paste.
TEST(ScoreClipboard, AnOssiaPastedGoesToTheOssiaStaffAndIsShown)
{
    enum Paste { kInsert, kMerge, kReplace, kPosition };
    const struct
    {
        const char* what;
        Paste paste;
        bool ossiaAtTarget;
        bool inOssiaStaff; // a position asked for in the ossia staff rather than the melody's
    } cases[] = {{"insert, ossia staff", kInsert, true, false},
                 {"merge, ossia staff", kMerge, true, false},
                 {"replace, ossia staff", kReplace, true, false},
                 {"position, ossia staff", kPosition, true, false},
                 {"position asked for in the ossia staff", kPosition, true, true},
                 {"insert, plain staves", kInsert, false, false},
                 {"merge, plain staves", kMerge, false, false},
                 {"replace, plain staves", kReplace, false, false},
                 {"position, plain staves", kPosition, false, false}};
    constexpr int kColumn = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OssiaScore source;
        CScoreClipboard clipboard;
        ASSERT_TRUE(source.copy(clipboard));
        ASSERT_EQ(clipboard.GetFragmentPart()->GetSystemManager().GetStaffCount(), 2);
        EngravedScore plain(2, 5);
        EngravedScore& target = c.ossiaAtTarget ? source : plain;
        const int melody = c.ossiaAtTarget ? OssiaScore::kMelody : 0;
        const int staves = target.grid().GetStaffCount();
        const std::string saved = bytesOf(*target.document.GetScore());
        const int steps = target.document.GetUndoList().GetUndoCount();
        clipboard.GetOptions().insertBars = c.paste == kInsert ? 1 : 0;
        clipboard.GetOptions().replaceBars = c.paste == kReplace ? 1 : 0;
        if (c.paste == kPosition)
            ASSERT_TRUE(clipboard.PasteAtPosition(
                *target.measure(c.inOssiaStaff ? OssiaScore::kOssia : melody, kColumn), 0,
                target.transaction(), false));
        else
            ASSERT_TRUE(clipboard.PasteAtBarline(*target.part, kColumn, target.transaction(), false));
        EXPECT_EQ(target.document.GetUndoList().GetUndoCount(), steps + 1);

        vl::test::TempDir folder;
        const std::string path = folder.file("pasted.zar");
        CString message;
        ASSERT_TRUE(vl::writeScoreFile(*target.document.GetScore(), path.c_str(), message))
            << message.c_str();
        CVelmora4Doc readDocument;
        const std::unique_ptr<CScore> read = vl::readScoreFile(path.c_str(), &readDocument, message);
        ASSERT_TRUE(read) << message.c_str();
        const CSystemManager& grid = read->GetPart(0)->GetSystemManager();
        ASSERT_EQ(grid.GetStaffCount(), staves);
        EXPECT_EQ(grid.GetSystemCount(), c.paste == kInsert ? 6 : 5);
        const CSystem* column = grid.GetSystem(kColumn);
        EXPECT_EQ(countTagged(column->GetMeasureAt(melody), "vert"), 1) << "the melody's note";
        EXPECT_TRUE(column->GetMeasureAt(melody)->IsShown());
        EXPECT_EQ(countTagged(column->GetMeasureAt(melody + 1), "vert"), 0) << "nothing in the staff below";
        EXPECT_TRUE(column->GetMeasureAt(melody + 1)->IsShown()) << "the staff below";
        for (int k = 0; k < staves; ++k) {
            const CStaff* staff = grid.GetStaff(k);
            const int expected = staff->GetOssiaKind() == 0 ? 0 : 2;
            EXPECT_EQ(countSpanners(staff, "oss-"), expected) << "ossias on staff " << k;
        }
        if (c.ossiaAtTarget) {
            const CMeasure* ossia = column->GetMeasureAt(OssiaScore::kOssia);
            EXPECT_TRUE(ossia->IsShown()) << "the pasted ossia's bar";
            EXPECT_EQ(countTagged(ossia, "vert"), 1) << "the ossia's note";
            EXPECT_EQ(countTagged(ossia, "oss["), 1);
            EXPECT_EQ(countTagged(ossia, "oss]"), 1);
            // The ossia staff's other bars keep their visibility: bar 2 shown, the rest hidden.
            for (int y = 0; y < grid.GetSystemCount(); ++y) {
                const bool shown = grid.GetSystem(y)->GetMeasureAt(OssiaScore::kOssia)->IsShown();
                EXPECT_EQ(shown, y == OssiaScore::kCopied || y == kColumn) << "ossia staff bar " << y + 1;
            }
        }
        ASSERT_TRUE(target.document.GetUndoList().Undo());
        EXPECT_EQ(bytesOf(*target.document.GetScore()), saved);
    }
}

// The pasted ossia is drawn: its row stands over bar 4 as over bar 2, with its note.
TEST(ScoreClipboard, APastedOssiaIsDrawnOverItsBar)
{
    OssiaScore s;
    CScoreClipboard clipboard;
    ASSERT_TRUE(s.copy(clipboard));
    ASSERT_TRUE(clipboard.PasteAtBarline(*s.part, 3, s.transaction(), false));
    s.part = s.document.GetScore()->GetPart(0);
    s.layOut();
    CLayoutPage* page = s.part->GetPage(0);
    ASSERT_NE(page, nullptr);
    CLineStaff* ossia = page->GetLine(0)->GetRow(OssiaScore::kOssia);
    ASSERT_TRUE(ossia->IsOssia());
    QImage image = s.drawPage(0, 100);
    ASSERT_EQ(ossia->GetOssiaRanges().size(), 2u);
    const CLineStaff::OssiaRange pasted = ossia->GetOssiaRanges().back();
    // The five lines at the middle of the pasted ossia, read through a context of the page's own.
    int inked = 0;
    s.drawPage(0, 100, [&](CScoreDrawContext& context, CLayoutPage&) {
        context.SelectStaff(ossia);
        context.UpdateStaffGeometry();
        context.SetCurrentX(context.CurrentStaff()->x);
        const int x = context.ToDeviceX((pasted.start + pasted.end) / 2);
        for (int step = 0; step <= 8; step += 2) {
            const int y = context.StepToY(0x80000 | (CLineStaff::kFiveLineBottom + step));
            for (int dy = -1; dy <= 1; ++dy)
                inked += image.valid(x, y + dy) && qGray(image.pixel(x, y + dy)) < 128;
        }
    });
    EXPECT_GE(inked, 5) << "the ossia's staff lines over bar 4";
    image.save(QString::fromStdString(vl::test::picturePath("pasted-ossia.png")));
}

// The ossia's bar copied alone goes back to the ossia staff, and shows there; pasted into plain staves it
// has no place and none of them takes the ossia.
TEST(ScoreClipboard, AnOssiaCopiedAloneGoesOnlyToAnOssiaStaff)
{
    OssiaScore s;
    s.measure(OssiaScore::kOssia, OssiaScore::kCopied)->Select();
    CScoreClipboard clipboard;
    ASSERT_TRUE(clipboard.CopyPart(*s.part, true, true));
    s.measure(OssiaScore::kOssia, OssiaScore::kCopied)->Deselect();
    clipboard.SetAskBeforePaste(false);
    ASSERT_EQ(clipboard.GetFragmentPart()->GetSystemManager().GetStaffCount(), 1);

    ASSERT_TRUE(clipboard.PasteAtBarline(*s.part, 3, s.transaction(), false));
    s.part = s.document.GetScore()->GetPart(0);
    const CMeasure* pasted = s.measure(OssiaScore::kOssia, 3);
    EXPECT_TRUE(pasted->IsShown());
    EXPECT_EQ(countTagged(pasted, "vert"), 1);
    EXPECT_EQ(countSpanners(s.grid().GetStaff(OssiaScore::kOssia), "oss-"), 2);
    EXPECT_EQ(countTagged(s.measure(OssiaScore::kMelody, 3), "vert"), 0);

    for (const bool atBarline : {true, false}) {
        SCOPED_TRACE(atBarline ? "at a barline" : "at a position");
        EngravedScore plain(2, 5);
        if (atBarline)
            ASSERT_TRUE(clipboard.PasteAtBarline(*plain.part, 3, plain.transaction(), false));
        else
            ASSERT_TRUE(clipboard.PasteAtPosition(*plain.measure(0, 3), 0, plain.transaction(), false));
        plain.part = plain.document.GetScore()->GetPart(0);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(countSpanners(plain.grid().GetStaff(k), "oss-"), 0) << k;
            EXPECT_EQ(countTagged(plain.measure(k, 3), "vert"), 0) << k;
        }
    }
}

// The melody's bar copied alone and pasted at a position asked for in an ossia goes into the ossia.
TEST(ScoreClipboard, AMelodyPastedInAnOssiaGoesIntoTheOssia)
{
    OssiaScore s;
    s.measure(OssiaScore::kMelody, OssiaScore::kCopied)->Select();
    CScoreClipboard clipboard;
    ASSERT_TRUE(clipboard.CopyPart(*s.part, true, true));
    s.measure(OssiaScore::kMelody, OssiaScore::kCopied)->Deselect();
    ASSERT_TRUE(clipboard.PasteAtPosition(*s.measure(OssiaScore::kOssia, OssiaScore::kCopied), 16384,
                                          s.transaction(), false));
    s.part = s.document.GetScore()->GetPart(0);
    EXPECT_EQ(countTagged(s.measure(OssiaScore::kOssia, OssiaScore::kCopied), "vert"), 2);
    EXPECT_EQ(countTagged(s.measure(OssiaScore::kMelody, OssiaScore::kCopied), "vert"), 1);
}

// Replacing a bar that holds a slur over two of its notes, at a position and at its barline: the slur goes
// whole with both anchors (the position paste freed the second anchor while it still went over the bar's
// elements; the barline paste left the slur's data without anchors), the copy of another bar does not
// carry the slur's data without its anchors, and one undo gives the bar back.
TEST(ScoreClipboard, ReplacingABarThatHoldsASlurTakesTheSlurWhole)
{
    for (const bool atBarline : {false, true}) {
        SCOPED_TRACE(atBarline ? "at the barline" : "at a position");
        EngravedScore s(1, 4);
        s.begin();
        ASSERT_NE(s.note(0, 0, 72, 0.0, vl::test::kHalfMask), nullptr);
        ASSERT_NE(s.note(0, 2, 72, 0.0, vl::test::kQuarterMask), nullptr);
        ASSERT_NE(s.note(0, 2, 74, 0.5, vl::test::kQuarterMask), nullptr);
        ASSERT_NE(s.slur(0, 2, 0, 2, 16384, false), nullptr);
        s.end();
        s.measure(0, 0)->Select();
        CScoreClipboard clipboard;
        ASSERT_TRUE(clipboard.CopyPart(*s.part, true, true));
        s.measure(0, 0)->Deselect();
        EXPECT_TRUE(clipboard.GetFragmentPart()->GetSystemManager().GetStaff(0)->GetSpanners().empty())
            << "the slur of a bar not copied";
        clipboard.SetAskBeforePaste(false);
        const std::string saved = bytesOf(*s.document.GetScore());
        if (atBarline)
            ASSERT_TRUE(clipboard.PasteAtBarline(*s.part, 2, s.transaction(), true));
        else
            ASSERT_TRUE(clipboard.PasteAtPosition(*s.measure(0, 2), 0, s.transaction(), true));
        s.part = s.document.GetScore()->GetPart(0);
        EXPECT_EQ(countSpanners(s.grid().GetStaff(0), "slu-"), 0);
        EXPECT_EQ(countTagged(s.measure(0, 2), "slu["), 0);
        // At a position only the stretch the pasted half note covers is replaced: the second quarter stays.
        EXPECT_EQ(countTagged(s.measure(0, 2), "vert"), atBarline ? 1 : 2);
        ASSERT_TRUE(s.document.GetUndoList().Undo());
        EXPECT_EQ(bytesOf(*s.document.GetScore()), saved);
    }
}
