// Systems, barlines and measure columns on the shared corpus: on every clean page the staves are joined
// into the engraved systems, every measure of every system becomes a measure column and the barlines
// between them carry the engraved kinds. Degraded pages are measured, not judged: their figures are
// printed.
#include "elements/BarlineChunk.h"
#include "images/RasterImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TruthSystem
{
    int staves = 0;
    int measures = 0;
    // Score barline kinds of the top staff: the boundary before each measure and after the last.
    std::vector<int> boundaries;
};

struct PageTruth
{
    std::vector<TruthSystem> systems;
    int stavesPerSystem = 0;
};

int rightKind(const QString& kind)
{
    if (kind == "double")
        return CBarlineChunk::kDouble;
    if (kind == "final")
        return CBarlineChunk::kFinal;
    if (kind == "repeat-end")
        return CBarlineChunk::kRightRepeat;
    return CBarlineChunk::kSingle;
}

PageTruth readPageTruth(const std::string& file)
{
    PageTruth truth;
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return truth;
    const QJsonObject page = QJsonDocument::fromJson(in.readAll()).object();
    truth.stavesPerSystem = int(page["staves_per_system"].toArray().size());
    for (const QJsonValue& value : page["systems"].toArray()) {
        const QJsonObject system = value.toObject();
        TruthSystem s;
        const QJsonArray staves = system["staves"].toArray();
        s.staves = int(staves.size());
        s.measures = system["measure_count"].toInt();
        const QJsonArray measures = staves[0].toObject()["measures"].toArray();
        s.boundaries.assign(std::size_t(measures.size() + 1), CBarlineChunk::kSingle);
        for (int m = 0; m < measures.size(); ++m) {
            const QJsonObject measure = measures[m].toObject();
            int& before = s.boundaries[std::size_t(m)];
            if (measure["barline_left"].toString() == "repeat-start")
                before = before == CBarlineChunk::kRightRepeat ? CBarlineChunk::kDoubleRepeat
                                                               : CBarlineChunk::kLeftRepeat;
            s.boundaries[std::size_t(m + 1)] = rightKind(measure["barline_right"].toString());
        }
        truth.systems.push_back(s);
    }
    return truth;
}

struct CleanPage
{
    std::string dir, json, image;
};

std::vector<CleanPage> pages(bool degraded)
{
    std::vector<CleanPage> found;
    const std::string root = vl::test::omrDir();
    if (root.empty())
        return found;
    std::vector<std::filesystem::path> cases;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.is_directory() && entry.path().filename().string().rfind("dev-", 0) == 0)
            cases.push_back(entry.path());
    std::sort(cases.begin(), cases.end());
    for (const auto& dir : cases)
        for (int page = 1; page <= 2; ++page) {
            const std::string stem = "page-" + std::to_string(page);
            if (!std::filesystem::exists(dir / (stem + ".json")))
                continue;
            const std::vector<std::string> images =
                degraded ? std::vector<std::string>{stem + ".deg1.tif", stem + ".deg1.grey.tif"}
                         : std::vector<std::string>{stem + ".tif", stem + ".bmp"};
            for (const std::string& image : images)
                if (std::filesystem::exists(dir / image)) {
                    found.push_back(CleanPage{dir.string(), stem + ".json", image});
                    break;
                }
        }
    return found;
}

// What the page result holds after recognizing a page: staves per line, columns per line and the
// kinds of the top staff's boundaries.
struct Recognized
{
    bool ok = false;
    std::vector<int> staves, columns;
    std::vector<std::vector<int>> kinds;
    bool located = true;
};

Recognized recognize(const std::string& file)
{
    Recognized out;
    RasterImage* page = vl::test::loadPage(file);
    if (!page)
        return out;
    TRecogPageJob job;
    job.imageHeader = const_cast<BITMAPINFOHEADER*>(GetImageDib(page));
    job.pageNumber = 1;
    job.firstAttempt = false;
    vl::test::RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    CRecogPageResult result{nullptr, 0};
    result.BeginPart();
    out.ok = recognizer.RecognizePage(job, nullptr, result);
    DeleteImage(page);
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    const std::vector<CSystem*>& lines = result.GetLines();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const int first = grid.IndexOfSystem(lines[l]);
        const int end = l + 1 < lines.size() ? grid.IndexOfSystem(lines[l + 1]) : grid.GetSystemCount();
        int shown = 0;
        for (int s = 0; s < lines[l]->GetMeasureCount(); ++s)
            shown += lines[l]->GetMeasureAt(s) && lines[l]->GetMeasureAt(s)->IsShown();
        out.staves.push_back(shown);
        out.columns.push_back(end - first);
        std::vector<int> kinds;
        for (int c = first; c < end; ++c) {
            const CSystem* column = grid.GetSystem(c);
            kinds.push_back(column->GetStartBarline() ? column->GetStartBarline()->GetKind() : 0);
            for (int s = 0; s < column->GetMeasureCount(); ++s)
                if (column->GetMeasureAt(s) && column->GetMeasureAt(s)->IsShown() &&
                    !column->GetMeasureAt(s)->GetRecogRect().HasPage())
                    out.located = false;
        }
        const CSystem* last = grid.GetSystem(end - 1);
        kinds.push_back(last->GetEndBarline() ? last->GetEndBarline()->GetKind() : 0);
        out.kinds.push_back(kinds);
    }
    return out;
}

class BarlineCleanPage : public testing::TestWithParam<int>
{
};

// Every fourth clean page from `first` on.
void CheckCleanPages(int first)
{
    const std::vector<CleanPage> files = pages(false);
    if (files.empty())
        GTEST_SKIP() << "no shared test pages";
    for (std::size_t p = std::size_t(first); p < files.size(); p += 4) {
        const CleanPage& file = files[p];
        SCOPED_TRACE(file.dir + "/" + file.image);
        const PageTruth truth = readPageTruth(file.dir + "/" + file.json);
        const Recognized got = recognize(file.dir + "/" + file.image);
        ASSERT_TRUE(got.ok);
        EXPECT_TRUE(got.located) << "a measure without its place on the page";
        ASSERT_EQ(got.staves.size(), truth.systems.size());
        for (std::size_t s = 0; s < truth.systems.size(); ++s) {
            SCOPED_TRACE("system " + std::to_string(s));
            EXPECT_EQ(got.staves[s], truth.systems[s].staves);
            EXPECT_EQ(got.columns[s], truth.systems[s].measures);
            if (got.columns[s] != truth.systems[s].measures)
                continue;
            // Boundaries inside the line, and the line's end; a line's start barline is shared with the
            // line before it.
            const std::vector<int>& expected = truth.systems[s].boundaries;
            for (std::size_t b = 1; b < expected.size(); ++b) {
                if (b + 1 == expected.size() && s + 1 < truth.systems.size() &&
                    truth.systems[s + 1].boundaries[0] != CBarlineChunk::kSingle)
                    continue;
                EXPECT_EQ(got.kinds[s][b], expected[b]) << "boundary " << b;
            }
            if (expected[0] != CBarlineChunk::kSingle) {
                EXPECT_EQ(got.kinds[s][0], expected[0]) << "line start";
            }
        }
    }
}

TEST_P(BarlineCleanPage, FindsSystemsAndMeasures)
{
    CheckCleanPages(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Quarters, BarlineCleanPage, testing::Range(0, 4));

// The same systems and measures when the segment staff finder (setting 531) finds the staves.
class BarlineCleanPageSegments : public testing::TestWithParam<int>
{
};

TEST_P(BarlineCleanPageSegments, FindsSystemsAndMeasures)
{
    vl::test::SegmentFinderChosen setting;
    CheckCleanPages(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Quarters, BarlineCleanPageSegments, testing::Range(0, 4));

// The mark at the left of a piano system links its two staves; single staves are linked to nothing.
TEST(BarlineStaveLinks, PianoPairsAreLinked)
{
    const std::string root = vl::test::omrDir();
    if (root.empty())
        GTEST_SKIP() << "no shared test pages";
    for (const auto& [name, linked] : {std::pair{"dev-l3-003", true}, std::pair{"dev-l1-001", false}}) {
        SCOPED_TRACE(name);
        RasterImage* page = vl::test::loadPage(root + "/" + name + "/page-1.tif");
        ASSERT_NE(page, nullptr);
        CPageRecognizer recognizer;
        ASSERT_NE(vl::test::prepare(recognizer, page), 0);
        DeleteImage(page);
        ASSERT_EQ(recognizer.GetBarlines(), 1);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        for (int s = 0; s < block.count; ++s) {
            const int expected = !linked ? 0 : s % 2 == 0 ? 4 : 8;
            EXPECT_EQ(block.records[s].firstLinkFlags, expected) << "stave " << s;
        }
    }
}

// Whether each stave of a test page is joined to the stave above and to the one below, as the staff finder
// and the system search leave them (empty when the page could not be prepared).
std::vector<std::pair<bool, bool>> staveJoins(const std::string& file)
{
    std::vector<std::pair<bool, bool>> joins;
    RasterImage* page = vl::test::loadPage(vl::test::sourceDir() + "/tests/data/recognition/" + file);
    if (!page)
        return joins;
    CPageRecognizer recognizer;
    const bool prepared = vl::test::prepare(recognizer, page) != 0;
    DeleteImage(page);
    if (!prepared)
        return joins;
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    for (int s = 0; s < block.count; ++s)
        joins.emplace_back((block.records[s].systemFlags & kStaveJoinedAbove) != 0,
                           (block.records[s].systemFlags & kStaveJoinedBelow) != 0);
    return joins;
}

// A choir system engraved by LilyPond at 23 pt on a page too short for it (close-staves-23pt.ly): its
// staves stand a space or two apart, the treble clefs' tails and tops reaching across most of each gap.
// The bracket at the left still joins all four into one system.
TEST(SystemJoins, StavesNearlyTouchingStayOneSystem)
{
    const auto joins = staveJoins("engraved/close-staves-23pt.tif");
    ASSERT_EQ(joins.size(), 4u);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(joins[std::size_t(s)].first, s > 0) << "stave " << s;
        EXPECT_EQ(joins[std::size_t(s)].second, s < 3) << "stave " << s;
    }
}

// Pages whose systems of two staves are each joined at their start and at no other place.
// - The top of a LilyPond page scanned 4.85 degrees askew and turned level: the turn cut the page's corner
//   off with the bar and brace at the first system's start. The bars across the gap between its staves
//   still make them one system, as the second system's bar does.
// - A clean LilyPond page at 23 pt: stems of ledgered notes and slurs cross the gap between two systems
//   as bars would, but two whole systems make no system of four staves.
// - The last system of a speckled MuseScore page: a white speck cuts the bar at its start two spaces under
//   the upper stave, leaving less than a quarter of the looked-at gap above the cut.
TEST(SystemJoins, PianoSystemsJoinTheirTwoStavesAlone)
{
    const struct
    {
        const char* file;
        std::size_t staves;
    } pages[] = {
        {"barlines/lilypond-turned-page-first-system-lost-its-start.tif", 4},
        {"barlines/lilypond-23pt-piano-page-ledgered-stems-between-systems.tif", 16},
        {"barlines/musescore-white-speck-across-system-bar-under-top-stave.tif", 2},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.file);
        const auto joins = staveJoins(page.file);
        ASSERT_EQ(joins.size(), page.staves);
        for (std::size_t s = 0; s < page.staves; ++s) {
            EXPECT_EQ(joins[s].first, s % 2 == 1) << "stave " << s;
            EXPECT_EQ(joins[s].second, s % 2 == 0) << "stave " << s;
        }
    }
}

// The same 23-pt piano page: in its sixth system a chord's ledgered head hangs below its stem's end, a
// dynamic stands under it and a stem rises from the lower stave beneath: together they fill a column of the
// gap between the staves nearly as far as a bar's piece does, in pieces. Every system keeps its two
// measures.
TEST(SystemJoins, HeadOverDynamicInTheGapIsNoBar)
{
    const Recognized got =
        recognize(vl::test::sourceDir() +
                  "/tests/data/recognition/barlines/lilypond-23pt-piano-page-ledgered-stems-between-systems.tif");
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(got.columns.size(), 8u);
    for (std::size_t s = 0; s < got.columns.size(); ++s) {
        EXPECT_EQ(got.columns[s], 2) << "system " << s;
    }
}

// Degraded pages: systems and measures found against expected.
TEST(BarlineDegradedPages, ReportsFigures)
{
    const std::vector<CleanPage> files = pages(true);
    if (files.empty())
        GTEST_SKIP() << "no shared test pages";
    for (const CleanPage& file : files) {
        const PageTruth truth = readPageTruth(file.dir + "/" + file.json);
        const Recognized got = recognize(file.dir + "/" + file.image);
        int measures = 0, found = 0, matched = 0;
        for (const TruthSystem& s : truth.systems)
            measures += s.measures;
        for (std::size_t s = 0; s < got.columns.size(); ++s) {
            found += got.columns[s];
            if (s < truth.systems.size() && got.columns[s] == truth.systems[s].measures &&
                got.staves[s] == truth.systems[s].staves)
                ++matched;
        }
        std::printf("[figures] %s/%s systems %zu/%zu (%d exact) measures %d/%d\n",
                    std::filesystem::path(file.dir).filename().c_str(), file.image.c_str(),
                    got.columns.size(), truth.systems.size(), matched, found, measures);
    }
}

} // namespace
