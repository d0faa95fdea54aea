/*
 * Runs slurs, ties and beams through the recording transaction and walks the undo list back and
 * forth. The insert and delete tests compare the saved score bytes before the edit, after it,
 * after undo and after redo, so a value lost on the way shows up even where no assertion names it.
 * Spanners are looked up again by id after a redo, since undo takes them out of the staff, while
 * the stems and heads they hang on stay in place.
 */
#include "tests/elements/SpannerFixture.h"

#include "elements/UndoList.h"

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

constexpr UINT kInsertLegatoText = 44054;
constexpr UINT kBeamNotesText = 44016;

// A missing anchor gives 0, so a slur that came back without one fails the comparison instead of
// crashing the test.
std::vector<std::uint32_t> idsOf(const CLongChunkData& data)
{
    return {data.GetId(), data.GetBeginAnchor() ? data.GetBeginAnchor()->GetId() : 0,
            data.GetEndAnchor() ? data.GetEndAnchor()->GetId() : 0};
}

// Creating and placing share one Begin and End, so together they make a single undo step. A failed
// creation returns null, and End still runs to close the transaction.
CSlurChunkData* insertSlur(SpannerFixture& f, CMeasure* begin, std::uint32_t beginPosition, CMeasure* end,
                           std::uint32_t endPosition)
{
    f.transaction().Begin(kInsertLegatoText);
    CSlurChunkData* slur = CSlurChunkData::CreateInStaff(&f.transaction(), begin, beginPosition, end, endPosition);
    if (slur)
        slur->PlaceAroundNotes(&f.transaction(), false);
    f.transaction().End();
    return slur;
}

} // namespace

TEST(SlurOperations, InsertUndoRedoKeepIdsAndSavedBytes)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    f.AddStem(f.at(0, 1), 0, SpannerFixture::kMiddleLine + 3);
    CStemChunk* c = f.AddStem(f.at(0, 2), 8192);
    const std::vector<BYTE> before = f.save();

    // The end position 16384 lies past the last stem at 8192, so the slur covers all three stems.
    CSlurChunkData* slur = insertSlur(f, f.at(0, 0), 0, f.at(0, 2), 16384);
    ASSERT_NE(slur, nullptr);
    ASSERT_EQ(f.undo().GetUndoCount(), 1);
    const std::vector<std::uint32_t> ids = idsOf(*slur);
    const CArcChunkData::Point begin = slur->GetPoint(0);
    // Heights count 256 to a step, so the slur starts two steps (512) over the top of the first
    // event.
    EXPECT_EQ(begin.y, a->GetVerticalEvent()->GetUpperExtent() + 512);
    EXPECT_EQ(slur->GetHeight(false), static_cast<std::uint32_t>(c->GetVerticalEvent()->GetUpperExtent() + 512));
    const std::vector<BYTE> inserted = f.save();

    // The second round proves that what redo rebuilt can itself be undone and redone.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
        EXPECT_TRUE(f.Staff()->GetSpanners().empty());
        EXPECT_TRUE(a->GetSlurs().empty());
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), inserted);
        auto* again = dynamic_cast<CSlurChunkData*>(f.Staff()->FindSpannerById(ids[0]));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(idsOf(*again), ids);
        EXPECT_EQ(again->GetPoint(0), begin);
        EXPECT_EQ(again->GetPieces().size(), 3u);
        EXPECT_EQ(again->GetStems().size(), 3u);
    }
}

TEST(SlurOperations, DeletingTheBeginAnchorDeletesTheSlurAndUndoRestoresItsValues)
{
    SpannerFixture f;
    f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 1), 0);
    // Same place as b but in voice 1: it tells a slur restored with voice 0 from one that covers
    // every voice.
    CStemChunk* other = f.AddStem(f.at(0, 1), 0, SpannerFixture::kMiddleLine, 1);
    CSlurChunkData* slur = insertSlur(f, f.at(0, 0), 0, f.at(0, 1), 8192);
    ASSERT_NE(slur, nullptr);
    // These setters take no transaction, so the deletion's own undo data has to bring the values
    // back; a slur rebuilt with defaults would fail the checks below.
    slur->SetPoint(1, {900, -600});
    slur->SetPoint(2, {300, -700});
    // False switches the extension off but keeps the 60, so both must be restored.
    slur->SetExtendDuration(60, false);
    slur->SetVoice(0);
    slur->SetHidden(TRUE);
    const std::vector<std::uint32_t> ids = idsOf(*slur);
    const std::vector<BYTE> before = f.save();
    const int steps = f.undo().GetUndoCount();

    // Called without a Begin around it: the deletion makes its own single undo step.
    EXPECT_TRUE(slur->GetBeginAnchor()->Delete(&f.transaction(), 0));
    EXPECT_EQ(f.undo().GetUndoCount(), steps + 1);
    EXPECT_TRUE(f.Staff()->GetSpanners().empty());
    // Both anchors must go, in both measures, though only the begin anchor was deleted.
    EXPECT_EQ(f.at(0, 0)->FindFirstChunkByTag(makeTag("slu[")), nullptr);
    EXPECT_EQ(f.at(0, 1)->FindFirstChunkByTag(makeTag("slu]")), nullptr);
    EXPECT_TRUE(b->GetSlurs().empty());

    // The voice comes back with the rest: the slur covers voice 0 only again.
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_TRUE(other->GetSlurs().empty());
    EXPECT_EQ(f.save(), before);
    auto* again = dynamic_cast<CSlurChunkData*>(f.Staff()->FindSpannerById(ids[0]));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(idsOf(*again), ids);
    EXPECT_EQ(again->GetPoint(2), (CArcChunkData::Point{300, -700}));
    EXPECT_EQ(again->GetExtendPercent(), 60);
    EXPECT_TRUE(again->IsExtendOff());
    EXPECT_EQ(again->GetStems().size(), 2u);
    EXPECT_EQ(b->GetSlurs(), std::vector<CSlurChunkData*>{again});
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_TRUE(f.Staff()->GetSpanners().empty());
}

TEST(TieOperations, InsertDeleteUndoRedoKeepIdsAndSavedBytes)
{
    SpannerFixture f;
    CNoteChunk* first = SpannerFixture::Head(f.AddStem(f.at(0, 0), 16384));
    CNoteChunk* second = SpannerFixture::Head(f.AddStem(f.at(0, 1), 0));
    const std::vector<BYTE> before = f.save();

    CTieChunkData* tie = first->CreateTie(&f.transaction(), second, false, 0);
    ASSERT_NE(tie, nullptr);
    ASSERT_EQ(f.undo().GetUndoCount(), 1);
    // The two heads are tied already: the second call returns null and leaves no empty step in the
    // undo list.
    EXPECT_EQ(first->CreateTie(&f.transaction(), second, false, 0), nullptr);
    EXPECT_EQ(f.undo().GetUndoCount(), 1);
    EXPECT_FALSE(tie->IsBelow());
    EXPECT_EQ(tie->GetPieces().size(), 2u);
    const std::uint32_t id = tie->GetId();
    const std::vector<BYTE> inserted = f.save();

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
        // Both heads must drop their link, or they would keep pointing to a tie the staff no
        // longer holds.
        EXPECT_EQ(first->GetTie(1), nullptr);
        EXPECT_EQ(second->GetTie(0), nullptr);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), inserted);
        auto* again = dynamic_cast<CTieChunkData*>(f.Staff()->FindSpannerById(id));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetNote(0), first);
        EXPECT_EQ(again->GetNote(1), second);
        EXPECT_EQ(first->GetOutgoingTieEnd(), second);
        EXPECT_EQ(again->GetPieces().size(), 2u);
    }

    // Deleting brings back the same bytes on undo.
    EXPECT_TRUE(f.Staff()->FindSpannerById(id)->Delete(&f.transaction(), 0));
    EXPECT_TRUE(f.Staff()->GetSpanners().empty());
    EXPECT_EQ(f.save(), before);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), inserted);
    EXPECT_EQ(second->GetIncomingTieBegin(), first);
}

TEST(TieOperations, HidingATieHidesItWhateverItsHeads)
{
    SpannerFixture f;
    CNoteChunk* first = SpannerFixture::Head(f.AddStem(f.at(0, 0), 16384));
    CNoteChunk* second = SpannerFixture::Head(f.AddStem(f.at(0, 1), 0));
    CTieChunkData* tie = first->CreateTie(&f.transaction(), second, false, 0);
    ASSERT_NE(tie, nullptr);
    ASSERT_FALSE(tie->GetPieces().empty());
    CLongChunk* piece = tie->GetPieces().front();
    EXPECT_FALSE(piece->IsHidden());
    // Hidden through a piece (as the user hides it), the whole tie is hidden, and shown again.
    piece->SetHidden(TRUE);
    EXPECT_TRUE(tie->IsHidden());
    // The state belongs to the tie, so hiding the front piece shows on the back one too.
    EXPECT_TRUE(tie->GetPieces().back()->IsHidden());
    piece->SetHidden(FALSE);
    EXPECT_FALSE(tie->IsHidden());
    // A hidden head still hides the tie.
    first->GetStem()->SetHidden(TRUE);
    // The tie's own flag was cleared just before, so this result comes from the stem of its first
    // head.
    EXPECT_TRUE(tie->IsHidden());
}

TEST(BeamOperations, InsertDeleteUndoRedoKeepIdsAndSavedBytes)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 16384);
    CStemChunk* b = f.AddStem(f.at(0, 1), 0, SpannerFixture::kMiddleLine + 2);
    const std::vector<BYTE> before = f.save();

    f.transaction().Begin(kBeamNotesText);
    CBeamChunkData* beam = CBeamChunkData::CreateInStaff(&f.transaction(), f.Staff());
    ASSERT_NE(beam, nullptr);
    // The later stem is added first; GetStems must still list them in score order, {a, b}.
    EXPECT_TRUE(beam->AssociateChunk(&f.transaction(), b));
    EXPECT_TRUE(beam->AssociateChunk(&f.transaction(), a));
    // Moves the beam's begin off kDefaultPosition; without that the position compared after redo
    // would prove little.
    EXPECT_TRUE(beam->PlaceBeamEnds(&f.transaction()));
    f.transaction().End();
    ASSERT_EQ(f.undo().GetUndoCount(), 1);
    const std::uint32_t id = beam->GetId();
    const std::uint32_t beginPosition = beam->GetBeginPosition();
    EXPECT_NE(beginPosition, CBeamChunkData::kDefaultPosition);
    const std::vector<BYTE> inserted = f.save();
    // Guards the comparisons below, which would pass trivially if the beam left no trace in the
    // saved bytes.
    EXPECT_NE(inserted, before);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
        EXPECT_FALSE(a->IsBeamed());
        EXPECT_EQ(a->GetBeamPiece(), nullptr);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), inserted);
        auto* again = dynamic_cast<CBeamChunkData*>(f.Staff()->FindSpannerById(id));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetStems(), (std::vector<CDurationChunk*>{a, b}));
        EXPECT_EQ(again->GetBeginPosition(), beginPosition);
        EXPECT_EQ(again->GetPieces().size(), 2u);
        EXPECT_EQ(a->GetBeam(), again);
    }

    f.transaction().Begin(kBeamNotesText);
    EXPECT_TRUE(f.Staff()->FindSpannerById(id)->Delete(&f.transaction(), 0));
    f.transaction().End();
    EXPECT_EQ(f.save(), before);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), inserted);
    EXPECT_EQ(b->GetBeam(), f.Staff()->FindSpannerById(id));
}

TEST(BeamOperations, SplitAfterTheSecondOfFourLeavesTwoBeamsOfTwo)
{
    SpannerFixture f;
    std::vector<CStemChunk*> stems;
    for (std::uint32_t position : {0u, 8192u, 16384u, 24576u})
        stems.push_back(f.AddStem(f.at(0, 0), position));
    CBeamChunkData* beam = f.AddBeam({stems[0], stems[1], stems[2], stems[3]});
    const int steps = f.undo().GetUndoCount();
    f.transaction().Begin(kBeamNotesText);
    // No stem follows the last one, so there is nothing to split off and the beam stays whole.
    beam->SplitAfter(&f.transaction(), stems[3]);
    EXPECT_EQ(f.Staff()->GetSpanners().size(), 1u);
    // The beam keeps the stems up to and including stems[1]; a new beam, appended to the staff's
    // list, takes stems[2] and stems[3].
    beam->SplitAfter(&f.transaction(), stems[1]);
    f.transaction().End();
    ASSERT_EQ(f.Staff()->GetSpanners().size(), 2u);
    EXPECT_EQ(beam->GetStems(), (std::vector<CDurationChunk*>{stems[0], stems[1]}));
    auto* other = dynamic_cast<CBeamChunkData*>(f.Staff()->GetSpanners().back());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetStems(), (std::vector<CDurationChunk*>{stems[2], stems[3]}));
    EXPECT_EQ(f.undo().GetUndoCount(), steps + 1);

    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.Staff()->GetSpanners().size(), 1u);
    // Undo gives the first beam its stems back in place, so the same object is read here without a
    // new lookup.
    EXPECT_EQ(beam->GetStems().size(), 4u);
}
