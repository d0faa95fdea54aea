#include "elements/All8ChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GlissChunkData.h"
#include "elements/HitAreaPool.h"
#include "elements/TempoChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoList.h"
#include "score/ChunkFactory.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "tests/elements/SpannerFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

// Every value the row-wide changes can touch, spanner by spanner, staff by staff.
std::vector<std::vector<std::int32_t>> spannerValues(SpannerFixture& f)
{
    std::vector<std::vector<std::int32_t>> values;
    for (int s = 0; s < 2; ++s)
        for (CLongChunkData* data : f.staff(s)->GetSpanners()) {
            std::vector<std::int32_t> row{s, static_cast<std::int32_t>(data->GetTag()), data->GetVariant()};
            if (auto* dynamics = dynamic_cast<CDynamicsChunkData*>(data))
                row.insert(row.end(), {dynamics->GetBeginVelocity(), dynamics->GetEndVelocity()});
            if (auto* tempo = dynamic_cast<CTempoChunkData*>(data))
                row.insert(row.end(), {tempo->GetBeginValue(), tempo->GetEndValue()});
            if (auto* trill = dynamic_cast<CTrillChunkData*>(data))
                row.push_back(trill->GetStoredValue());
            values.push_back(row);
        }
    return values;
}

} // namespace

// Each score-wide change reaches the spanners of its kind (and direction) in every staff and no others, as
// one undo step under its name; undo gives back the saved bytes, redo the changed ones. Note the names:
// the dynamics change is the hairpins' (`dyn-`), the hairpin change the crescendo lines' (`cre-`).
TEST(SpannerRowEdits, ScoreWideChangesReachTheirKindInEveryStaffAsOneStep)
{
    SpannerFixture f(2, 2);
    for (int s = 0; s < 2; ++s) {
        CMeasure* a = f.at(s, 0);
        CMeasure* b = f.at(s, 1);
        for (std::int32_t direction : {1, 2}) {
            ASSERT_NE(CHairpinChunkData::CreateInStaff(nullptr, a, 0, b, 100, direction), nullptr);
            ASSERT_NE(CCrescendoChunkData::CreateInStaff(nullptr, a, 0, b, 100, direction), nullptr);
        }
        ASSERT_NE(CTrillChunkData::CreateInStaff(nullptr, a, 0, a, 900), nullptr);
        for (std::int32_t kind : {3, 4, 9})
            ASSERT_NE(CAccelerandoChunkData::CreateInStaff(nullptr, a, 0, b, 100, kind), nullptr);
    }
    CScore& score = *f.document.GetScore();
    struct Case
    {
        const char* what;
        std::function<void()> change;
        CString name;
        // Whether a spanner row (tag, variant) is expected to change, and the values it then holds.
        std::uint32_t tag;
        std::int32_t variant;
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        {"hairpins",
         [&] { score.ChangeDynamicsVelocities(f.transaction(), 1, 20, 90); },
         "Dynamics properties",
         makeTag("dyn-"),
         1,
         {20, 90}},
        {"crescendo lines",
         [&] { score.ChangeHairpinVelocities(f.transaction(), 2, 110, 30); },
         "Dynamics properties",
         makeTag("cre-"),
         2,
         {110, 30}},
        {"trills",
         [&] { score.ChangeTrillValue(f.transaction(), 0x47); },
         "Trill properties",
         makeTag("tri-"),
         0,
         {0x47}},
        {"tempo changes",
         [&] { score.ChangeAccelerandoTempi(f.transaction(), 4, 100, 35); },
         "Accelerando/descelerando properties",
         makeTag("acc-"),
         4,
         {100, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> before = f.save();
        const auto valuesBefore = spannerValues(f);
        const int steps = f.undo().GetUndoCount();
        c.change();
        EXPECT_EQ(f.undo().GetUndoCount(), steps + 1);
        EXPECT_EQ(f.undo().GetStepNames(CUndoList::kUndoCommand).front(), c.name);
        const auto valuesAfter = spannerValues(f);
        ASSERT_EQ(valuesAfter.size(), valuesBefore.size());
        int changed = 0;
        for (size_t i = 0; i < valuesAfter.size(); ++i) {
            const auto& row = valuesBefore[i];
            if (static_cast<std::uint32_t>(row[1]) == c.tag && row[2] == c.variant) {
                ++changed;
                EXPECT_EQ(std::vector<std::int32_t>(valuesAfter[i].begin() + 3, valuesAfter[i].end()),
                          c.values);
            } else
                EXPECT_EQ(valuesAfter[i], row);
        }
        EXPECT_EQ(changed, 2) << "one per staff";
        const std::vector<BYTE> after = f.save();
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), after);
    }

    // A direction other than crescendo or decrescendo, or a kind no tempo change has, changes nothing and
    // leaves no step behind.
    const std::vector<BYTE> before = f.save();
    const int steps = f.undo().GetUndoCount();
    score.ChangeDynamicsVelocities(f.transaction(), 3, 1, 2);
    score.ChangeHairpinVelocities(f.transaction(), 0, 1, 2);
    score.ChangeAccelerandoTempi(f.transaction(), 5, 1, 2);
    EXPECT_EQ(f.undo().GetUndoCount(), steps);
    EXPECT_EQ(f.save(), before);

    // Inside an open step the changes join it; values beyond what the file stores are kept within range.
    f.transaction().Begin(44000);
    f.staff(0)->ChangeDynamicsVelocities(&f.transaction(), 2, -5, 300);
    f.staff(1)->ChangeTrillValue(&f.transaction(), 70000);
    f.transaction().End();
    EXPECT_EQ(f.undo().GetUndoCount(), steps + 1);
    auto* hairpin = vl::test::findSpanner<CHairpinChunkData>(f.staff(0), "dyn-", 1);
    ASSERT_NE(hairpin, nullptr);
    EXPECT_EQ(hairpin->GetVariant(), 2);
    EXPECT_EQ(hairpin->GetBeginVelocity(), 0);
    EXPECT_EQ(hairpin->GetEndVelocity(), 255);
    EXPECT_EQ(vl::test::findSpanner<CTrillChunkData>(f.staff(1), "tri-")->GetStoredValue(), 0xFFFF);
}

// The staff's pass over its trills and tuplets: a trill near a column snaps to it, a tuplet takes the
// elements now between its anchors.
TEST(SpannerRowEdits, RefreshSnapsTrillsAndRecollectsTuplets)
{
    SpannerFixture f;
    CMeasure* m = f.at(0, 0);
    f.AddStem(m, 4096);
    CStemChunk* second = f.AddStem(m, 16384);
    const int unit = m->GetSpacingUnitPos();
    CTrillChunkData* trill = CTrillChunkData::CreateInStaff(nullptr, m, 16384 - unit / 2, m, 30000);
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, m, 100, m, 10000);
    ASSERT_NE(trill, nullptr);
    ASSERT_NE(tuplet, nullptr);
    f.Arrange();
    ASSERT_EQ(tuplet->GetElements().size(), 1u);
    // The end anchor moved by hand past the second stem: the tuplet does not know it yet.
    tuplet->GetEndAnchor()->SetPosition(20000);
    f.Staff()->RefreshTrillsAndTuplets();
    EXPECT_EQ(trill->GetBeginAnchor()->GetPosition(), 16383u);
    EXPECT_EQ(trill->GetEndAnchor()->GetPosition(), 16385u);
    ASSERT_EQ(tuplet->GetElements().size(), 2u);
    EXPECT_EQ(tuplet->GetElements().back(), second);
}

namespace {

// Stems at 4096 and 16384 of the first measure and at 8192 of the second. A tuplet over the first
// measure's two stems (from 1000), a slur over all three (from 1100), a trill and a hairpin over the first
// stem alone (from 1200 and 1300), and a tuplet from 2000 to 100 of the second measure (its last element
// is the first measure's second stem).
struct AnchorScene
{
    AnchorScene()
    {
        m0 = f.at(0, 0);
        m1 = f.at(0, 1);
        first = f.AddStem(m0, 4096);
        second = f.AddStem(m0, 16384);
        f.AddStem(m1, 8192);
        tuplet = CTupletChunkData::CreateSpan(nullptr, m0, 1000, m0, 20000);
        slur = f.AddSlur(m0, 1100, m1, 10000);
        trill = CTrillChunkData::CreateInStaff(nullptr, m0, 1200, m0, 5000);
        hairpin = CHairpinChunkData::CreateInStaff(nullptr, m0, 1300, m0, 5000, 1);
        across = CTupletChunkData::CreateSpan(nullptr, m0, 2000, m1, 100);
        f.Arrange();
    }

    SpannerFixture f;
    CMeasure* m0;
    CMeasure* m1;
    CStemChunk* first;
    CStemChunk* second;
    CTupletChunkData* tuplet;
    CSlurChunkData* slur;
    CTrillChunkData* trill;
    CHairpinChunkData* hairpin;
    CTupletChunkData* across;
};

std::uint32_t at(const CLongChunkEnd* anchor)
{
    return anchor->GetPosition();
}

} // namespace

// Begin anchors: the tuplet's and the stem's spanners that begin at the column move; keep leaves alone an
// anchor at or after the position; a slur, hairpin or ottava of fewer than two stems keeps its anchor as
// keep would, a trill only with keep. One undo step takes the moves back.
TEST(SpannerRowEdits, BeginAnchorsFollowTheFirstStem)
{
    struct Case
    {
        std::uint32_t position;
        bool keep;
        // tuplet, slur, trill, hairpin
        std::uint32_t expected[4];
    };
    const Case cases[] = {
        {500, false, {500, 500, 500, 1300}},     {500, true, {1000, 1100, 1200, 1300}},
        {1150, true, {1150, 1150, 1200, 1300}},  {3000, true, {3000, 3000, 3000, 3000}},
        {3000, false, {3000, 3000, 3000, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << (c.keep ? " keep" : ""));
        AnchorScene s;
        ASSERT_EQ(s.hairpin->GetStems().size(), 1u);
        ASSERT_EQ(s.trill->GetStems().size(), 1u);
        const std::vector<BYTE> before = s.f.save();
        s.f.transaction().Begin(44090);
        s.first->MoveTupletBeginAnchors(&s.f.transaction(), c.position, false, c.keep);
        s.f.transaction().End();
        EXPECT_EQ(at(s.tuplet->GetBeginAnchor()), c.expected[0]);
        EXPECT_EQ(at(s.slur->GetBeginAnchor()), c.expected[1]);
        EXPECT_EQ(at(s.trill->GetBeginAnchor()), c.expected[2]);
        EXPECT_EQ(at(s.hairpin->GetBeginAnchor()), c.expected[3]);
        // The tuplet that also begins at the first stem moves alike; no end anchor moves.
        EXPECT_EQ(at(s.across->GetBeginAnchor()), c.keep && c.position <= 2000 ? 2000u : c.position);
        EXPECT_EQ(at(s.tuplet->GetEndAnchor()), 20000u);
        EXPECT_EQ(at(s.slur->GetEndAnchor()), 10000u);
        if (s.f.undo().GetUndoCount() > 0) {
            ASSERT_TRUE(s.f.undo().Undo());
            EXPECT_EQ(s.f.save(), before);
        }
    }
}

// End anchors: only spanners whose last element lies in the column; an anchor in another measure moves
// only with allMeasures (never one in another staff); a tuplet of one element keeps its end as keep would.
TEST(SpannerRowEdits, EndAnchorsFollowTheLastStem)
{
    {
        AnchorScene s;
        s.second->MoveTupletEndAnchors(nullptr, 18000, false, false);
        EXPECT_EQ(at(s.tuplet->GetEndAnchor()), 18000u);
        // The across tuplet's end lies in the next measure; the slur does not end here.
        EXPECT_EQ(s.across->GetEndAnchor()->GetMeasure(), s.m1);
        EXPECT_EQ(at(s.slur->GetEndAnchor()), 10000u);
        s.second->MoveTupletEndAnchors(nullptr, 25000, false, true);
        EXPECT_EQ(at(s.tuplet->GetEndAnchor()), 18000u) << "at or before the position: kept";
        s.second->MoveTupletEndAnchors(nullptr, 17000, false, true);
        EXPECT_EQ(at(s.tuplet->GetEndAnchor()), 17000u);
    }
    {
        AnchorScene s;
        s.f.transaction().Begin(44090);
        s.second->MoveTupletEndAnchors(&s.f.transaction(), 30000, true, false);
        s.f.transaction().End();
        EXPECT_EQ(s.across->GetEndAnchor()->GetMeasure(), s.m0);
        EXPECT_EQ(at(s.across->GetEndAnchor()), 30000u);
        ASSERT_TRUE(s.f.undo().Undo());
        EXPECT_EQ(s.across->GetEndAnchor()->GetMeasure(), s.m1);
        EXPECT_EQ(at(s.across->GetEndAnchor()), 100u);
    }
    {
        // The trill and the hairpin over the first stem alone: the trill's end follows, the hairpin's stays;
        // the one-element tuplet keeps its end at or before the position even without keep.
        AnchorScene s;
        CTupletChunkData* single = CTupletChunkData::CreateSpan(nullptr, s.m0, 3000, s.m0, 6000);
        s.f.Arrange();
        ASSERT_EQ(single->GetElements().size(), 1u);
        s.first->MoveTupletEndAnchors(nullptr, 7000, false, false);
        EXPECT_EQ(at(s.trill->GetEndAnchor()), 7000u);
        EXPECT_EQ(at(s.hairpin->GetEndAnchor()), 5000u);
        EXPECT_EQ(at(single->GetEndAnchor()), 6000u);
        s.first->MoveTupletEndAnchors(nullptr, 4500, false, false);
        EXPECT_EQ(at(single->GetEndAnchor()), 4500u);
        EXPECT_EQ(at(s.hairpin->GetEndAnchor()), 4500u);
    }
    {
        // An anchor in another staff's measure stays whatever allMeasures says.
        SpannerFixture f(2, 1);
        CStemChunk* stem = f.AddStem(f.at(0, 0), 4096);
        CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, f.at(0, 0), 1000, f.at(0, 0), 8000);
        f.Arrange();
        ASSERT_EQ(tuplet->GetElements().size(), 1u);
        CLongChunkEnd* anchor = tuplet->GetEndAnchor();
        ASSERT_TRUE(anchor->DetachFromMeasure(f.at(0, 0), false, nullptr));
        anchor->SetPosition(500);
        ASSERT_TRUE(anchor->AttachToMeasure(f.at(1, 0)));
        stem->MoveTupletEndAnchors(nullptr, 9000, true, false);
        EXPECT_EQ(anchor->GetMeasure(), f.at(1, 0));
        EXPECT_EQ(at(anchor), 500u);
    }
}

// Bad input: every line record cut short by one byte (its length saying so) fails the load; a glissando
// whose ids name stems instead of heads links nothing and stays incomplete.
TEST(SpannerRowEdits, ShortRecordsFailAndForeignIdsAreNotLinked)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 16384);
    std::vector<CLongChunkData*> lines = {
        CHairpinChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 100, 1),
        CCrescendoChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 100, 2),
        CAccelerandoChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 100, 3),
        CAll8ChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 100, 5),
        CTrillChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 100),
        SpannerFixture::Head(a)->CreateGlissando(nullptr),
    };
    for (CLongChunkData* data : lines) {
        ASSERT_NE(data, nullptr);
        SCOPED_TRACE(vl::tagText(data->GetTag()));
        CScoreWriteStream out;
        ASSERT_TRUE(data->WriteRecord(out));
        std::vector<BYTE> bytes(out.GetBuffer(), out.GetBuffer() + out.GetLength());
        const size_t length = bytes.size() - 1;
        bytes[4] = static_cast<BYTE>(length >> 8);
        bytes[5] = static_cast<BYTE>(length & 0xFF);
        bytes.pop_back();
        CScoreReadStream cut = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, bytes);
        CScoreObjectList list;
        EXPECT_FALSE(list.ReadRecords(cut, CChunkFactory::Standard()));
        list.DeleteAll();
    }

    auto* glissando = dynamic_cast<CGlissChunkData*>(lines.back());
    ASSERT_NE(glissando, nullptr);
    CScoreWriteStream out;
    ASSERT_TRUE(glissando->WriteRecord(out));
    std::vector<BYTE> bytes(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    // The two head ids close the record: name the stems instead.
    for (auto [offset, id] :
         {std::pair{bytes.size() - 8, a->GetId()}, std::pair{bytes.size() - 4, b->GetId()}})
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<BYTE>(id >> (24 - 8 * i));
    CScoreReadStream in = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, bytes);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in, CChunkFactory::Standard()));
    auto* read = dynamic_cast<CGlissChunkData*>(list.GetAt(0));
    ASSERT_NE(read, nullptr);
    read->ResolveLinks(a);
    read->ResolveLinks(b);
    EXPECT_EQ(read->GetNote(0), nullptr);
    EXPECT_EQ(read->GetNote(1), nullptr);
    EXPECT_FALSE(read->IsComplete());
    list.DeleteAll();
}

// A hairpin whose file holds an extreme opening and base pitch places its arms at the limits instead of
// overflowing; an opening dragged from the far end of the range stays within it.
TEST(SpannerRowEdits, HairpinArmsAndOpeningStayWithinRange)
{
    SpannerFixture f;
    CHairpinChunkData* hairpin =
        CHairpinChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 0), 9000, 1);
    ASSERT_NE(hairpin, nullptr);
    hairpin->SetProperty0(INT32_MAX);
    hairpin->SetBasePitchEx(0x7FFFFF00u);
    f.Arrange();
    ASSERT_EQ(hairpin->GetPieces().size(), 1u);
    CHitAreaPool areas;
    CLayoutNodePool handles;
    CLineStaff row(nullptr, nullptr, &areas, &handles, nullptr);
    CLayoutArea area{};
    area.m_rect = {100, 0, 900, 0};
    hairpin->GetPieces()[0]->BuildLayout(handles, row, area);
    ASSERT_EQ(row.GetHandles().size(), 3u);
    EXPECT_EQ(handles.Get(row.GetHandles()[1])->m_y, INT32_MAX);
    EXPECT_EQ(handles.Get(row.GetHandles()[2])->m_y, 0x7FFFFF00 - INT32_MAX);
    row.ReleaseAll();

    hairpin->SetBasePitchEx(0x08801300u);
    hairpin->MoveHandle(CHairpinChunkData::kChangesOpening, 0, INT32_MIN, nullptr, nullptr);
    EXPECT_EQ(hairpin->GetProperty0(), INT32_MAX);
}
