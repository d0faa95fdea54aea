// What the page stages find on a corpus page, drawn over it (recognition-overlay.png in the build's bin
// folder; VELMORA_OVERLAY_CASE names another case, VELMORA_OVERLAY_IMAGE another image of it,
// VELMORA_OVERLAY_TABLATURE turns on the tablature setting as the user would): staff lines blue through
// their slices, barlines red, the truth's staff lines as short orange marks at both ends. The page is
// levelled and scaled and its line breaks mended as the run does it (on a turned or rescaled page the
// truth's marks stay where the clean page has its lines). The picture is for looking at; the test holds
// what the driver stages must find on it.

#include "images/Gear.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/LineBreaks.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/PageLevelling.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/SymbolStage.h"
#include "score/Part.h"
#include "score/SystemManager.h"
#include "score/records/PageTemplate.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/driver/StaffTruth.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vl::test::signs::Overlay;

void drawStaves(Overlay& overlay, const TStaveBlock& block)
{
    QPainter painter(&overlay.image);
    painter.setPen(QPen(QColor(40, 80, 230), 3));
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TStaveRecord& record = block.records[s];
        const int slices = record.ValidSliceCount();
        for (int i = 0; i + 1 < slices; ++i) {
            const TStaveSlice &a = record.slices[i], &b = record.slices[i + 1];
            for (int l = 0; l < std::min(TStaveRecord::ValidLineCount(a), TStaveRecord::ValidLineCount(b)); ++l)
                painter.drawLine(a.x, a.lineY[l], b.x, b.lineY[l]);
        }
    }
}

void drawTruth(Overlay& overlay, const vl::test::staff_truth::Truth& truth, double scale)
{
    QPainter painter(&overlay.image);
    painter.setPen(QPen(QColor(255, 140, 0), 3));
    for (const auto& stave : truth.staves)
        for (double row : stave.rows)
            for (int x : {int(stave.left * scale) - 40, int(stave.right * scale) + 10})
                painter.drawLine(x, int(row * scale), x + 30, int(row * scale));
}

int drawBarlines(Overlay& overlay, const TStaveBlock& block, const TBarlineList* table)
{
    int drawn = 0;
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TBarlineList& list = table[BarlineListIndex(block, s)];
        for (int i = 1; i < BarlineCount(list); ++i) {
            const TBarlineRecord& bar = list.slots[i];
            TRect16 box;
            SetRect16(box, bar.left, bar.top, bar.right, bar.bottom);
            overlay.box(box, Qt::red);
            ++drawn;
        }
    }
    return drawn;
}

} // namespace

TEST(RecognitionOverlay, StavesBarlinesAndColumnsOfOnePage)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    const char* name = std::getenv("VELMORA_OVERLAY_CASE");
    const char* image = std::getenv("VELMORA_OVERLAY_IMAGE");
    const std::string folder = dir + "/" + (name ? name : "dev-l2-001") + "/";
    const std::string file = image ? image : "page-1.tif";
    const auto truth = vl::test::staff_truth::readTruth(folder + "page-1.json", file);
    vl::test::RecognitionSettings settings;
    if (std::getenv("VELMORA_OVERLAY_TABLATURE"))
        settings.program().SetSettingBool(531, true);

    RasterImage* page = vl::test::loadPage(folder + file);
    ASSERT_NE(page, nullptr);
    // Levelled and scaled as the run prepares a page before its staves are looked for.
    CGear holder;
    vl::TPageLevelling levelling;
    const bool levelled = holder.SetImageFrom(&page) == 0 && vl::LevelAndScalePage(holder, levelling) == 0;
    DeleteImage(page);
    ASSERT_TRUE(levelled);
    CPageRecognizer recognizer;
    RasterImage* levelledPage = *holder.GetImageHandle();
    ASSERT_NE(vl::test::prepare(recognizer, levelledPage), 0);
    const TPageBitmapInfo info = PageBitmapInfoOf(levelledPage);
    if (MendLineBreaks(info, GetImageBits(levelledPage), *recognizer.GetStaveBlock()) > 0) {
        ASSERT_TRUE(recognizer.GetRunLengthImageToRebuild().Rebuild(info, GetImageBits(levelledPage)));
    }
    TStaveBlock& block = *recognizer.GetStaveBlock();
    recognizer.GetBarlines();
    CRecogPageResult result{nullptr, 0};
    result.BeginPart();
    result.BeginPage(nullptr, 1, CPageTemplate(), 300);
    result.AddStaves(block);
    recognizer.BuildMeasureColumns(block, recognizer.GetBarlineTable(), 1, result);
    const int columns = result.GetPart()->GetSystemManager().GetSystemCount();

    Overlay overlay(recognizer.GetRunLengthImage());
    drawTruth(overlay, truth, levelling.scale);
    drawStaves(overlay, block);
    const int barlines = drawBarlines(overlay, block, recognizer.GetBarlineTable());
    EXPECT_TRUE(overlay.image.save(QString::fromStdString(vl::test::programDir()) + "/recognition-overlay.png"));
    result.EndPage();

    int measures = 0;
    const QJsonObject json = vl::test::staff_truth::readJson(folder + "page-1.json");
    for (const QJsonValue& system : json["systems"].toArray())
        measures += system.toObject()["measure_count"].toInt();
    std::printf("staves %d of %zu, barlines %d, columns %d of %d measures\n", block.ValidCount(),
                truth.staves.size(), barlines, columns, measures);
    EXPECT_EQ(block.ValidCount(), int(truth.staves.size()));
    EXPECT_EQ(columns, measures);
}
