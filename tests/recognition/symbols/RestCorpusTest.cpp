// Rests on the clean and degraded corpus pages of levels 2 to 4 through the whole page recognizer: per
// stave, the rests found of each kind against the truth's (places within a stave are not compared), and
// an overlay of one page with its rests by kind (rests-overlay.png in the build's bin folder).
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/CorpusPageRun.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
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

// Keeps the rests the page commits.
class RestKeepingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    std::vector<TRestRecord> found;
    int staves = 0; // the staves whose stems were searched
    void CommitAll(CRecogPageResult& result) override
    {
        staves = StemStoreCount();
        CPageLocalizer::CommitAll(result);
        for (int i = 0; i < rests.Count(); ++i)
            found.push_back(rests.At(i));
    }
};

int codeOf(const QString& type)
{
    static const std::map<QString, int> codes{{"whole", 2}, {"half", 3},  {"quarter", 4},
                                              {"eighth", 5}, {"16th", 6}, {"32nd", 7}};
    const auto it = codes.find(type);
    return it == codes.end() ? 0 : it->second;
}

// Rests of each kind (codes 2 to 7) per stave of the page, in page order.
std::vector<std::array<int, 8>> truthRests(const QJsonObject& page)
{
    std::vector<std::array<int, 8>> staves;
    for (const QJsonValue& system : page["systems"].toArray())
        for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
            std::array<int, 8> kinds{};
            for (const QJsonValue& measure : staff.toObject()["measures"].toArray())
                for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                    const QJsonObject e = event.toObject();
                    if (e["rest"].toBool() && !e["grace"].toBool())
                        ++kinds[std::size_t(codeOf(e["type"].toString()))];
                }
            staves.push_back(kinds);
        }
    return staves;
}

struct RestCorpusTally
{
    std::array<int, 8> right{}, truth{}, found{};
    int sum(const std::array<int, 8>& a) const
    {
        int n = 0;
        for (int k = 2; k < 8; ++k)
            n += a[std::size_t(k)];
        return n;
    }
    double recall() const { return sum(truth) ? double(sum(right)) / sum(truth) : 1.0; }
    double precision() const { return sum(found) ? double(sum(right)) / sum(found) : 1.0; }
};

// The page's rests, and the page itself in grey under them when `overlay` is given; `staves`: how many
// staves the page was found to have. A degraded page is levelled and scaled first, as the run reads it.
std::vector<TRestRecord> recognizeRests(const std::string& file, QImage* overlay, int* staves = nullptr,
                                        bool levelled = false)
{
    std::vector<TRestRecord> found;
    vl::test::runCorpusPage<RestKeepingLocalizer>(
        file, overlay,
        [&](RestKeepingLocalizer& localizer) {
            if (staves)
                *staves = localizer.staves;
            found = localizer.found;
        },
        false, levelled);
    return found;
}


// Per level: rests by kind against the truth, stave by stave; pages whose staves were not all found are
// left out (their staves cannot be matched by index).
std::map<int, RestCorpusTally> measureRests(bool degraded)
{
    std::map<int, RestCorpusTally> levels;
    for (const auto& page : vl::test::staff_truth::corpusPages(degraded)) {
        if (page.image.find(".tif") == std::string::npos || page.image.find(".grey") != std::string::npos)
            continue;
        const QJsonObject json = vl::test::staff_truth::readJson(page.dir + "/" + page.json);
        const int level = json["level"].toInt();
        if (level < 2)
            continue;
        const std::vector<std::array<int, 8>> truth = truthRests(json);
        std::vector<std::array<int, 8>> found(truth.size());
        int staves = 0;
        const std::vector<TRestRecord> rests =
            recognizeRests(page.dir + "/" + page.image, nullptr, &staves, degraded);
        if (staves != int(truth.size()))
            continue;
        for (const TRestRecord& r : rests)
            if (r.stave >= 0 && r.stave < int(found.size()) && r.value >= 2 && r.value <= 7)
                ++found[std::size_t(r.stave)][std::size_t(r.value)];
        RestCorpusTally& t = levels[level];
        for (std::size_t s = 0; s < truth.size(); ++s)
            for (std::size_t k = 2; k < 8; ++k) {
                t.truth[k] += truth[s][k];
                t.found[k] += found[s][k];
                t.right[k] += std::min(truth[s][k], found[s][k]);
            }
    }
    for (const auto& [level, t] : levels) {
        std::printf("%s level %d rests: recall %.3f precision %.3f; by kind (right/truth/found):",
                    degraded ? "degraded" : "clean", level, t.recall(), t.precision());
        for (int k = 2; k < 8; ++k)
            std::printf(" %d:%d/%d/%d", k, t.right[std::size_t(k)], t.truth[std::size_t(k)],
                        t.found[std::size_t(k)]);
        std::printf("\n");
    }
    return levels;
}

} // namespace

TEST(RestCorpus, RestsOfTheCleanPagesByKind)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    std::map<int, RestCorpusTally> levels = measureRests(false);
    ASSERT_EQ(levels.size(), 3u);
    // The figures measured, rounded down. Level 3's second voices keep their rests above or below the other
    // voice's note groups.
    for (int level : {2, 4}) {
        EXPECT_GE(levels[level].recall(), 0.99) << level;
        EXPECT_GE(levels[level].precision(), 0.99) << level;
    }
    EXPECT_GE(levels[3].recall(), 0.89);
    EXPECT_GE(levels[3].precision(), 0.99);
}

TEST(RestCorpus, RestsOfTheDegradedPagesAreMeasured)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    // Pages whose staves were all found, levelled as the run reads them; the figures measured, rounded
    // down (level 4's precision: a speck read as a rest).
    const std::map<int, std::pair<double, double>> floors{
        {2, {0.97, 0.99}}, {3, {0.95, 0.99}}, {4, {0.96, 0.92}}};
    for (const auto& [level, t] : measureRests(true)) {
        EXPECT_GE(t.recall(), floors.at(level).first) << level;
        EXPECT_GE(t.precision(), floors.at(level).second) << level;
    }
}

TEST(RestCorpus, OverlayOfALevelTwoPage)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    QImage overlay;
    const std::vector<TRestRecord> rests = recognizeRests(dir + "/dev-l2-001/page-1.tif", &overlay);
    ASSERT_FALSE(overlay.isNull());
    EXPECT_FALSE(rests.empty());
    static const QColor kColours[] = {Qt::black, Qt::black, Qt::darkGreen, Qt::green, Qt::blue,
                                      Qt::red,   Qt::magenta, Qt::darkCyan};
    QPainter painter(&overlay);
    for (const TRestRecord& r : rests) {
        painter.setPen(QPen(kColours[std::clamp(r.value, 0, 7)], 3));
        painter.drawRect(r.rect.left - 2, r.rect.top - 2, r.rect.right - r.rect.left + 4,
                         r.rect.bottom - r.rect.top + 4);
        painter.drawText(r.rect.left, r.rect.top - 6, QString::number(r.value));
    }
    painter.end();
    EXPECT_TRUE(overlay.save(QString::fromStdString(vl::test::programDir()) + "/rests-overlay.png"));
}
