// Marks read at note groups that later symbols claim, through a real page localizer whose stem stores hold
// groups filled by hand: a mark two overlapping groups of a stave both read stays with the nearer group
// (the first on a tie; the search stops at the first group apart), marks on guitar frames, beams, eighth
// rests, dynamics and pedal marks go, and a mark between two staves read by a group of each stays with
// the nearer one (the search ending two head widths left of the mark); on a real page, the pp marks that
// were read as strong accents under their notes.
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/LocMgrBeam.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/CorpusPageRun.h"
#include "tests/recognition/symbols/LocalizerStave.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPageLocalizerClaimsSpace = 17;
constexpr int kPageLocalizerClaimsHeadWidth =
    22; // the hollow-head width of both staves: w of the search across staves

using vl::test::groupOf;

CLocStem marked(CLocStem group, std::uint32_t bit, const TRect32& box)
{
    group.markFlags |= bit;
    group.markZones[std::countr_zero(bit)] = box;
    return group;
}

// A localizer on a blank page whose staves 0 (lines from row 100) and 1 (from row 300) hold the given groups,
// in the order given (right to left, as the stem search leaves them).
struct PageLocalizerClaimsTwoStaves
{
    PageLocalizerClaimsTwoStaves(const std::vector<CLocStem>& upper, const std::vector<CLocStem>& lower = {})
    {
        vl::test::prepare(recognizer, page, 300);
        records[0] = vl::test::staveFromRows(std::vector<int>{100, 117, 134, 151, 168}, 20, 880, 10);
        records[1] = vl::test::staveFromRows(std::vector<int>{300, 317, 334, 351, 368}, 20, 880, 10);
        localizer = vl::test::localizerWithStems(recognizer, records[0], work, kPageLocalizerClaimsSpace, {});
        const std::vector<CLocStem>* groups[2] = {&upper, &lower};
        for (int s = 0; s < 2; ++s) {
            CLocStemStore& held = localizer->GetStemStore(s);
            if (s > 0) {
                held.Context().Setup(&records[s], &recognizer.GetPageInfo(), 22, 22);
                held.Context().workBuffers = work.Data();
            }
            held.Context().second.mean = kPageLocalizerClaimsHeadWidth;
            for (CLocStem group : *groups[s]) {
                group.SetOwner(localizer.get());
                held.InsertAt(held.Count(), group);
            }
        }
    }
    CLocStem& at(int stave, int i) { return localizer->GetStemStore(stave).At(i); }

    vl::test::DrawnPage page{900, 450};
    CPageRecognizer recognizer;
    TStaveRecord records[2];
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
};

// Two voices at one place: the upper one's stem up from its head on the bottom line (group rows 60..176),
// the lower one's stem down from its head in the space below (rows 172..250).
CLocStem upperVoice()
{
    return groupOf({400, 60, 402, 170}, {{380, 164, 400, 176}});
}
CLocStem lowerVoice()
{
    return groupOf({384, 178, 386, 250}, {{386, 172, 406, 184}});
}
// A group of the upper voice's rows just right of it.
CLocStem besideUpper()
{
    return groupOf({392, 60, 394, 170}, {{394, 164, 414, 176}});
}

} // namespace

// A mark above is measured from each group's bottom, one below from each group's top; the first group keeps
// it on a tie.
TEST(LocalizerClaims, AMarkTwoGroupsOfAStaveReadStaysWithTheNearer)
{
    const struct
    {
        const char* what;
        std::uint32_t bit;
        TRect32 mark;
        CLocStem second;
        bool firstKeeps, secondKeeps;
    } cases[] = {
        // Over the heads: 44 rows from the upper voice's bottom, 118 from the lower one's.
        {"staccato above", kMarkStaccatoAbove, {388, 126, 394, 132}, lowerVoice(), true, false},
        // Under the heads: 200 rows from the upper voice's top, 88 from the lower one's.
        {"staccato below", kMarkStaccatoBelow, {390, 260, 396, 266}, lowerVoice(), false, true},
        {"tenuto below", kMarkTenutoBelow, {386, 262, 404, 264}, lowerVoice(), false, true},
        {"accent above", kMarkAccentAbove, {384, 30, 400, 40}, lowerVoice(), true, false},
        {"fermata below", kMarkFermataBelow, {380, 262, 410, 280}, lowerVoice(), false, true},
        // A second group of the same rows: a tie.
        {"tie above", kMarkStaccatoAbove, {388, 40, 394, 46}, besideUpper(), true, false},
        {"tie below", kMarkAccentBelow, {384, 190, 400, 200}, besideUpper(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageLocalizerClaimsTwoStaves p(
            {marked(upperVoice(), c.bit, c.mark), marked(c.second, c.bit, c.mark)});
        p.localizer->DropClaimedMarks();
        EXPECT_EQ((p.at(0, 0).markFlags & c.bit) != 0, c.firstKeeps);
        EXPECT_EQ((p.at(0, 1).markFlags & c.bit) != 0, c.secondKeeps);
    }

    // Marks that do not meet, or bits that differ, are left alone; so are the mordents, which no group
    // makes its own.
    PageLocalizerClaimsTwoStaves apart({marked(upperVoice(), kMarkStaccatoBelow, {390, 180, 396, 186}),
                                        marked(lowerVoice(), kMarkStaccatoBelow, {390, 260, 396, 266})});
    PageLocalizerClaimsTwoStaves other({marked(upperVoice(), kMarkStaccatoBelow, {390, 260, 396, 266}),
                                        marked(lowerVoice(), kMarkTenutoBelow, {390, 260, 396, 266})});
    PageLocalizerClaimsTwoStaves mordents({marked(upperVoice(), kMarkMordentAbove, {380, 30, 404, 40}),
                                           marked(lowerVoice(), kMarkMordentAbove, {380, 30, 404, 40})});
    for (PageLocalizerClaimsTwoStaves* p : {&apart, &other, &mordents}) {
        const std::uint32_t before[2] = {p->at(0, 0).markFlags, p->at(0, 1).markFlags};
        p->localizer->DropClaimedMarks();
        EXPECT_EQ(p->at(0, 0).markFlags, before[0]);
        EXPECT_EQ(p->at(0, 1).markFlags, before[1]);
    }
}

// The groups after a group are searched while they overlap it across: a group apart ends the search, even
// when a group behind it (its dots reaching back) read the same mark.
TEST(LocalizerClaims, TheSearchForTheNearerGroupEndsAtTheFirstGroupApart)
{
    const TRect32 mark{588, 40, 594, 46};
    CLocStem dotted = marked(groupOf({460, 120, 462, 176}, {{462, 164, 482, 176}}), kMarkStaccatoAbove, mark);
    dotted.dotCount = 1;
    dotted.dotRight = 600;
    for (const int middleRight : {579, 580}) {
        SCOPED_TRACE(middleRight);
        // The first group spans 580..602 across; the middle one, without the mark, reaches to middleRight.
        PageLocalizerClaimsTwoStaves p(
            {marked(groupOf({600, 60, 602, 170}, {{580, 164, 600, 176}}), kMarkStaccatoAbove, mark),
             groupOf({middleRight - 2, 60, middleRight, 170},
                     {{middleRight - 22, 164, middleRight - 2, 176}}),
             dotted});
        p.localizer->DropClaimedMarks();
        EXPECT_NE(p.at(0, 0).markFlags & kMarkStaccatoAbove, 0u) << "the first keeps it on a tie";
        EXPECT_EQ(p.at(0, 2).markFlags & kMarkStaccatoAbove, middleRight == 579 ? kMarkStaccatoAbove : 0u);
    }
}

// Each claim takes its own marks only, and a mark's box is left as it was.
TEST(LocalizerClaims, MarksOnOtherSymbolsGo)
{
    enum Claimer { Guitar, Rest, P, Star };
    const TRect32 above{380, 30, 404, 44}, below{380, 190, 404, 204};
    const std::uint32_t strongAbove = kMarkStrongAccentAbove, strongBelow = kMarkStrongAccentBelow;
    const struct
    {
        const char* what;
        Claimer by;
        TRect32 rect;
        int kind; // of a rest
        std::uint32_t bit;
        TRect32 box;
        bool kept;
    } cases[] = {
        {"fermata in a guitar frame", Guitar, {360, 0, 440, 60}, 0, kMarkFermataAbove, above, false},
        {"fermata below a guitar frame", Guitar, {360, 180, 440, 220}, 0, kMarkFermataBelow, below, true},
        {"down-bow in a guitar frame", Guitar, {360, 0, 440, 60}, 0, kMarkDownBow, above, false},
        {"up-bow in a guitar frame", Guitar, {360, 0, 440, 60}, 0, kMarkUpBow, above, true},
        {"up-bow on an eighth rest", Rest, {404, 44, 420, 70}, 5, kMarkUpBow, above, false},
        {"up-bow on a quarter rest", Rest, {380, 20, 400, 70}, 4, kMarkUpBow, above, true},
        {"strong accent on an eighth rest", Rest, {390, 200, 406, 230}, 0x15, strongBelow, below, false},
        {"strong accent on a p", P, {370, 204, 390, 220}, 0, strongBelow, below, false},
        {"strong accent on a pedal release", Star, {404, 190, 420, 206}, 0, strongBelow, below, false},
        {"strong accent above on an eighth rest", Rest, {390, 20, 406, 50}, 5, strongAbove, above, true},
        {"staccato on a p", P, {370, 190, 390, 220}, 0, kMarkStaccatoBelow, below, true},
        {"strong accent beside a p", P, {405, 190, 420, 220}, 0, strongBelow, below, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageLocalizerClaimsTwoStaves p(
            {marked(groupOf({400, 60, 402, 170}, {{380, 164, 400, 176}}), c.bit, c.box)});
        CPageLocalizer& l = *p.localizer;
        if (c.by == Guitar)
            l.guitars.Add(0, c.rect);
        else if (c.by == Rest)
            l.rests.Add(0, c.rect, c.kind);
        else
            l.MarkMatcher(c.by == P ? EMark::P : EMark::Star).Add(0, c.rect);
        l.DropClaimedMarks();
        EXPECT_EQ((p.at(0, 0).markFlags & c.bit) != 0, c.kept);
        const TRect32& box = p.at(0, 0).markZones[std::countr_zero(c.bit)];
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.bottom, c.box.bottom);
    }
}

// A beam drawn and located on the page claims the rectangle its two ends span, edges included, and so the
// down-bow read on it.
TEST(LocalizerClaims, ABeamClaimsTheDownBowReadOnIt)
{
    vl::test::DrawnPage page(900, 300);
    page.stave(20, 880, 100, kPageLocalizerClaimsSpace, 2);
    const int xs[2] = {300, 360};
    const int tops[2] = {50, 46};
    for (int k = 0; k < 2; ++k) {
        const int cx = xs[k] - 10, cy = 151;
        for (int y = cy - 8; y <= cy + 8; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                if ((x - cx) * (x - cx) / 121.0 + (y - cy) * (y - cy) / 49.0 <= 1.0)
                    page.ink(x, y);
        page.fill(xs[k], tops[k], xs[k] + 3, cy + 1);
    }
    for (int x = xs[0]; x <= xs[1] + 3; ++x) {
        const int y =
            tops[0] + int(std::lround(double(tops[1] - tops[0]) * (x - xs[0]) / (xs[1] + 3 - xs[0])));
        page.fill(x, y, x + 1, y + 8);
    }
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    const TStaveRecord record = vl::test::staveFromRows(std::vector<int>{100, 117, 134, 151, 168}, 20, 880);
    CSymbolWorkBuffers work;
    auto localizer =
        vl::test::localizerWithStems(recognizer, record, work, kPageLocalizerClaimsSpace,
                                     {{xs[1], tops[1], xs[1] + 3, 152}, {xs[0], tops[0], xs[0] + 3, 152}});
    localizer->LocateBeams();
    ASSERT_EQ(localizer->beams.BeamCount(), 1);
    const TBeamGeometry& g = localizer->beams.Beam(0).geometry;
    const TRect32 span{std::min(g.left, g.right), std::min(g.leftY, g.rightY), std::max(g.left, g.right),
                       std::max(g.leftY, g.rightY)};

    TRect32 corner{span.right, span.bottom, span.right + 10, span.bottom + 10};
    EXPECT_TRUE(localizer->IsClaimedByBeam(corner));
    EXPECT_EQ(corner.left, span.left);
    EXPECT_EQ(corner.bottom, span.bottom);
    TRect32 off{span.right + 1, span.top - 10, span.right + 10, span.top};
    EXPECT_FALSE(localizer->IsClaimedByBeam(off));
    EXPECT_EQ(off.left, span.right + 1);

    CLocStem& stem = localizer->GetStemStore(0).At(0);
    stem.markFlags = kMarkDownBow | kMarkFermataAbove;
    stem.markZones[1] = TRect32{span.left + 10, span.top - 12, span.left + 24, span.top};
    stem.markZones[2] = stem.markZones[1];
    localizer->DropClaimedMarks();
    EXPECT_EQ(stem.markFlags, kMarkFermataAbove) << "the beam claims the down-bow only";
}

namespace {

// The mark between the staves, rows 210..220 (its centre row 215, its centre column 400).
const TRect32 kBetween{392, 210, 408, 220};

// Under the upper stave, a group whose stem runs down to `bottom` reads the mark below it; its centre row is
// (100 + max(bottom, 112)) / 2.
CLocStem upperReading(std::uint32_t bit, int bottom)
{
    return marked(groupOf({408, 100, 410, bottom}, {{410, 100, 430, 112}}), bit, kBetween);
}

// Over the lower stave, a group whose stem runs up to `top` at x + 8 reads it above; its centre row is
// (top + 336) / 2, its centre column x - 1.
CLocStem lowerReading(std::uint32_t facing, int top, int x)
{
    return marked(groupOf({x + 8, top, x + 10, 330}, {{x - 12, 324, x + 8, 336}}), facing, kBetween);
}

} // namespace

// A mark between two staves read below the upper group and above the lower one: the upper group keeps it
// only when strictly nearer; a lower group whose centre lies a head width or more across is not asked.
TEST(LocalizerClaims, AMarkBetweenTwoStavesGoesToTheNearerGroup)
{
    const struct
    {
        const char* what;
        std::uint32_t bit, facing;
        int bottom, top, x;
        bool upperKeeps, lowerKeeps;
    } cases[] = {
        // The upper centre 135 lies 80 rows from the mark, the lower one 313 lies 98 from it.
        {"accent, upper nearer", kMarkAccentBelow, kMarkAccentAbove, 170, 290, 400, true, false},
        // The upper centre 106 lies 109 from it.
        {"accent, lower nearer", kMarkAccentBelow, kMarkAccentAbove, 110, 290, 400, false, true},
        // The upper centre 122 and the lower 308 both lie 93 from it.
        {"accent, a tie", kMarkAccentBelow, kMarkAccentAbove, 144, 280, 400, false, true},
        {"strong accent read as an up-bow", kMarkStrongAccentBelow, kMarkUpBow, 170, 290, 400, true, false},
        {"inverted mordents", kMarkInvertedMordentBelow, kMarkInvertedMordentAbove, 110, 290, 400, false,
         true},
        {"mordents", kMarkMordentBelow, kMarkMordentAbove, 170, 290, 400, true, false},
        // The lower group's centre column lies 21 and 22 from the mark's.
        {"within a head width", kMarkAccentBelow, kMarkAccentAbove, 170, 290, 422, true, false},
        {"a head width across", kMarkAccentBelow, kMarkAccentAbove, 170, 290, 423, true, true},
        // Marks that are not each other's shape.
        {"accent over a strong accent", kMarkAccentBelow, kMarkStrongAccentAbove, 170, 290, 400, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageLocalizerClaimsTwoStaves p({upperReading(c.bit, c.bottom)}, {lowerReading(c.facing, c.top, c.x)});
        p.localizer->SettleMarksAcrossStaves();
        EXPECT_EQ((p.at(0, 0).markFlags & c.bit) != 0, c.upperKeeps);
        EXPECT_EQ((p.at(1, 0).markFlags & c.facing) != 0, c.lowerKeeps);
    }
}

// The lower stave runs right to left: the search ends at the first group whose mark above lies more than two
// head widths (44) left of the mark's centre (400), so a group behind it is not asked.
TEST(LocalizerClaims, TheSearchAcrossStavesEndsTwoHeadWidthsLeft)
{
    for (const int ahead : {355, 356}) {
        SCOPED_TRACE(ahead);
        // Its group stands right of the mark, its mark above (centre `ahead`) left of it.
        CLocStem right = marked(groupOf({470, 290, 472, 330}, {{450, 324, 470, 336}}), kMarkAccentAbove,
                                TRect32{ahead - 4, 280, ahead + 5, 290});
        PageLocalizerClaimsTwoStaves q({upperReading(kMarkAccentBelow, 170)},
                                       {right, lowerReading(kMarkAccentAbove, 290, 400)});
        q.localizer->SettleMarksAcrossStaves();
        EXPECT_NE(q.at(1, 0).markFlags & kMarkAccentAbove, 0u) << "too far across to be asked";
        EXPECT_EQ(q.at(1, 1).markFlags & kMarkAccentAbove, ahead == 355 ? kMarkAccentAbove : 0u);
        EXPECT_NE(q.at(0, 0).markFlags & kMarkAccentBelow, 0u);
    }
}

namespace {

// The strong accents below the note groups of a page as the erase step leaves them, and as the second
// free-symbol pass leaves them, with the page's pp marks.
class PageLocalizerClaimsMarkKeepingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    void EraseRecognizedSymbols(TRecogPageJob& job, TStaveBlock& block) override
    {
        CPageLocalizer::EraseRecognizedSymbols(job, block);
        read = accents();
    }
    void ScanFreeSymbolsAgain(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress) override
    {
        CPageLocalizer::ScanFreeSymbolsAgain(job, block, progress);
        kept = accents();
        for (int i = 0; i < MarkMatcher(EMark::PP).Count(); ++i)
            pp.push_back(MarkMatcher(EMark::PP).Head(i).rect);
    }
    std::vector<TRect32> accents()
    {
        std::vector<TRect32> found;
        for (int s = 0; s < StemStoreCount(); ++s)
            for (int i = 0; i < GetStemStore(s).Count(); ++i) {
                const CLocStem& stem = GetStemStore(s).At(i);
                if (stem.markFlags & kMarkStrongAccentBelow)
                    found.push_back(stem.markZones[7]);
            }
        return found;
    }
    std::vector<TRect32> read, kept, pp;
};

bool meets(const TRect32& a, const TRect32& b)
{
    return a.bottom >= b.top && a.top <= b.bottom && a.left <= b.right && a.right >= b.left;
}

} // namespace

// dev-l3-004 prints no articulation; three of its pp marks under notes have their top edge read as a strong
// accent below the note. The marks go, the pp marks stay. The picture (claims-overlay-l3-004.png in the
// build's bin folder) boxes the pp marks in blue, the marks dropped in red and the marks kept in green.
TEST(LocalizerClaimsCorpus, TheTopOfAPpUnderANoteIsNoStrongAccent)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    QImage overlay;
    std::vector<TRect32> read, kept, pp;
    ASSERT_TRUE(vl::test::runCorpusPage<PageLocalizerClaimsMarkKeepingLocalizer>(
        dir + "/dev-l3-004/page-1.tif", &overlay, [&](PageLocalizerClaimsMarkKeepingLocalizer& localizer) {
            read = localizer.read;
            kept = localizer.kept;
            pp = localizer.pp;
        }));
    const auto onPp = [&](const TRect32& mark) {
        return std::any_of(pp.begin(), pp.end(), [&](const TRect32& r) { return meets(mark, r); });
    };
    {
        QPainter painter(&overlay);
        const auto box = [&](const TRect32& r, const QColor& colour) {
            painter.setPen(QPen(colour, 3));
            painter.drawRect(r.left - 3, r.top - 3, r.right - r.left + 6, r.bottom - r.top + 6);
        };
        for (const TRect32& r : pp)
            box(r, Qt::blue);
        for (const TRect32& r : read)
            box(r, Qt::red);
        for (const TRect32& r : kept)
            box(r, Qt::green);
    }
    EXPECT_TRUE(overlay.save(QString::fromStdString(vl::test::programDir()) + "/claims-overlay-l3-004.png"));
    EXPECT_GE(pp.size(), 3u);
    EXPECT_EQ(std::count_if(read.begin(), read.end(), onPp), 3);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), onPp), 0);
}
