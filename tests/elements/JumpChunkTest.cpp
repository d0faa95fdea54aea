/*
 * Exercises the jump symbols that a barline owns: their records, hit areas, undo and copying.
 * Saving goes through the barline, whose WriteRecord also writes the records of its symbols.
 * Loading follows a fixed order: read the records, build the id map, resolve the links, then call
 * AfterLoad on the objects. Edits run between Begin and End of the grid's transaction, and the
 * undo tests compare byte snapshots that include the barlines.
 */
#include "elements/JumpChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using vl::makeTag;
using vl::test::ScoreGrid;

namespace {

// The grid's records with every barline and its jump symbols after the systems.
std::vector<BYTE> saveWithBarlines(ScoreGrid& score)
{
    std::vector<BYTE> bytes = score.save();
    CScoreWriteStream out;
    for (int y = 0; y < score.grid().GetSystemCount(); ++y) {
        if (CBarlineChunk* barline = score.system(y)->GetEndBarline()) {
            // EXPECT is needed here: ASSERT returns without a value on failure, which does not
            // compile in a function that returns bytes.
            EXPECT_TRUE(barline->WriteRecord(out, false));
        }
    }
    bytes.insert(bytes.end(), out.GetBuffer(), out.GetBuffer() + out.GetLength());
    return bytes;
}

// Puts a new symbol on the barline as one undo step. The pattern on the stack only supplies the
// kind; the symbol returned is the copy that CopyToBarline made, so it outlives this call.
CJumpChunk* insertJump(ScoreGrid& score, CBarlineChunk* barline, std::int32_t kind)
{
    CJumpChunk pattern(1, kind);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CJumpChunk* jump = pattern.CopyToBarline(barline, &t);
    t.End();
    return jump;
}

TEST(JumpChunk, RecordsFollowTheirBarlineAndReadBack)
{
    ScoreGrid score(1, 2);
    CBarlineChunk* barline = score.barlineAfter(0);
    CJumpChunk* segno = insertJump(score, barline, CJumpChunk::kSegno);
    CJumpChunk* fine = insertJump(score, barline, CJumpChunk::kFine);
    ASSERT_NE(segno, nullptr);
    ASSERT_NE(fine, nullptr);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    segno->SetPosition(&t, 0x08801000, -300);
    // No getter checks this hidden flag after loading; the comparison of the symbols' bytes at the
    // end of the test covers it.
    fine->ChangeVisibility(&t, true);
    t.End();

    CScoreWriteStream out;
    ASSERT_TRUE(barline->WriteRecord(out, false));
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in));
    // One WriteRecord call on the barline gave three records: the barline itself at index 0 and
    // its two symbols.
    ASSERT_EQ(list.GetCount(), 3);
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    for (CScoreObject* object : list)
        object->AfterLoad();
    auto* loaded = dynamic_cast<CBarlineChunk*>(list.GetAt(0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetJumps().size(), 2u);
    auto* back = dynamic_cast<CJumpChunk*>(loaded->FindJumpByKind(CJumpChunk::kSegno));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetBarline(), loaded);
    EXPECT_EQ(back->GetOffset(), -300);
    EXPECT_EQ(back->GetPositionWord(), 0x08801000u);
    EXPECT_TRUE(loaded->HasJump(CJumpChunk::kFine));
    EXPECT_FALSE(loaded->HasJump(CJumpChunk::kCoda));
    BYTE kinds[CJumpChunk::kKindCount] = {};
    // Kinds present on the barline are marked with 1 and the others keep their value, so the array
    // starts zeroed and has one entry per kind.
    loaded->MarkJumpKinds(kinds, CJumpChunk::kKindCount);
    EXPECT_EQ(kinds[CJumpChunk::kSegno], 1);
    EXPECT_EQ(kinds[CJumpChunk::kFine], 1);
    EXPECT_EQ(kinds[CJumpChunk::kCoda], 0);
    CScoreWriteStream again;
    ASSERT_TRUE(loaded->WriteRecord(again, false));
    // The symbols' records follow the barline's (whose systems are not loaded here) unchanged.
    const int barlineLength = (out.GetBuffer()[4] << 8) | out.GetBuffer()[5];
    // Bytes 4 and 5 hold the length of the barline's record, high byte first: 1 and 2 would mean
    // 258. That is also the offset of the first symbol's record.
    ASSERT_EQ(again.GetLength(), out.GetLength());
    EXPECT_EQ(std::vector<BYTE>(again.GetBuffer() + barlineLength, again.GetBuffer() + again.GetLength()),
              std::vector<BYTE>(out.GetBuffer() + barlineLength, out.GetBuffer() + out.GetLength()));
    // Loose objects: the barline is unowned here and frees its symbols.
    list.DeleteAll();
}

TEST(JumpChunk, ASymbolThatNamesNoListingBarlineIsDropped)
{
    // A barline listing no symbols, and a symbol naming that barline and one naming nothing loaded.
    CScoreWriteStream out;
    CBarlineChunk barline(5, CBarlineChunk::kSingle);
    ASSERT_TRUE(barline.WriteRecord(out, false));
    // Barline 5 is loaded but lists no symbols; 99 is not loaded at all. The two symbols get the
    // ids 45 and 139, so neither collides with the barline's 5.
    for (std::uint32_t owner : {5u, 99u}) {
        out.BeginRecord(makeTag("repe"), 40 + owner);
        out.Write(std::uint8_t(6));
        out.Write(owner);
        out.Write(std::uint32_t(0));
        out.Write(std::uint32_t(0x08800E00));
        out.Write(std::uint8_t(0));
        out.EndRecord();
    }
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in));
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    for (CScoreObject* object : list)
        object->AfterLoad();
    for (CScoreObject* object : list)
        if (object->GetTag() == makeTag("repe")) {
            // Naming a barline is not enough for a link, since the barline's own list must name
            // the symbol too. A symbol without an owner reports success when written but adds no
            // bytes, so it is gone from the next save.
            EXPECT_FALSE(object->HasOwner());
            CScoreWriteStream none;
            EXPECT_TRUE(static_cast<CJumpChunk*>(object)->WriteRecord(none, false));
            EXPECT_EQ(none.GetLength(), 0);
        }
    list.DeleteAll();
}

TEST(JumpChunk, HitAreasBelongToTheLineTheKindReadsIn)
{
    // The barline stands at 1000 in each case, so left and right show how far a kind reaches:
    // kFine 200 to both sides, kToCoda 700 to the left and 300 to the right. A segno is placed
    // where a line starts and refused where one ends; kDaCapoAlFine is the other way round.
    struct Case
    {
        std::int32_t kind;
        bool startsLine, endsLine, placed;
        LONG left, right;
    } cases[] = {
        {CJumpChunk::kSegno, true, false, true, 900, 1100},
        {CJumpChunk::kSegno, false, true, false, 0, 0},
        {CJumpChunk::kCoda, false, true, false, 0, 0},
        {CJumpChunk::kDaCapoAlFine, true, false, false, 0, 0},
        {CJumpChunk::kDaCapoAlFine, false, true, true, 100, 1100},
        {CJumpChunk::kFine, false, false, true, 800, 1200},
        {CJumpChunk::kToCoda, false, false, true, 300, 1300},
        {CJumpChunk::kToCoda, true, false, false, 0, 0},
        {CJumpChunk::kRepeatLastMeasure, true, true, true, 900, 1100},
        {CJumpChunk::kDalSegno, false, true, true, 800, 1200},
    };
    for (const Case& c : cases) {
        RECT r{};
        EXPECT_EQ(CJumpChunk::HitRect(c.kind, 1000, 0, 0x08800E00, 100, c.startsLine, c.endsLine, r),
                  c.placed)
            << c.kind;
        if (!c.placed)
            continue;
        EXPECT_EQ(r.left, c.left) << c.kind;
        EXPECT_EQ(r.right, c.right) << c.kind;
        EXPECT_EQ(r.top, 0x08800E00 - 256) << c.kind;
        EXPECT_EQ(r.bottom, 0x08800E00 + 1024) << c.kind;
    }
    EXPECT_EQ(CJumpChunk::PaletteCommandOf(10), 16473u);
    EXPECT_EQ(CJumpChunk::PaletteCommandOf(40), 16467u);
    EXPECT_EQ(CJumpChunk::TextOf(10), nullptr);
    EXPECT_STREQ(CJumpChunk::TextOf(11), "D.C.");
}

TEST(JumpChunk, AHiddenDraggedSymbolDeletedComesBackAsItWas)
{
    ScoreGrid score(1, 2);
    CBarlineChunk* barline = score.barlineAfter(0);
    CJumpChunk* coda = insertJump(score, barline, CJumpChunk::kCoda);
    ASSERT_NE(coda, nullptr);
    // The symbol is looked up by id after the undo, because the old pointer must not be relied on
    // once the symbol has been deleted.
    const std::uint32_t id = coda->GetId();
    CUndoTransaction& t = score.transaction();
    // A drag in three moves is one step.
    const int before = score.undo().GetUndoCount();
    t.Begin(0);
    // The moves end at offset 300 and at 768 above the starting position word. Since they share
    // one Begin and End, the undo count rises by one only.
    for (int step = 1; step <= 3; ++step)
        coda->SetPosition(&t, 0x08800E00 + step * 256, step * 100);
    t.End();
    EXPECT_EQ(score.undo().GetUndoCount(), before + 1);
    t.Begin(0);
    coda->ChangeVisibility(&t, true);
    t.End();
    const std::vector<BYTE> kept = saveWithBarlines(score);

    t.Begin(0);
    ASSERT_TRUE(coda->Delete(&t, 0));
    t.End();
    EXPECT_EQ(barline->FindJumpById(id), nullptr);
    const std::vector<BYTE> deleted = saveWithBarlines(score);
    ASSERT_TRUE(score.undo().Undo());
    auto* back = dynamic_cast<CJumpChunk*>(barline->FindJumpById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(back->GetOffset(), 300);
    EXPECT_EQ(back->GetPositionWord(), 0x08800E00u + 768);
    EXPECT_EQ(saveWithBarlines(score), kept);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(saveWithBarlines(score), deleted);
    // The redo left the symbol deleted. These undos take back the deletion, the hiding and the
    // whole drag, in that order; the insertion stays, so the symbol is found at offset 0.
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(dynamic_cast<CJumpChunk*>(barline->FindJumpById(id))->GetOffset(), 0);
}

TEST(JumpChunk, CopiesGoToOtherBarlinesWithKindAndHiddenFlagOnly)
{
    ScoreGrid score(1, 3);
    CBarlineChunk* from = score.barlineAfter(0);
    CBarlineChunk* to = score.barlineAfter(1);
    CJumpChunk* toCoda = insertJump(score, from, CJumpChunk::kToCoda);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    toCoda->SetPosition(&t, 0x08801200, 500);
    toCoda->ChangeVisibility(&t, true);
    from->SetAltRepeatEnd(&t, true);
    // Besides the jumps, the barline's kind and its ending flag are carried over. The copied
    // symbol starts at the default place, so the 500 and 0x08801200 set above must not show up on
    // it.
    from->CopyPropertiesTo(to, &t);
    t.End();
    ASSERT_EQ(to->GetJumps().size(), 1u);
    auto* copy = dynamic_cast<CJumpChunk*>(to->GetJumps().front());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetId(), toCoda->GetId());
    EXPECT_EQ(copy->GetKind(), CJumpChunk::kToCoda);
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->GetOffset(), 0);
    EXPECT_EQ(copy->GetPositionWord(), CJumpChunk::kDefaultPositionWord);
    EXPECT_TRUE(to->IsEndingEnd());
    EXPECT_EQ(to->GetKind(), from->GetKind());

    t.Begin(0);
    // Deletion is a step of its own, so one undo brings the copy back without touching the copying
    // before it.
    to->DeleteJumps(&t);
    t.End();
    EXPECT_TRUE(to->GetJumps().empty());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(to->GetJumps().size(), 1u);
}

} // namespace
