// Recognition runs: threads take pages in list order, results are committed in page order whatever
// thread finishes first, failed pages are reported and skipped, and the resolution questions.
#include "elements/DurationChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "host/ProgressSink.h"
#include "host/QuestionSink.h"
#include "host/RecognitionProgress.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "images/StaffGeometry.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogManager.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/images/StaffPages.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

class TestSlot : public IProgressSink
{
public:
    void BeginStage(int) override {}
    void Step(int) override {}
    void EndStage() override {}
    void SetStatusText(const CString& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
    }
    void SetStatusTextId(UINT) override {}
    CString GetStatusText() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    BOOL IsCancelled() const override { return m_cancelled.load(); }
    void Cancel() { m_cancelled.store(true); }

private:
    mutable std::mutex m_mutex;
    CString m_text;
    std::atomic<bool> m_cancelled{false};
};

class TestProgress : public IRecognitionProgress
{
public:
    explicit TestProgress(int threads) : m_slots(std::size_t(threads)) {}
    int GetSlotCount() const override { return int(m_slots.size()); }
    IProgressSink* GetSlot(int i) const override
    {
        return i >= 0 && i < GetSlotCount() ? const_cast<TestSlot*>(&m_slots[std::size_t(i)]) : nullptr;
    }
    void ResetSlot(int) override {}
    BOOL IsAborted() const override { return m_aborted.load(); }
    void Abort() override
    {
        m_aborted.store(true);
        for (auto& slot : m_slots)
            slot.Cancel();
    }
    void PageFinished() override { ++pagesDone; }
    void RestartPages(int, int) override {}
    void SetStatusTextId(UINT id) override { lastStatus.store(id); }

    std::atomic<int> pagesDone{0};
    std::atomic<UINT> lastStatus{0};

private:
    std::vector<TestSlot> m_slots;
    std::atomic<bool> m_aborted{false};
};

// Answers boxes with `answer` and two-button warnings with `choice`, and counts them.
class TestQuestions : public IQuestionSink
{
public:
    int AskQuestion(const CString& text, const CString&, UINT) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        boxes.push_back(text.str());
        return answer;
    }
    int AskChoice(const CString& text, const CString&, const CString&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        choices.push_back(text.str());
        return choice;
    }
    int answer = IDOK;
    int choice = 2;
    std::vector<std::string> boxes, choices;

private:
    std::mutex m_mutex;
};

std::vector<std::string> corpusPages()
{
    std::vector<std::string> pages;
    const std::string root = vl::test::omrDir();
    if (root.empty())
        return pages;
    for (const char* name :
         {"dev-l1-001/page-1.tif", "dev-l2-001/page-1.tif", "dev-l3-001/page-1.tif", "dev-l4-001/page-1.tif"})
        if (std::filesystem::exists(root + "/" + name))
            pages.push_back(root + "/" + name);
    return pages;
}

// A list as the recognition dialog hands it over: a part item, then the pages.
std::unique_ptr<CRecogList> pageList(const std::vector<std::string>& files)
{
    auto list = std::make_unique<CRecogList>();
    list->AddItem(std::make_unique<CRecogItem>("Part", 0, std::make_unique<CRecogList>()));
    for (const std::string& file : files)
        list->AddItem(std::make_unique<CRecogItem>(file.c_str(), 1));
    list->MeasurePages();
    return list;
}

std::vector<BYTE> saved(CScore& score)
{
    CScoreWriteStream out;
    EXPECT_TRUE(score.Write(out));
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

std::vector<std::string> imageNames(const CScore& score)
{
    std::vector<std::string> names;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CPartImageList& images = score.GetPart(p)->GetImages();
        for (int i = 0; i < images.GetCount(); ++i)
            names.push_back(images.GetAt(i) ? images.GetAt(i)->fileName.str() : std::string());
    }
    return names;
}

// A blank page of the given size and resolution, written as a one-bit TIFF.
std::string blankPage(const std::string& folder, const char* name, int width, int height, int dpi)
{
    vl::test::ImagePtr image = vl::test::blankBilevel(height, width);
    RasterImage* raw = image.get();
    SetHandleResolution(&raw, std::uint32_t(dpi), 1, std::uint32_t(dpi), 1, kUnitPerInch);
    const std::string path = folder + "/" + name;
    RasterImage* pages[] = {image.get()};
    EXPECT_EQ(SaveImagesAsFile(path.c_str(), pages, 1, kFormatTiffNone), 0);
    return path;
}

struct RunFixture : ::testing::Test
{
    vl::test::RecognitionSettings settings;
};

TEST_F(RunFixture, ThreadCountsSaveTheSameScore)
{
    const std::vector<std::string> files = corpusPages();
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    std::vector<BYTE> first;
    for (int threads : {1, 2, 4}) {
        auto list = pageList(files);
        CScore target;
        CRecogManager manager(list.get(), &target, 0);
        TestProgress progress(threads);
        ASSERT_TRUE(manager.Run(&progress)) << threads;
        EXPECT_EQ(progress.pagesDone.load(), int(files.size()));
        EXPECT_EQ(progress.lastStatus.load(), 272u);
        ASSERT_EQ(target.GetPartCount(), 1);
        EXPECT_EQ(imageNames(target), files);
        TRecogSummary summary;
        ASSERT_TRUE(manager.GetSummary(summary));
        EXPECT_EQ(summary.pages, int(files.size()));
        EXPECT_GT(summary.lines, 0);
        const std::vector<BYTE> bytes = saved(target);
        if (first.empty())
            first = bytes;
        else
            EXPECT_EQ(bytes, first) << threads << " threads";
    }
}

TEST_F(RunFixture, ASlowFirstPageStillComesFirst)
{
    const std::vector<std::string> files = corpusPages();
    if (files.size() < 2)
        GTEST_SKIP() << "no corpus";
    auto list = pageList(files);
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    manager.m_beforePage = [&files](const TRecogPageJob& job) {
        if (job.path.str() == files.front())
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    TestProgress progress(int(files.size()));
    ASSERT_TRUE(manager.Run(&progress));
    EXPECT_EQ(imageNames(target), files);
    // Images of merged pages are counted after the pages before them.
    const CSystemManager& grid = target.GetPart(0)->GetSystemManager();
    EXPECT_GE(grid.GetSystemCount(), int(files.size()));
}

// A triplet whose number a hairpin crosses, in a measure where the lower voice's first quarter stands beside
// the upper voice's dotted quarter on the same step (two systems cut from a MuseScore page, the lower stave's
// fourth measure): the set-apart column puts the upper voice's later notes late, but the voice's own lengths
// run past the measure by what its three beamed eighths give back, and they become a triplet.
TEST_F(RunFixture, AMissedTripletBesideAUnisonIsMade)
{
    // Tuplets read as the program reads them by default: triplets only.
    settings.program().SetSettingBool(CRecogManager::kTupletsSetting, true);
    settings.program().SetSettingBool(CRecogPageResult::kLimitToTripletsSetting, true);
    auto list = pageList(
        {vl::test::sourceDir() + "/tests/data/recognition/engraved/triplet-under-a-hairpin-musescore.tif"});
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    TestProgress progress(1);
    ASSERT_TRUE(manager.Run(&progress));
    const CSystemManager& grid = target.GetPart(0)->GetSystemManager();
    ASSERT_GT(grid.GetSystemCount(), 3);
    const CMeasure* measure = grid.GetSystem(3)->GetMeasureAt(1);
    ASSERT_NE(measure, nullptr);
    std::vector<std::size_t> triplets;
    for (CLongChunkData* data : grid.GetStaff(1)->GetSpanners())
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data);
            tuplet && !tuplet->GetElements().empty() &&
            tuplet->GetElements().front()->GetVerticalEvent()->GetMeasure() == measure)
            triplets.push_back(tuplet->GetElements().size());
    EXPECT_EQ(triplets, std::vector<std::size_t>{3});
}

// Two lines cut from a MuseScore page whose first line ends in a measure with its one whole note erased:
// the empty measure before the next line's repeated key signature is a measure of its own, not a column
// of a courtesy key that was missed, and the next line's measures keep their numbers.
TEST_F(RunFixture, AnEmptyMeasureEndingALineStays)
{
    auto list = pageList({vl::test::sourceDir() +
                          "/tests/data/recognition/systems/musescore-line-ending-in-an-empty-measure.tif"});
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    TestProgress progress(1);
    ASSERT_TRUE(manager.Run(&progress));
    const CSystemManager& grid = target.GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 6);
    std::map<std::uint32_t, int> tags;
    grid.GetSystem(2)->CountTags(tags);
    EXPECT_EQ(tags[vl::makeTag("vert")], 0);
    tags.clear();
    grid.GetSystem(3)->CountTags(tags);
    EXPECT_GT(tags[vl::makeTag("vert")], 0);
}

TEST_F(RunFixture, FailedPagesAreReportedAndTheRunGoesOn)
{
    const std::vector<std::string> files = corpusPages();
    if (files.size() < 2)
        GTEST_SKIP() << "no corpus";
    vl::test::TempDir temp;
    const std::string blank = blankPage(temp.path(), "blank.tif", 2550, 3300, 300);
    std::vector<std::string> pages = {files[0], blank, "/no/such/file.tif", files[1]};
    auto list = pageList(pages);
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    TestQuestions questions;
    manager.SetQuestionSink(&questions);
    // A page that throws fails alone.
    manager.m_beforePage = [&files](const TRecogPageJob& job) {
        if (job.path.str() == files[1])
            throw std::runtime_error("page broke");
    };
    // Every page is told once when done with, the recognized one with the time of each stage.
    std::vector<std::pair<std::string, bool>> done;
    TRecogStageTimes recognizedTimes;
    manager.m_afterPage = [&](const TRecogPageJob& job, bool recognized) {
        done.emplace_back(job.path.str(), recognized);
        if (recognized)
            recognizedTimes = job.times;
    };
    TestProgress progress(1);
    ASSERT_TRUE(manager.Run(&progress));
    EXPECT_EQ(imageNames(target), std::vector<std::string>{files[0]});
    EXPECT_EQ(done, (std::vector<std::pair<std::string, bool>>{
                        {files[0], true}, {blank, false}, {"/no/such/file.tif", false}, {files[1], false}}));
    EXPECT_GT(recognizedTimes.prepare, 0.0);
    EXPECT_GT(recognizedTimes.barlines, 0.0);
    EXPECT_GT(recognizedTimes.symbols, 0.0);
    EXPECT_GT(manager.GetFinishSeconds(), 0.0);
    // Each failed page is named with its reason and what the user can do about it.
    ASSERT_EQ(questions.boxes.size(), 3u);
    EXPECT_EQ(questions.boxes[0], "Recognition failed for page blank.tif, p. 1\n\nNo staves were found on the "
                                  "page.\nOpen the page in the image editor, straighten it with Deskew (or scan "
                                  "it again straight), save it and recognize it again.");
    EXPECT_EQ(questions.boxes[1], "Recognition failed for page file.tif, p. 1\n\nThe page image could not be "
                                  "read as a black-and-white page.\nCheck the image file, or scan the page again "
                                  "at 300 dpi in black and white or greyscale.");
    EXPECT_EQ(questions.boxes[2], "Recognition failed for page " + files[1].substr(files[1].find_last_of('/') + 1) +
                                      ", p. 1\n\nThe work on the page stopped with an error.\nLook at the page "
                                      "in the image editor: the staves may be cut off at the edges or joined by "
                                      "dirt.");
    const std::vector<TRecogPageJob>& failed = manager.GetFailedPages();
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0].failure, EPageFailure::kNoStaves);
    EXPECT_EQ(failed[1].failure, EPageFailure::kUnreadable);
    EXPECT_EQ(failed[2].failure, EPageFailure::kError);
}

// Why a page failed, for each reason: the tilt a page was measured with is named.
TEST(RecogFailureText, NamesTheReasonAndTheRemedy)
{
    TRecogPageJob job;
    EXPECT_TRUE(RecogFailureText(job).IsEmpty());
    const struct
    {
        EPageFailure failure;
        int skew;
        const char* reason;
    } cases[] = {
        {EPageFailure::kTooSmall, 0, "The page image is too small for its staves to be read.\n"},
        {EPageFailure::kNoStaves, 0, "No staves were found on the page.\nOpen the page in the image editor"},
        {EPageFailure::kNoStaves, 20, "No staves were found on the page: it is tilted by about 2.9 degrees.\n"},
        {EPageFailure::kNoMeasures, 0, "Staves were found, but no barlines or measures could be made out.\nLook"},
    };
    for (const auto& c : cases) {
        job.failure = c.failure;
        job.measuredSkewSlope = c.skew;
        EXPECT_EQ(RecogFailureText(job).Find(c.reason), 0) << RecogFailureText(job).str();
    }
}

TEST_F(RunFixture, CancelKeepsThePagesDone)
{
    const std::vector<std::string> files = corpusPages();
    if (files.size() < 2)
        GTEST_SKIP() << "no corpus";
    vl::test::TempDir temp;
    const std::string blank = blankPage(temp.path(), "blank.tif", 2550, 3300, 300);
    auto list = pageList({files[0], blank, files[1]});
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    TestQuestions questions;
    questions.answer = IDCANCEL;
    manager.SetQuestionSink(&questions);
    TestProgress progress(1);
    ASSERT_TRUE(manager.Run(&progress));
    EXPECT_TRUE(progress.IsAborted());
    EXPECT_EQ(imageNames(target), std::vector<std::string>{files[0]});
}

TEST_F(RunFixture, GroupMarkersStartPartsAndAloneGiveNoScore)
{
    const std::vector<std::string> files = corpusPages();
    if (files.size() < 3)
        GTEST_SKIP() << "no corpus";
    auto list = std::make_unique<CRecogList>();
    list->AddItem(std::make_unique<CRecogItem>("A", 0, std::make_unique<CRecogList>()));
    list->AddItem(std::make_unique<CRecogItem>(files[0].c_str(), 1));
    list->AddItem(std::make_unique<CRecogItem>(files[1].c_str(), 1));
    list->AddItem(std::make_unique<CRecogItem>("B", 0, std::make_unique<CRecogList>()));
    list->AddItem(std::make_unique<CRecogItem>(files[2].c_str(), 1));
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    TestProgress progress(2);
    ASSERT_TRUE(manager.Run(&progress));
    ASSERT_EQ(target.GetPartCount(), 2);
    EXPECT_EQ(target.GetPart(0)->GetImages().GetCount(), 2);
    EXPECT_EQ(target.GetPart(1)->GetImages().GetCount(), 1);
    EXPECT_EQ(target.GetPart(0)->GetPageTemplates().GetRecognizedPages().size(), 2u);

    auto markers = std::make_unique<CRecogList>();
    markers->AddItem(std::make_unique<CRecogItem>("A", 0, std::make_unique<CRecogList>()));
    markers->AddItem(std::make_unique<CRecogItem>("B", 0, std::make_unique<CRecogList>()));
    CScore empty;
    CRecogManager none(markers.get(), &empty, 0);
    EXPECT_FALSE(none.Run(&progress));
    EXPECT_EQ(empty.GetPartCount(), 0);
    CRecogManager noList(nullptr, &empty, 0);
    EXPECT_FALSE(noList.Run(&progress));
}

// Preparation of low-resolution pages: the rescale question once per run, the rescan question, and a
// header without a resolution.
TEST_F(RunFixture, ResolutionQuestions)
{
    vl::test::TempDir temp;
    // 1275 x 1650 at 150 dpi: 8.5 x 11 inches.
    const std::string wide = blankPage(temp.path(), "wide.tif", 1275, 1650, 150);
    const std::string narrow = blankPage(temp.path(), "narrow.tif", 1200, 1650, 150);
    auto list = pageList({wide, wide, narrow});
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    TestQuestions questions;
    questions.choice = 1;
    manager.SetQuestionSink(&questions);

    TRecogPageJob job;
    ASSERT_EQ(manager.TakeNextPage(job, false), CRecogManager::Taken::kPage);
    ASSERT_EQ(questions.choices.size(), 1u);
    const int newDpi = int(150 * std::min(8.5 / 8, 11.0 / 10.5));
    EXPECT_EQ(questions.choices[0],
              "This image was scanned at original 150 dpi and will be rescaled to new " +
                  std::to_string(newDpi) + " dpi.");
    EXPECT_EQ(job.imageHeader->biXPelsPerMeter, LONG(newDpi * 39.37007874015748));
    EXPECT_TRUE(job.newPart);
    EXPECT_EQ(job.paperKind, 0);
    EXPECT_EQ(job.orientation, 0);
    // The answer holds for the run.
    ASSERT_EQ(manager.TakeNextPage(job, false), CRecogManager::Taken::kPage);
    EXPECT_EQ(questions.choices.size(), 1u);
    EXPECT_FALSE(job.newPart);
    // 1200 pixels at 150 dpi is 8 inches: "Rescan" ends the thread's list.
    EXPECT_EQ(manager.TakeNextPage(job, false), CRecogManager::Taken::kEnd);
    ASSERT_EQ(questions.choices.size(), 2u);
    EXPECT_EQ(questions.choices[1].rfind("This image was scanned at original 150 dpi. It should", 0), 0u);
    EXPECT_TRUE(manager.IsRescanRequested());

    // No resolution at all is taken as 300 dpi: no question.
    const std::string bare = blankPage(temp.path(), "bare.tif", 1000, 1000, 300);
    auto bareList = pageList({bare});
    BITMAPINFOHEADER* header = bareList->GetAt(1)->GetPageHolder().GetImageHeader();
    ASSERT_NE(header, nullptr);
    header->biXPelsPerMeter = header->biYPelsPerMeter = 0;
    CRecogManager bareManager(bareList.get(), &target, 0);
    TestQuestions none;
    bareManager.SetQuestionSink(&none);
    EXPECT_EQ(bareManager.TakeNextPage(job, false), CRecogManager::Taken::kPage);
    EXPECT_TRUE(none.choices.empty());
}

// Ink pixels (clear bits in the holder) in a square of `side` at each corner of the held page.
int cornerInk(CGear& holder, int side)
{
    const RasterImage* page = *holder.GetImageHandle();
    const int width = GetImageWidth(page), height = GetImageHeight(page);
    int ink = 0;
    for (int y : {0, height - side})
        for (int x : {0, width - side})
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx)
                    ink += !((GetImageRow(page, y + dy)[(x + dx) >> 3] >> (7 - ((x + dx) & 7))) & 1);
    return ink;
}

// A tilted page is prepared level; the retry turns it by the slope its staves showed, and what a turn
// uncovers at the page's edges is paper.
TEST_F(RunFixture, PreparedPagesLieLevelAndTurnsUncoverPaper)
{
    vl::test::TempDir temp;
    vl::test::StaffLayout layout;
    layout.degrees = 3.0;
    vl::test::ImagePtr staves = vl::test::staffPage(layout);
    RasterImage* raw = staves.get();
    SetHandleResolution(&raw, 300, 1, 300, 1, kUnitPerInch);
    const std::string path = temp.file("tilted.tif");
    ASSERT_EQ(SaveImagesAsFile(path.c_str(), &raw, 1, kFormatTiffGroup4), 0);
    auto list = pageList({path});
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    TRecogPageJob job;
    ASSERT_EQ(manager.TakeNextPage(job, false), CRecogManager::Taken::kPage);
    CGear& holder = job.item->GetHolder();
    EXPECT_NEAR(MeasurePageTilt(*holder.GetImageHandle(), 0, 8.0), 0.0, 0.05);
    EXPECT_GT(vl::test::lineSharpness(*holder.GetImageHandle(), layout), 0.9);
    EXPECT_EQ(cornerInk(holder, 8), 0);
    // The retry turns the page by the drift the staves showed (here 1 row in 20 columns), and leaves it so.
    ASSERT_TRUE(manager.RetryPageRotated(job, 20));
    EXPECT_EQ(job.imageHeader, holder.GetImageHeader());
    EXPECT_NEAR(MeasurePageTilt(*holder.GetImageHandle(), 0, 8.0), std::atan(1.0 / 20) * 180 / M_PI, 0.05);
    EXPECT_EQ(cornerInk(holder, 8), 0);
}

TEST_F(RunFixture, PaperKindsAndOrientation)
{
    vl::test::TempDir temp;
    const std::string page = blankPage(temp.path(), "page.tif", 600, 600, 300);
    struct Case
    {
        double width, height;
        int kind, orientation;
    };
    for (const Case c :
         {Case{8.5, 11.0, 0, 0}, Case{11.69, 8.27, 1, 1}, Case{8.5, 14.0, 2, 0}, Case{11.0, 17.0, 3, 0}}) {
        auto list = pageList({page});
        list->m_pageWidth = c.width;
        list->m_pageHeight = c.height;
        CScore target;
        CRecogManager manager(list.get(), &target, 0);
        TRecogPageJob job;
        ASSERT_EQ(manager.TakeNextPage(job, false), CRecogManager::Taken::kPage);
        EXPECT_EQ(job.paperKind, c.kind) << c.width << " x " << c.height;
        EXPECT_EQ(job.orientation, c.orientation) << c.width << " x " << c.height;
    }
}

} // namespace

namespace {

// A degraded page turned by 1.56 degrees is turned level before its staves are looked for: it is
// recognized on its first attempt, with all its eight systems.
TEST_F(RunFixture, ASkewedPageIsTurnedLevelBeforeItsStavesAreFound)
{
    const std::string root = vl::test::omrDir();
    const std::string page = root + "/dev-l4-001/page-1.deg1.grey.tif";
    if (root.empty() || !std::filesystem::exists(page))
        GTEST_SKIP() << "no corpus";
    auto list = pageList({page});
    CScore target;
    CRecogManager manager(list.get(), &target, 0);
    std::vector<bool> attempts;
    manager.m_beforePage = [&attempts](const TRecogPageJob& job) { attempts.push_back(job.firstAttempt); };
    TestQuestions questions;
    manager.SetQuestionSink(&questions);
    TestProgress progress(1);
    ASSERT_TRUE(manager.Run(&progress));
    EXPECT_EQ(attempts, (std::vector<bool>{true}));
    EXPECT_TRUE(questions.boxes.empty());
    EXPECT_EQ(progress.pagesDone.load(), 1);
    TRecogSummary summary;
    ASSERT_TRUE(manager.GetSummary(summary));
    EXPECT_EQ(summary.lines, 8);
}

} // namespace
