// Ties, slurs and hairpins on the level 3 and 4 corpus pages through the whole page recognizer: per stave,
// the committed spanners of each kind against the truth's starts (places within a stave are not
// compared), tuplets against the truth's groups, and an overlay of a level-3 page with every spanner kept (spanners-overlay.png in the build's
// bin folder).
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/CorpusPageRun.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The values double as indexes into the names, the tallies and the overlay's colours, so a new
// kind goes before kKinds, which gives the arrays their size, and needs its name and colour at the
// same position.
enum Kind { kTie, kSlur, kCrescendo, kDecrescendo, kTuplet, kKinds };
const char* const kSpannerCorpusNames[kKinds] = {"ties", "slurs", "crescendos", "decrescendos", "tuplets"};

// Keeps a copy of the spanners as they stand after the page's commit.
class SpannerKeepingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    // Holds arcs and hairpins whether or not they were committed; the tallies filter on the
    // committed flag later, and the overlay shows both sorts. The elements are copied by value, so
    // they don't depend on the spanner list they came from.
    std::vector<CArcheInfo> found;
    std::vector<CTuplet> tuplets;
    int staves = 0;
    // The stave count is taken before the base class commits and the spanners after it, so the
    // copied committed flags are those the commit left behind.
    void CommitAll(CRecogPageResult& result) override
    {
        staves = StemStoreCount();
        CPageLocalizer::CommitAll(result);
        for (const auto& arc : spanners.Arcs())
            found.push_back(*arc);
        // Incomplete and duplicate groups are dropped here, so unlike the arcs, the kept tuplets
        // need no further filter before they are counted. The loop runs by index because the
        // duplicate check takes one.
        for (int i = 0; i < int(spanners.Tuplets().size()); ++i)
            if (spanners.Tuplets()[std::size_t(i)].IsComplete() && !spanners.IsDuplicateTuplet(i))
                tuplets.push_back(spanners.Tuplets()[std::size_t(i)]);
    }
};

// Maps an arc's kind to its tally index, or to -1 for a kind that isn't tallied. Callers must test
// for -1 before indexing. kTuplet never comes from here, as tuplets are kept in their own list.
int kindOf(const CArcheInfo& arc)
{
    switch (arc.kind) {
    case CArcheInfo::kTie: return kTie;
    case CArcheInfo::kSlur: return kSlur;
    case CArcheInfo::kCrescendo: return kCrescendo;
    case CArcheInfo::kDecrescendo: return kDecrescendo;
    default: return -1;
    }
}

// Returns one row of counts per stave, numbered through the page system by system. The
// recognizer's stave numbers are matched against these positions, so the nesting order of the
// loops matters. Only starts are counted, so a tie or hairpin that runs into another measure
// counts once.
std::vector<std::array<int, kKinds>> truthSpanners(const QJsonObject& page)
{
    std::vector<std::array<int, kKinds>> staves;
    for (const QJsonValue& system : page["systems"].toArray())
        for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
            std::array<int, kKinds> kinds{};
            for (const QJsonValue& measure : staff.toObject()["measures"].toArray()) {
                // Each note of a triplet is marked: three notes of one voice make a group.
                std::map<int, int> voices;
                for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                    const QJsonObject e = event.toObject();
                    // A key absent from the JSON reads as undefined, not as null, so both are
                    // tested. Events marked as chord or grace are passed over, as they would push
                    // the count of three per group too high.
                    if (!e["tuplet"].isNull() && !e["tuplet"].isUndefined() && !e["chord"].toBool() &&
                        !e["grace"].toBool())
                        ++voices[e["voice"].toInt(1)];
                }
                // The division drops remainders within each voice and measure: six marked notes
                // give two groups, five give one. Notes of different voices or measures are never
                // pooled.
                for (const auto& [voice, n] : voices)
                    kinds[kTuplet] += n / 3;
                for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                    const QJsonObject e = event.toObject();
                    kinds[kTie] += e["tie_start"].toBool();
                    kinds[kSlur] += e["slur_start"].toBool();
                    kinds[kCrescendo] += e["hairpin_start"].toString() == "crescendo";
                    kinds[kDecrescendo] += e["hairpin_start"].toString() == "diminuendo";
                }
            }
            staves.push_back(kinds);
        }
    return staves;
}

// Runs one page and copies the results out inside the callback. The optional outputs are written
// only there, so callers start them at 0 or empty.
std::vector<CArcheInfo> recognizeSpanners(const std::string& file, QImage* overlay, int* staves = nullptr,
                                          std::vector<CTuplet>* tuplets = nullptr)
{
    std::vector<CArcheInfo> found;
    vl::test::runCorpusPage<SpannerKeepingLocalizer>(
        file, overlay,
        [&](SpannerKeepingLocalizer& localizer) {
            if (staves)
                *staves = localizer.staves;
            if (tuplets)
                *tuplets = localizer.tuplets;
            found = localizer.found;
        },
        true);
    return found;
}

struct SpannerCorpusTally
{
    // The recall divides right by truth, the precision right by found. A kind with nothing in the
    // divisor scores 1.0, which avoids a division by zero and lets a floor pass where there was
    // nothing to measure.
    std::array<int, kKinds> right{}, truth{}, found{};
    double recall(int k) const { return truth[k] ? double(right[k]) / truth[k] : 1.0; }
    double precision(int k) const { return found[k] ? double(right[k]) / found[k] : 1.0; }
};

// Levels 3 and 4; pages whose staves were not all found are left out.
std::map<int, SpannerCorpusTally> measureSpanners(bool degraded)
{
    std::map<int, SpannerCorpusTally> levels;
    for (const auto& page : vl::test::staff_truth::corpusPages(degraded)) {
        if (page.image.find(".tif") == std::string::npos || page.image.find(".grey") != std::string::npos)
            continue;
        const QJsonObject json = vl::test::staff_truth::readJson(page.dir + "/" + page.json);
        const int level = json["level"].toInt();
        if (level < 3)
            continue;
        const auto truth = truthSpanners(json);
        int staves = 0;
        std::vector<CTuplet> tuplets;
        const std::vector<CArcheInfo> arcs = recognizeSpanners(page.dir + "/" + page.image, nullptr, &staves, &tuplets);
        // Counts are compared by stave number, so one missed stave would shift those after it
        // against the wrong truth rows.
        if (staves != int(truth.size()))
            continue;
        std::vector<std::array<int, kKinds>> found(truth.size());
        // The bounds check keeps an arc with a stave number outside the page from writing past the
        // rows.
        for (const CArcheInfo& arc : arcs)
            if (arc.committed && kindOf(arc) >= 0 && arc.stave >= 0 && arc.stave < int(found.size()))
                ++found[std::size_t(arc.stave)][std::size_t(kindOf(arc))];
        for (const CTuplet& t : tuplets)
            if (t.stave >= 0 && t.stave < int(found.size()))
                ++found[std::size_t(t.stave)][kTuplet];
        SpannerCorpusTally& t = levels[level];
        for (std::size_t s = 0; s < truth.size(); ++s)
            for (std::size_t k = 0; k < kKinds; ++k) {
                t.truth[k] += truth[s][k];
                t.found[k] += found[s][k];
                // Taking the smaller count per stave keeps a surplus on one stave from making up
                // for a miss on another. With truth 2 and 0 and found 1 and 1, right is 1, so
                // recall and precision are both 0.5.
                t.right[k] += std::min(truth[s][k], found[s][k]);
            }
    }
    for (const auto& [level, t] : levels) {
        std::printf("%s level %d:", degraded ? "degraded" : "clean", level);
        for (int k = 0; k < kKinds; ++k)
            std::printf(" %s recall %.3f precision %.3f (%d/%d/%d);", kSpannerCorpusNames[k], t.recall(k),
                        t.precision(k), t.right[std::size_t(k)], t.truth[std::size_t(k)],
                        t.found[std::size_t(k)]);
        std::printf("\n");
    }
    return levels;
}

} // namespace

TEST(SpannerCorpus, CleanPages)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    std::map<int, SpannerCorpusTally> levels = measureSpanners(false);
    // A level gets an entry only once one of its pages has passed the stave check, so this fails
    // if all pages of a level were left out. The floors below apply to level 3 alone.
    ASSERT_EQ(levels.size(), 2u);
    // The figures measured when the pass was first run, rounded down.
    const SpannerCorpusTally& t = levels[3];
    EXPECT_GE(t.recall(kTie), 0.60);
    EXPECT_GE(t.precision(kTie), 0.88);
    EXPECT_GE(t.recall(kSlur), 0.60);
    EXPECT_GE(t.precision(kSlur), 0.60);
    // The two recalls share one floor: 0.4 and 0.6 together just pass.
    EXPECT_GE(t.recall(kCrescendo) + t.recall(kDecrescendo), 1.0);
    EXPECT_GE(t.recall(kTuplet), 0.9);
    EXPECT_GE(t.precision(kTuplet), 0.95);
}

TEST(SpannerCorpus, DegradedPagesAreMeasured)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    for (const auto& [level, t] : measureSpanners(true)) {
        EXPECT_GE(t.precision(kTie), 0.6) << level;
        EXPECT_GE(t.recall(kTie), 0.1) << level;
    }
}

TEST(SpannerCorpus, OverlayOfALevelThreePage)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    QImage overlay;
    std::vector<CTuplet> tuplets;
    const std::vector<CArcheInfo> arcs = recognizeSpanners(dir + "/dev-l3-006/page-1.tif", &overlay, nullptr, &tuplets);
    ASSERT_FALSE(overlay.isNull());
    EXPECT_FALSE(arcs.empty());
    static const QColor kColours[kKinds] = {Qt::blue, Qt::darkGreen, Qt::red, Qt::magenta, Qt::darkCyan};
    QPainter painter(&overlay);
    for (const CArcheInfo& arc : arcs) {
        const int k = kindOf(arc);
        if (k < 0)
            continue;
        // Committed spanners get a thick outline, the rest a thin one.
        painter.setPen(QPen(kColours[k], arc.committed ? 3 : 1));
        const TRect32& r = arc.IsHairpin() ? arc.core : arc.span;
        painter.drawRect(r.left - 2, r.top - 2, r.right - r.left + 4, r.bottom - r.top + 4);
        if (arc.IsArc()) {
            painter.drawEllipse(QPoint(arc.leftEnd.x, arc.leftEnd.y), 5, 5);
            painter.drawEllipse(QPoint(arc.rightEnd.x, arc.rightEnd.y), 5, 5);
        }
    }
    EXPECT_FALSE(tuplets.empty());
    painter.setPen(QPen(Qt::darkCyan, 3));
    for (const CTuplet& t : tuplets) {
        painter.drawRect(t.rect.left, t.rect.top, t.rect.right - t.rect.left, t.rect.bottom - t.rect.top);
        painter.drawText(t.numberRect.left, t.numberRect.top - 4, QString::number(t.number));
    }
    painter.end();
    EXPECT_TRUE(overlay.save(QString::fromStdString(vl::test::programDir()) + "/spanners-overlay.png"));
}

// dev-l3-003, the system of measures 11 and 12: the bass stave's second triplet has its "3" between the
// staves, touching the box under the beam of the treble group above it. Whether the page's words are read
// first (the run's Text box) or not, both bass triplets keep their numbers and the treble group gets none.
TEST(SpannerCorpus, ATupletNumberAmongThePagesWordsStaysWithItsOwnGroup)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    for (const bool words : {false, true}) {
        SCOPED_TRACE(words ? "words read" : "no words");
        vl::test::RecognitionSettings settings;
        settings.program().SetSettingBool(515, words);
        std::vector<CTuplet> tuplets;
        int staves = 0;
        recognizeSpanners(dir + "/dev-l3-003/page-1.tif", nullptr, &staves, &tuplets);
        // The stave numbers 10 and 11 below count through the whole page, so they mean the
        // intended staves only if all 14 were found.
        ASSERT_EQ(staves, 14);
        std::vector<int> bass;
        for (const CTuplet& t : tuplets) {
            const int middle = (t.numberRect.left + t.numberRect.right) / 2;
            if (t.stave == 11)
                bass.push_back(middle);
            // True for a number box that overlaps columns 600 to 800, even partly.
            EXPECT_FALSE(t.stave == 10 && t.numberRect.right > 600 && t.numberRect.left < 800)
                << "the treble group over the bass triplet holds a number at " << middle;
        }
        ASSERT_EQ(bass.size(), 2u);
        // Sorted by column so that the checks don't depend on the order in which the groups were
        // found.
        std::sort(bass.begin(), bass.end());
        EXPECT_NEAR(bass[0], 401, 20);
        EXPECT_NEAR(bass[1], 745, 20);
    }
}
