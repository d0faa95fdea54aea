#include "recognition/run/RecogManager.h"

#include "host/ProgressSink.h"
#include "host/QuestionSink.h"
#include "host/RecognitionProgress.h"
#include "host/settings/PropertiesOwner.h"
#include "images/ImageOps.h"
#include "images/ImageRotate.h"
#include "images/LocalThreshold.h"
#include "images/RasterImage.h"
#include "recognition/run/PageLevelling.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/run/RecogThread.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

bool setting(UINT id)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    return settings && settings->GetSettingBool(id);
}

// Blocks of about a tenth of an inch measure the paper's brightness: wider than any stroke of music.
int recogManagerPaperBlock(const BITMAPINFOHEADER& header)
{
    const long dpi = std::lround((header.biXPelsPerMeter + header.biYPelsPerMeter) * 0.5 * 0.0254);
    return int(std::clamp(dpi / 10, 16L, 64L));
}

} // namespace

CRecogManager::CRecogManager(CRecogList* list, CScore* target, std::uint32_t runOption)
    : m_list(list), m_results(target, runOption)
{
}

CRecogManager::~CRecogManager() = default;

bool CRecogManager::Run(IRecognitionProgress* progress)
{
    if (!m_list)
        return false;
    m_list->ResetIteration();
    m_progress = progress;
    if (m_progress)
        m_progress->SetStatusTextId(258);
    const int n = m_progress ? std::max(m_progress->GetSlotCount(), 1) : 1;

    std::vector<std::unique_ptr<CRecogThread>> threads;
    for (int i = 0; i < n; ++i) {
        auto thread = std::make_unique<CRecogThread>(*this, i);
        if (thread->Start(false, 0))
            threads.push_back(std::move(thread));
    }
    // Only threads that started are waited for; each ends its loop on its own or when the run stops.
    for (auto& thread : threads)
        thread->Join();
    const bool started = !threads.empty();
    threads.clear();
    const CStageClock clock(m_finishSeconds);
    if (!started || !m_results.CommitToScore())
        return false;
    if (m_progress) {
        m_progress->RestartPages(0, 1);
        m_progress->ResetSlot(0);
        m_progress->SetStatusTextId(272);
    }
    m_results.FinishScore(GetSlot(0));
    return true;
}

bool CRecogManager::GetSummary(TRecogSummary& summary) const
{
    return m_results.SumStatistics(summary);
}

int CRecogManager::Ask(const CString& text, const CString& first, const CString& second)
{
    return m_questions ? m_questions->AskChoice(text, first, second) : 2;
}

CRecogManager::Taken CRecogManager::TakeNextPage(TRecogPageJob& job, bool newPart)
{
    for (;;) {
        job = TRecogPageJob();
        job.newPart = newPart;
        job.recognizeText = setting(kTextSetting);
        job.tuplets = setting(kTupletsSetting);
        job.firstAttempt = true;
        CRecogItem* item = m_list ? m_list->GetNext() : nullptr;
        if (!item)
            return Taken::kEnd;
        if (item->IsGroupMarker()) {
            newPart = true;
            continue;
        }
        job.item = item;
        job.path = item->GetPath();
        job.pageNumber = item->GetPageNumber();
        if (PreparePageImage(job))
            return Taken::kPage;
        return m_rescanRequested.load() ? Taken::kEnd : Taken::kUnprepared;
    }
}

bool CRecogManager::PreparePageImage(TRecogPageJob& job)
{
    const CStageClock clock(job.times.prepare);
    job.imageHeader = nullptr;
    // Every way out below without a page is an image that could not be read.
    job.failure = EPageFailure::kUnreadable;
    if (!job.item || job.item->IsGroupMarker())
        return false;
    CGear& holder = job.item->GetPageHolder();
    if (!holder.GetImageHeader() || !holder.GetImageBits())
        return false;
    // Grey and colour pages are thresholded against the paper around each pixel: scans are seldom lit
    // evenly, and the music of the other side may show through.
    if (holder.GetImageHeader()->biBitCount > 1 &&
        ThresholdPageByPaperLevel(holder.GetImageHandle(),
                                  recogManagerPaperBlock(*holder.GetImageHeader())) != 0)
        return false;
    BITMAPINFOHEADER* header = holder.GetImageHeader();
    if (!header || header->biBitCount != 1)
        return false;
    job.imageHeader = header;
    job.pageNumber = job.item->GetPageNumber();

    // The page's resolution as the user knows it (the program's own files store dpi x 39).
    int dpi =
        (DpiFromPelsPerMeter(header->biXPelsPerMeter) + DpiFromPelsPerMeter(header->biYPelsPerMeter) + 1) / 2;
    // A header without a resolution is taken at 300 dpi, as the page recognizer takes it.
    if (dpi <= 0)
        dpi = 300;
    int rescaledDpi = 0;
    if (dpi < 200) {
        const double w = double(header->biWidth) / dpi;
        const double h = double(std::abs(header->biHeight)) / dpi;
        if (w < 8.5) {
            CString text;
            text.Format(CString::Load(384).c_str(), dpi);
            if (Ask(text, CString::Load(385), CString::Load(386)) == 1) {
                m_rescanRequested.store(true);
                job.imageHeader = nullptr;
                return false;
            }
        } else {
            const int newDpi = int(dpi * std::min(w / 8, h / 10.5));
            if (m_rescaleAnswer.load() < 0) {
                CString text;
                text.Format(CString::Load(381).c_str(), dpi, newDpi);
                m_rescaleAnswer.store(Ask(text, CString::Load(382), CString::Load(383)) == 1 ? 1 : 0);
            }
            if (m_rescaleAnswer.load() == 1) {
                header->biXPelsPerMeter = header->biYPelsPerMeter = LONG(newDpi * 39.37007874015748);
                rescaledDpi = newDpi;
            }
        }
    }

    // Every page is turned level and brought to the stages' scale before its staves are looked for; on
    // the retry (a skew slope in the job) the page keeps the turn its staves asked for.
    vl::TPageLevelling levelling;
    // The rescaled resolution is stored in true pixels per metre, which the image library may read a
    // dot high (106 dpi is 4173, its own 107): the page is levelled at the resolution chosen.
    if (vl::LevelAndScalePage(holder, levelling, job.skewSlope == 0, rescaledDpi) != 0)
        return false;
    job.imageHeader = holder.GetImageHeader();
    job.enlargement = levelling.scale;
    job.clearSpecks = levelling.clearSpecks;

    job.pageWidth = m_list ? m_list->m_pageWidth : 0.0;
    job.pageHeight = m_list ? m_list->m_pageHeight : 0.0;
    job.orientation = job.pageWidth > job.pageHeight ? 1 : 0;
    const double longer = std::max(job.pageWidth, job.pageHeight);
    job.paperKind = longer <= 11.0 ? 0 : longer <= 11.7 ? 1 : longer <= 14.0 ? 2 : 3;
    job.failure = EPageFailure::kNone;
    return true;
}

bool CRecogManager::RetryPageRotated(TRecogPageJob& job, int slope)
{
    job.imageHeader = nullptr;
    if (!job.item || slope == 0)
        return false;
    CGear& holder = job.item->GetHolder();
    if (!holder.GetImageBits())
        return false;
    // Staff lines that fall to the right (a positive slope, rows counted downward) are turned back
    // counter-clockwise, which is the positive angle here, as the levelling turns (the turn uncovers
    // paper, as the holder keeps its pages).
    if (TurnBilevelInPlace(*holder.GetImageHandle(), std::atan(1.0 / slope) * 57.29577950560105) != 0)
        return false;
    job.skewSlope = slope;
    return PreparePageImage(job);
}

void CRecogManager::AddFailedPage(const TRecogPageJob& job)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    TRecogPageJob kept;
    kept.path = job.path;
    kept.pageNumber = job.pageNumber;
    kept.failure = job.failure;
    kept.measuredSkewSlope = job.measuredSkewSlope;
    m_failedPages.push_back(kept);
}

void CRecogManager::ResetThreadSlot(int slot)
{
    if (m_progress)
        m_progress->ResetSlot(slot);
}

void CRecogManager::CountPageDone()
{
    if (m_progress)
        m_progress->PageFinished();
}

bool CRecogManager::IsAborted() const
{
    return m_aborted.load() || (m_progress && m_progress->IsAborted());
}

void CRecogManager::Abort()
{
    m_aborted.store(true);
    if (m_progress)
        m_progress->Abort();
}

IProgressSink* CRecogManager::GetSlot(int slot) const
{
    return m_progress ? m_progress->GetSlot(slot) : nullptr;
}
