// Dynamics marks on the corpus pages (levels 3 and 4, whose truth has pp to ff under its notes) through
// the whole page recognizer: per stave, the marks found of each kind against the truth's (places within a
// stave are not compared), and a sheet of the marks found on one page, each cut from the page with its
// kind (dynamics-marks.png in the build's bin folder).
#include "images/Gear.h"
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/PageLevelling.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/driver/StaffTruth.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The marks the truth names, as the matchers' kinds.
const std::map<QString, EMark> kKinds{{"pp", EMark::PP}, {"p", EMark::P}, {"mp", EMark::MP},
                                      {"mf", EMark::MF}, {"f", EMark::F}, {"ff", EMark::FF}};
const char* const kNames[] = {"pppp", "ppp", "pp", "p", "mp", "fp", "mf", "f", "ff", "fff", "ffff", "sf", "sfz",
                              "Ped", "*"};

struct FoundMark
{
    int stave = 0;
    EMark mark = EMark::P;
    TRect32 rect;
};

// Keeps the marks the page commits (after the marks inside words were dropped).
class MarkKeepingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    std::vector<FoundMark> found;
    int staves = 0;
    void CommitAll(CRecogPageResult& result) override
    {
        staves = StemStoreCount();
        for (int m = 0; m <= int(EMark::Star); ++m) {
            CSymbol& matcher = MarkMatcher(EMark(m));
            for (int i = 0; i < matcher.Count(); ++i)
                found.push_back(FoundMark{matcher.At(i).stave, EMark(m), matcher.At(i).rect});
        }
        CPageLocalizer::CommitAll(result);
    }
};

using Kinds = std::array<int, std::size_t(EMark::Star) + 1>;

std::vector<Kinds> truthMarks(const QJsonObject& page)
{
    std::vector<Kinds> staves;
    for (const QJsonValue& system : page["systems"].toArray())
        for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
            Kinds kinds{};
            for (const QJsonValue& measure : staff.toObject()["measures"].toArray())
                for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                    const auto it = kKinds.find(event.toObject()["dynamic"].toString());
                    if (it != kKinds.end())
                        ++kinds[std::size_t(it->second)];
                }
            staves.push_back(kinds);
        }
    return staves;
}

struct Page
{
    std::vector<FoundMark> marks;
    int staves = 0;
    QImage image; // the page in grey, when asked for
};

Page recognizeMarks(const std::string& file, bool picture)
{
    Page page;
    RasterImage* image = vl::test::loadPage(file);
    if (!image)
        return page;
    // Before the symbol stage erases what it found.
    if (picture) {
        const int width = GetImageWidth(image), height = GetImageHeight(image);
        page.image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const BYTE* row = GetImageRow(image, y);
            for (int x = 0; x < width; ++x)
                page.image.setPixel(x, y, (row[x >> 3] & (0x80 >> (x & 7))) == 0 ? qRgb(0, 0, 0)
                                                                                : qRgb(255, 255, 255));
        }
    }
    vl::test::RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    auto owned = std::make_unique<MarkKeepingLocalizer>(recognizer);
    MarkKeepingLocalizer& localizer = *owned;
    recognizer.SetLocalizer(std::move(owned));
    // The page is levelled and scaled as the program prepares it before its staves are looked for.
    CGear holder;
    vl::TPageLevelling levelling;
    if (holder.SetImageFrom(&image) != 0 || vl::LevelAndScalePage(holder, levelling) != 0) {
        DeleteImage(image);
        return page;
    }
    TRecogPageJob job;
    job.imageHeader = holder.GetImageHeader();
    job.pageNumber = 1;
    job.firstAttempt = false;
    CRecogPageResult result{nullptr, 0};
    result.BeginPart();
    recognizer.RecognizePage(job, nullptr, result);
    page.marks = localizer.found;
    page.staves = localizer.staves;
    DeleteImage(image);
    return page;
}

struct DynamicsCorpusTally
{
    int right = 0, truth = 0, found = 0;
    double recall() const { return truth ? double(right) / truth : 1.0; }
    double precision() const { return found ? double(right) / found : 1.0; }
};

// Per level: marks by kind against the truth, stave by stave; pages whose staves were not all found are
// left out (their staves cannot be matched by index).
std::map<int, DynamicsCorpusTally> measureMarks(bool degraded)
{
    std::map<int, DynamicsCorpusTally> levels;
    for (const auto& file : vl::test::staff_truth::corpusPages(degraded)) {
        const QJsonObject json = vl::test::staff_truth::readJson(file.dir + "/" + file.json);
        const int level = json["level"].toInt();
        if (level < 3 || file.image.find(".bmp") != std::string::npos)
            continue;
        const std::vector<Kinds> truth = truthMarks(json);
        const Page page = recognizeMarks(file.dir + "/" + file.image, false);
        if (page.staves != int(truth.size()))
            continue;
        std::vector<Kinds> found(truth.size());
        for (const FoundMark& m : page.marks)
            if (m.stave >= 0 && m.stave < int(found.size()))
                ++found[std::size_t(m.stave)][std::size_t(m.mark)];
        DynamicsCorpusTally& t = levels[level];
        DynamicsCorpusTally here;
        for (std::size_t s = 0; s < truth.size(); ++s)
            for (std::size_t k = 0; k < Kinds().size(); ++k) {
                here.truth += truth[s][k];
                here.found += found[s][k];
                here.right += std::min(truth[s][k], found[s][k]);
            }
        std::printf("  %s/%s: right %d of %d, found %d\n", file.dir.substr(file.dir.rfind('/') + 1).c_str(),
                    file.image.c_str(), here.right, here.truth, here.found);
        t.right += here.right;
        t.truth += here.truth;
        t.found += here.found;
    }
    for (const auto& [level, t] : levels)
        std::printf("%s level %d dynamics: recall %.3f precision %.3f (%d right of %d, %d found)\n",
                    degraded ? "degraded" : "clean", level, t.recall(), t.precision(), t.right, t.truth, t.found);
    return levels;
}

} // namespace

TEST(DynamicsCorpus, MarksOfTheCleanPages)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    std::map<int, DynamicsCorpusTally> levels = measureMarks(false);
    ASSERT_EQ(levels.size(), 2u);
    // The figures measured, rounded down. What is missed: marks that touch a note head or a lyric, and
    // marks between two staves given to the wrong one.
    EXPECT_GE(levels[3].recall(), 0.76);
    EXPECT_GE(levels[3].precision(), 0.83);
    EXPECT_GE(levels[4].recall(), 0.72);
    EXPECT_GE(levels[4].precision(), 0.91);
}

TEST(DynamicsCorpus, MarksOfTheDegradedPagesAreMeasured)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    // Pages whose staves were all found once levelled; the figures measured, rounded down. Levelled, the
    // turned pages count too, and their marks are the ones most often missed.
    std::map<int, DynamicsCorpusTally> levels = measureMarks(true);
    EXPECT_GE(levels[3].recall(), 0.77);
    EXPECT_GE(levels[3].precision(), 0.82);
    EXPECT_GE(levels[4].recall(), 0.80);
    EXPECT_GE(levels[4].precision(), 0.84);
}

// Marks the first look takes together with a note they touch: an f hanging from a stem's end (dev-l4-004,
// the lower stave of the fourth system) and an mf whose f reaches into the head of an eighth above it
// (dev-l3-002, the lower stave of the last system, where the first look read a p). Once the heads and stems
// are known the gaps beside them are looked at again with the notes wiped.
TEST(DynamicsCorpus, MarksTouchingANoteAreFoundWithTheNotesWiped)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    struct Case
    {
        const char* page;
        int stave;
        EMark mark;
        int left, top; // where the truth's page shows the mark
    };
    const Case cases[] = {
        {"dev-l4-004/page-1.tif", 7, EMark::F, 582, 2086},
        {"dev-l3-002/page-1.tif", 11, EMark::MF, 1369, 2457},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const Page page = recognizeMarks(dir + "/" + c.page, false);
        int found = 0;
        for (const FoundMark& m : page.marks) {
            const bool here = m.stave == c.stave && std::abs(m.rect.left - c.left) < 20 &&
                              std::abs(m.rect.top - c.top) < 30;
            if (!here)
                continue;
            EXPECT_EQ(kNames[int(m.mark)], std::string(kNames[int(c.mark)]));
            ++found;
        }
        EXPECT_EQ(found, 1);
    }
}

// Every mark found on a page, cut out with a margin and labelled with its kind and stave.
TEST(DynamicsCorpus, SheetOfTheMarksOfAPage)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    const Page page = recognizeMarks(dir + "/dev-l3-001/page-1.tif", true);
    ASSERT_FALSE(page.image.isNull());
    constexpr int kCell = 200;
    const int columns = 6, rows = std::max(1, (int(page.marks.size()) + columns - 1) / columns);
    QImage sheet(columns * kCell, rows * kCell, QImage::Format_RGB32);
    sheet.fill(Qt::lightGray);
    QPainter painter(&sheet);
    for (std::size_t n = 0; n < page.marks.size(); ++n) {
        const FoundMark& m = page.marks[n];
        const QRect around(m.rect.left - 30, m.rect.top - 30, m.rect.right - m.rect.left + 60,
                           m.rect.bottom - m.rect.top + 60);
        const QImage cut = page.image.copy(around).scaled(kCell - 10, kCell - 30, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const int x = int(n % columns) * kCell, y = int(n / columns) * kCell;
        painter.drawImage(x + 5, y + 25, cut);
        painter.setPen(Qt::red);
        painter.drawText(x + 5, y + 18,
                         QString("%1 s%2 %3,%4").arg(kNames[int(m.mark)]).arg(m.stave).arg(m.rect.left).arg(m.rect.top));
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString(vl::test::programDir()) + "/dynamics-marks.png"));
}
