/*
 * Tests rests in three settings: standing alone, read from records written by hand, and placed in
 * the voice slots of a column through undoable edits. In the last setting a rest takes a slot of a
 * CVerticalEventChunk, edits run through the fixture's transaction, and saved bytes before and
 * after show whether undo and redo are complete. Loading happens in stages that must keep their
 * order: read the records, build the id map, resolve the links, then call AfterLoad.
 */
#include "elements/OpDurationChunk.h"
#include "elements/OpStemDel.h"
#include "elements/OpStemIns.h"
#include "elements/RestChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/ChunkFactory.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "tests/elements/VoiceFixture.h"

#include <gtest/gtest.h>

namespace {

using vl::makeTag;
using vl::test::VoiceFixture;

// An extent is the base pitch plus an offset that depends on the duration code, shifted left by 8.
// For the quarter rest at 0x88004 the offsets are +3 and -2, which gives 0x88007 and 0x88002.
TEST(CRestChunk, SitsOnTheMiddleLineWithExtentsByDuration)
{
    CRestChunk quarter(1, 4, 0);
    EXPECT_EQ(quarter.GetBasePitch(), 0x88004u);
    EXPECT_EQ(quarter.GetTopExtent(), 0x88007 << 8);
    EXPECT_EQ(quarter.GetBottomExtent(), 0x88002 << 8);
    EXPECT_TRUE(quarter.IsOnOwnStaff());
    EXPECT_FALSE(quarter.IsOnStaffAbove());
    EXPECT_FALSE(quarter.CarriesPitches());
    EXPECT_FALSE(quarter.JoinBeam(nullptr));
    const struct
    {
        int code;
        int top;
        int bottom;
        int width;
    } shapes[] = {{1, 2, -2, 6}, {2, 2, 0, 8}, {3, 2, 0, 8}, {5, 2, -2, 4}, {6, 2, -3, 4}, {9, 4, -5, 6}};
    // The base is moved to the staff above to show that the extents go with it. For code 9 the top
    // is 0x210006 + 4 = 0x21000A and the bottom 0x210006 - 5 = 0x210001, both then shifted by 8.
    for (const auto& s : shapes) {
        CRestChunk rest(1, s.code, 0);
        rest.SetBasePitch(0x210006); // staff above, a line higher
        EXPECT_EQ(rest.GetTopExtent(), (0x210006 + s.top) << 8) << s.code;
        EXPECT_EQ(rest.GetBottomExtent(), (0x210006 + s.bottom) << 8) << s.code;
        EXPECT_EQ(rest.GetHeadWidth(), s.width) << s.code;
        EXPECT_TRUE(rest.IsOnStaffAbove());
    }
}

// A palette tool passes only when it would change something: the rest's own duration is refused
// and another one passes, and a removing tool needs a dot or fermata to remove.
TEST(CRestChunk, PaletteToolsApplyByDurationDotsAndFermata)
{
    constexpr DWORD modifies = 1u << 4;
    constexpr DWORD removes = 1u << 6;
    CRestChunk quarter(1, 4, 0);
    EXPECT_FALSE(quarter.PassesFilter(nullptr, modifies, 16425, 0)) << "Rest 1/4 on a quarter rest";
    EXPECT_TRUE(quarter.PassesFilter(nullptr, modifies, 16426, 0)) << "Rest 1/8";
    EXPECT_TRUE(quarter.PassesFilter(nullptr, modifies, 16432, 0));
    EXPECT_FALSE(quarter.PassesFilter(nullptr, removes, 16432, 0)) << "no dots to remove";
    EXPECT_FALSE(quarter.PassesFilter(nullptr, removes, 16439, 0)) << "no fermata to remove";
    EXPECT_TRUE(quarter.PassesFilter(nullptr, 0, 0, 1));
    EXPECT_EQ(quarter.GetPaletteId(nullptr), 16425u);
    EXPECT_EQ(quarter.GetDotsPaletteId(), 0u);
    quarter.SetDots(6);
    EXPECT_FALSE(quarter.PassesFilter(nullptr, modifies, 16433, 0));
    EXPECT_EQ(quarter.GetDotsPaletteId(), 16432u);
    quarter.SetDots(2);
    EXPECT_EQ(quarter.GetDotsPaletteId(), 16433u);

    // The sign of the fermata gives its side, -1 being below. Only the area on that side answers
    // with the fermata's palette id; the area above answers 0.
    quarter.SetFermata(-1);
    CLayoutArea area{};
    area.m_flags = CRestChunk::kFermataBelowArea;
    EXPECT_EQ(quarter.GetPaletteId(&area), 16439u);
    area.m_flags = CRestChunk::kFermataAboveArea;
    EXPECT_EQ(quarter.GetPaletteId(&area), 0u);
}

// Writes one rest record with the given duration code, dots and voice slot byte.
void writeRest(CScoreWriteStream& out, std::uint16_t code, std::uint8_t dots, std::uint8_t slot,
               std::uint32_t id = 7, std::uint32_t event = 0)
{
    // The order and width of these writes are the stored form of a rest. The reading test depends
    // on the constants: 1 comes back as the fermata, 80 as its percentage, -1 as the permanent
    // voice and 0x88005 as the base pitch.
    out.BeginRecord(makeTag("rest"), id);
    out.Write(event);
    out.Write(slot);
    out.Write(std::uint8_t(0xFF));
    out.Write(code);
    out.Write(dots);
    out.Write(std::uint8_t(2));
    out.Write(std::uint8_t(1));
    out.Write(std::uint8_t(80));
    out.Write(std::uint8_t(0));
    out.Write(std::int16_t(-1));
    out.Write(std::uint32_t(0x88005));
    out.EndRecord();
}

CScoreWriteStream restRecord(std::uint16_t code, std::uint8_t dots, std::uint8_t slot)
{
    CScoreWriteStream out;
    writeRest(out, code, dots, slot);
    return out;
}

// The cases sit on both sides of the limits: codes 0 and 10 and seven dots are refused, while six
// dots are still accepted. One bad record makes the whole reading return false.
TEST(CRestChunk, DamagedDurationsAreRefusedWhenRead)
{
    const struct
    {
        const char* what;
        std::uint16_t code;
        std::uint8_t dots;
        bool accepted;
    } cases[] = {{"eighth", 5, 1, true},        {"code 0", 0, 0, false},   {"code 10", 10, 0, false},
                 {"code 0xFFFF", 0xFFFF, 0, false}, {"seven dots", 4, 7, false}, {"six dots", 4, 6, true}};
    for (const auto& c : cases) {
        CScoreWriteStream out = restRecord(c.code, c.dots, 1);
        CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
        CScoreObjectList list;
        EXPECT_EQ(list.ReadRecords(in, CChunkFactory::Standard()), c.accepted) << c.what;
        if (c.accepted) {
            ASSERT_EQ(list.GetCount(), 1);
            auto* rest = dynamic_cast<CRestChunk*>(list.GetAt(0));
            ASSERT_NE(rest, nullptr);
            EXPECT_EQ(rest->GetDurationCode(), c.code);
            EXPECT_EQ(rest->GetVoiceSlot(), 1);
            EXPECT_EQ(rest->GetPermanentVoice(), -1);
            EXPECT_EQ(rest->GetFermata(), 1);
            EXPECT_EQ(rest->GetFermataPercent(), 80);
            EXPECT_EQ(rest->GetBasePitch(), 0x88005u);
            EXPECT_GT(rest->GetLength(true), 0);
        }
        // Also runs after a refused record, so that nothing a failed reading may have left in the
        // list stays behind.
        list.DeleteAll();
    }

    // A voice slot of 255 reads as none; a body cut short is damage.
    CScoreWriteStream out = restRecord(4, 0, 255);
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in, CChunkFactory::Standard()));
    EXPECT_EQ(static_cast<CRestChunk*>(list.GetAt(0))->GetVoiceSlot(), -1);
    list.DeleteAll();

    std::vector<BYTE> bytes(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    bytes.resize(bytes.size() - 6);
    CScoreReadStream cut(bytes, nullptr);
    EXPECT_FALSE(list.ReadRecords(cut, CChunkFactory::Standard()));
    list.DeleteAll();
}

TEST(CRestChunk, LoadedRestNotHeldByItsColumnIsLeftDetached)
{
    // The rest names column 100, but the column lists another id in its slots.
    CScoreWriteStream out;
    // The column with id 100 is written while its slot 0 holds rest 8. The record of rest 9 then
    // claims slot 1 of the same column, which the column does not confirm.
    CVerticalEventChunk event(100);
    CRestChunk other(8, 4, 0);
    other.SetVoiceSlot(0);
    ASSERT_TRUE(other.SetVerticalEvent(&event));
    event.WriteRecord(out, false);
    writeRest(out, 4, 0, 1, 9, 100);
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in, CChunkFactory::Standard()));
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    // AfterLoad runs only once all links are resolved, because a rest can be checked against its
    // column only when both sides are connected. The column's own slots decide, so rest 9 loses
    // its link.
    for (CScoreObject* object : list)
        object->AfterLoad();
    auto* loadedEvent = static_cast<CVerticalEventChunk*>(map.at(100));
    auto* loadedStray = static_cast<CRestChunk*>(map.at(9));
    EXPECT_EQ(loadedEvent->GetVoiceElement(0)->GetId(), 8u);
    EXPECT_EQ(loadedEvent->GetVoiceElement(1), nullptr);
    EXPECT_EQ(loadedStray->GetVerticalEvent(), nullptr);
    EXPECT_FALSE(loadedStray->HasOwner());
    list.DeleteAll();
}

TEST(CRestChunk, InsertAndDeleteThroughUndoRestoreTheSavedBytes)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 4096);
    VoiceFixture::AddRest(event, 110, 4, 0);
    // Despite its name, this state already contains the column and rest 110. It stands for the
    // score without the rest inserted below.
    const auto empty = fixture.Saved();
    CUndoTransaction& transaction = fixture.Transaction();

    transaction.Begin(44013);
    // A slot of -1 asks for a free one. Rest 110 holds slot 0, so the new rest gets slot 1; the 5
    // is its duration code.
    CRestChunk* rest = CRestChunk::CreateInVoice(&transaction, event, -1, 5);
    transaction.End();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetVoiceSlot(), 1);
    const std::uint32_t id = rest->GetId();

    // Give the rest every value that a deletion must bring back.
    transaction.Begin(0);
    rest->ChangeDots(&transaction, 2, false);
    rest->ChangeVoiceNumber(&transaction, 7);
    rest->ChangeFermata(&transaction, -1);
    rest->ChangeParam(&transaction, CDurationChunk::kParamFermataPercent, 90);
    rest->ChangeHidden(&transaction, true);
    rest->ChangeBasePitch(&transaction, 0x10002);
    rest->ChangePermanentVoice(&transaction, 1);
    transaction.End();
    CRecogRect found;
    found.m_page = 2;
    found.m_left = 11;
    found.m_right = 99;
    // Set directly and not through the transaction, so it adds no undo step. The history stays at
    // three steps: insertion, changes and deletion.
    rest->SetRecogRect(found);
    const auto full = fixture.Saved();

    // Called without Begin, yet the deletion becomes an undo step of its own, which the next Undo
    // takes back.
    ASSERT_TRUE(rest->Delete(&transaction, 0));
    EXPECT_EQ(event->FindChildById(id), nullptr);
    EXPECT_EQ(fixture.Saved(), empty);

    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(fixture.Saved(), full);
    ASSERT_TRUE(fixture.Undo().Redo());
    EXPECT_EQ(fixture.Saved(), empty);
    ASSERT_TRUE(fixture.Undo().Undo());
    ASSERT_TRUE(fixture.Undo().Undo());
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(fixture.Saved(), empty) << "the insertion undone";
    ASSERT_TRUE(fixture.Undo().Redo());
    // Redo makes the rest anew, so it is looked up by id and the old pointer is left alone. The id
    // has to stay the same for this to work.
    auto* again = dynamic_cast<CRestChunk*>(event->FindChildById(id));
    ASSERT_NE(again, nullptr) << "redo re-creates the rest under its id";
    EXPECT_EQ(again->GetDurationCode(), 5);
}

// With slots 0 and 1 occupied, a request for any slot (-1) ends in slot 2. The operation must
// remember that result, because undo has to free slot 2 and leave the other two rests in place.
TEST(CRestChunk, InsertKeepsTheSlotActuallyTaken)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 4096);
    VoiceFixture::AddRest(event, 110, 4, 0);
    VoiceFixture::AddRest(event, 111, 4, 1);
    auto* insert = new COpStemIns(event, -1, makeTag("rest"), 4, 120);
    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    ASSERT_TRUE(transaction.Execute(insert));
    transaction.End();
    EXPECT_EQ(event->FindChildById(120), event->GetVoiceElement(2));
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_TRUE(event->IsVoiceSlotFree(2));
    EXPECT_NE(event->GetVoiceElement(1), nullptr);

    int taken = -1;
    // Three refusals follow: a tag that is not a rest, an occupied slot and a duration code of 0.
    // None of them may leave an element with id 130 in the column.
    EXPECT_FALSE(COpStemIns::Apply(event, -1, makeTag("clef"), 4, 130, &taken));
    EXPECT_FALSE(COpStemIns::Apply(event, 0, makeTag("rest"), 4, 130, &taken)) << "occupied";
    EXPECT_FALSE(COpStemIns::Apply(event, -1, makeTag("rest"), 0, 130, &taken)) << "no such duration";
    EXPECT_EQ(event->FindChildById(130), nullptr);
}

TEST(CRestChunk, DeletingTheFermataAreaKeepsTheRest)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 4096);
    CRestChunk* rest = VoiceFixture::AddRest(event, 110, 4, 0);
    rest->SetFermata(1);
    // The second argument of Delete selects the part to remove: 0 takes the whole rest, while a
    // fermata area only sets the fermata to 0. A fermata of 1 belongs to the area above.
    ASSERT_TRUE(rest->Delete(&fixture.Transaction(), CRestChunk::kFermataAboveArea));
    EXPECT_EQ(event->GetVoiceElement(0), rest);
    EXPECT_EQ(rest->GetFermata(), 0);
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(rest->GetFermata(), 1);
}

TEST(CRestChunk, ADragOfTheBasePitchIsOneUndoStep)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 4096);
    CRestChunk* rest = VoiceFixture::AddRest(event, 110, 4, 0);
    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    for (int step = 0; step < 3; ++step)
        rest->ShiftBasePitch(&transaction, 1);
    // Three shifts up and one move down give 0x88004 + 3 - 1 = 0x88006. All four lie between one
    // Begin and End, so a single Undo returns to 0x88004 and leaves nothing more to undo.
    rest->MoveVertically(&transaction, -1, 0);
    transaction.End();
    EXPECT_EQ(rest->GetBasePitch(), 0x88006u);
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(rest->GetBasePitch(), 0x88004u);
    EXPECT_FALSE(fixture.Undo().CanUndo());
}

} // namespace
