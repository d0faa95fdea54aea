/*
 * Checks how clef, key and time signature records are read, refused, linked and freed. The first
 * test feeds single hand-made records to the loader. The second saves a grid with signature
 * changes, loads it into a fresh system manager, looks at what each measure inherits and saves
 * again to compare bytes. The third resolves links in a plain object list and deletes it without
 * building a grid, with a time signature shared by two systems.
 */
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using vl::makeTag;

namespace {

// One record of the tag with the body bytes, read back through the loader.
bool readsRecord(std::uint32_t tag, const std::vector<std::uint8_t>& body, CScoreObjectList& list)
{
    // The record's frame is always well formed and only the body varies, so a refusal comes from
    // the body's content or length. Each record gets the id 77, which does no harm because lists
    // filled here never have links resolved.
    CScoreWriteStream out;
    out.BeginRecord(tag, 77);
    for (std::uint8_t b : body)
        out.Write(b);
    out.EndRecord();
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    return list.ReadRecords(in);
}

TEST(SignatureRecords, SoundRecordsLoadAndDamagedOnesAreRefused)
{
    struct Case
    {
        const char* what;
        std::uint32_t tag;
        std::vector<std::uint8_t> body;
        bool loads;
    };
    // Numbers are stored high byte first. A time body is four bytes of beats, four of beat unit,
    // then a courtesy byte and a hidden byte: 0, 0, 4, 0 as the unit reads 4 * 256 = 1024. In a
    // clef body the ninth byte is the kind, so the eight-byte one ends before it.
    const Case cases[] = {
        {"6/8 time", makeTag("tmsg"), {0, 0, 0, 6, 0, 0, 0, 8, 1, 0}, true},
        {"cut time, hidden", makeTag("tmsg"), {0, 0, 0, 2, 0, 0, 0, 0, 0, 1}, true},
        {"no beats", makeTag("tmsg"), {0, 0, 0, 0, 0, 0, 0, 4, 1, 0}, false},
        {"a numerator of 2^31", makeTag("tmsg"), {0x80, 0, 0, 0, 0, 0, 0, 4, 1, 0}, false},
        {"a beat unit of 1024", makeTag("tmsg"), {0, 0, 0, 3, 0, 0, 4, 0, 1, 0}, false},
        {"time cut short", makeTag("tmsg"), {0, 0, 0, 3, 0, 0, 0, 4}, false},
        {"seven flats", makeTag("kysg"), {32, 7, 1, 0}, true},
        {"eight sharps", makeTag("kysg"), {128, 8, 0, 0}, false},
        {"key cut short", makeTag("kysg"), {128, 2}, false},
        {"alto clef", makeTag("clef"), {0, 0, 0, 9, 0, 0, 0x40, 0, 4, 1}, true},
        {"an unknown clef kind", makeTag("clef"), {0, 0, 0, 9, 0, 0, 0, 0, 99, 0}, true},
        {"clef cut short", makeTag("clef"), {0, 0, 0, 9, 0, 0, 0x40, 0}, false},
    };
    for (const Case& c : cases) {
        CScoreObjectList list;
        EXPECT_EQ(readsRecord(c.tag, c.body, list), c.loads) << c.what;
        // A refused record must also leave nothing behind in the list.
        EXPECT_EQ(list.GetCount(), c.loads ? 1 : 0) << c.what;
        list.DeleteAll();
    }

    CScoreObjectList list;
    ASSERT_TRUE(readsRecord(makeTag("tmsg"), cases[1].body, list));
    auto* cut = dynamic_cast<CTimeSignatureChunk*>(list.GetAt(0));
    ASSERT_NE(cut, nullptr);
    // Cut time counts in halves: a quarter lasts 43008 units, so the beat is 2 * 43008 = 86016.
    EXPECT_EQ(cut->GetBeatLength(), 86016);
    EXPECT_EQ(cut->GetCourtesy(), 0);
    EXPECT_TRUE(cut->IsHidden());
    // Reading appends to the list, so the clef lands at index 1 behind the time signature.
    ASSERT_TRUE(readsRecord(makeTag("clef"), cases[10].body, list));
    auto* unknown = dynamic_cast<CClefChunk*>(list.GetAt(1));
    ASSERT_NE(unknown, nullptr);
    // Kept as read, placed as a treble clef.
    EXPECT_EQ(unknown->GetKind(), 99);
    EXPECT_EQ(unknown->PositionToStep(32766), CClefChunk::kMiddleCStep);
    list.DeleteAll();
}

} // namespace

namespace {

TEST(SignatureRecords, ATwoStaffScoreWithClefKeyAndTimeChangesRoundTrips)
{
    vl::test::ScoreGrid score(2, 4);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    // The ids from 600 up are chosen by hand and stay clear of the grid's own, which count up from
    // 100.
    CClefChunk::CreateInMeasure(&t, score.at(0, 0), 0, 600);
    CClefChunk::CreateInMeasure(&t, score.at(1, 0), 0, 601)->ChangeKind(&t, CClefChunk::kBass);
    // Position 9000 lies inside the measure, so the tenor clef is its end clef and becomes the
    // start clef of the next measure.
    CClefChunk::CreateInMeasure(&t, score.at(1, 2), 9000, 602)->ChangeKind(&t, CClefChunk::kTenor);
    CKeySignatureChunk::CreateInMeasure(&t, 700, score.at(0, 0))->ChangeKey(&t, 4, CKeySignatureChunk::kSharps, 0);
    CKeySignatureChunk::CreateInMeasure(&t, 701, score.at(1, 0))->ChangeKey(&t, 4, CKeySignatureChunk::kSharps, 0);
    CKeySignatureChunk::CreateInMeasure(&t, 702, score.at(0, 3))->ChangeKey(&t, 1, CKeySignatureChunk::kFlats, 1);
    CTimeSignatureChunk::CreateInSystem(&t, score.system(0), 800)->Change(&t, 3, 4, 1);
    CTimeSignatureChunk::CreateInSystem(&t, score.system(2), 801)->Change(&t, 2, 0, 0);
    t.End();
    const std::vector<BYTE> bytes = score.save();

    CSystemManager loaded;
    // The same id as the part that the saved grid was built in.
    loaded.SetPartId(10);
    ASSERT_TRUE(vl::test::loadGridRecords(bytes, loaded));
    ASSERT_EQ(loaded.GetStaffCount(), 2);
    ASSERT_EQ(loaded.GetSystemCount(), 4);
    auto at = [&](int staff, int system) { return loaded.GetSystem(system)->GetMeasureAt(staff); };
    EXPECT_EQ(at(1, 1)->GetStartClef()->GetKind(), CClefChunk::kBass);
    EXPECT_EQ(at(1, 2)->GetEndClef()->GetKind(), CClefChunk::kTenor);
    EXPECT_EQ(at(1, 3)->GetStartClef()->GetId(), 602u);
    EXPECT_EQ(at(0, 3)->GetStartClef()->GetId(), 600u);
    EXPECT_EQ(at(0, 2)->GetKeySignature()->GetId(), 700u);
    EXPECT_EQ(at(0, 3)->GetKeySignature()->GetPrevious()->GetId(), 700u);
    // One flat after four sharps: all four sharps are cancelled, hence four naturals. The change
    // is on the upper staff only, so the lower one still has key 701.
    EXPECT_EQ(at(0, 3)->GetKeySignature()->GetNaturalsCount(), 4);
    EXPECT_EQ(at(1, 3)->GetKeySignature()->GetId(), 701u);
    // Three quarters make 3 * 43008 = 129024. Cut time set in the third system still holds in the
    // fourth, with 2 * 86016 = 172032.
    EXPECT_EQ(at(0, 1)->GetMeasureLength(), 129024u);
    EXPECT_EQ(at(1, 3)->GetMeasureLength(), 172032u);
    EXPECT_EQ(at(1, 3)->GetTimeSignature()->GetBeatLength(), 86016);

    // Staves first, then systems, the order in which the grid's save writes them; any other order
    // would make the bytes differ.
    CScoreWriteStream again;
    for (int s = 0; s < 2; ++s)
        ASSERT_TRUE(loaded.GetStaff(s)->WriteRecord(again, false));
    for (int y = 0; y < 4; ++y)
        ASSERT_TRUE(loaded.GetSystem(y)->WriteRecord(again));
    EXPECT_EQ(std::vector<BYTE>(again.GetBuffer(), again.GetBuffer() + again.GetLength()), bytes);
}

} // namespace

namespace {

TEST(SignatureRecords, AnAbandonedLoadFreesSignaturesWithTheirSystemsOnce)
{
    vl::test::ScoreGrid score(1, 3);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CTimeSignatureChunk::CreateInSystem(&t, score.system(0), 800)->Change(&t, 3, 4, 1);
    // This second signature ends the reach of 800, which therefore covers the first two systems,
    // and the list below must show exactly these two.
    CTimeSignatureChunk::CreateInSystem(&t, score.system(2), 801);
    CKeySignatureChunk::CreateInMeasure(&t, 700, score.at(0, 1));
    t.End();
    const std::vector<BYTE> bytes = score.save();

    // Linked but never taken into a grid: every system is a root and takes its signatures along.
    CScoreWriteStream holder;
    for (BYTE b : bytes)
        holder.Write(b);
    auto in = CScoreReadStream::FromWriteStream(holder, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in));
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    auto* shared = dynamic_cast<CTimeSignatureChunk*>(map[800]);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetSystems().size(), 2u);
    // Both systems refer to signature 800, yet it must be deleted once. No check follows, so a
    // double deletion would show only as a crash or in a memory checker.
    list.DeleteAll();
}

} // namespace
