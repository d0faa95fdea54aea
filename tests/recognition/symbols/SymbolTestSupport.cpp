/*
 * Takes test pages through the page recognizer, collects events and chords from the result, and
 * fills barline lists by hand. A page run loads the image, levels it on request, hands image and
 * settings over in a job, and recognizes into the caller's result. That result must be filled
 * before staffEvents or staffChords walk its part. The barline helpers stand apart from this path
 * and work on a plain slot table.
 */
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "images/Gear.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/PageLevelling.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/records/PageTemplate.h"
#include "tests/support/TempDir.h"

namespace vl::test {

bool recognizeImage(CPageRecognizer& recognizer, RasterImage* image, TRecogPageJob& job)
{
    // This result ends with the call, so the caller learns only whether recognition succeeded.
    CRecogPageResult result{nullptr, 0};
    return recognizeImage(recognizer, image, job, result);
}

bool recognizeImage(CPageRecognizer& recognizer, RasterImage* image, TRecogPageJob& job,
                    CRecogPageResult& result)
{
    // The job holds a pointer to the header, not a copy, so the image must live until
    // RecognizePage returns.
    job.imageHeader = const_cast<BITMAPINFOHEADER*>(GetImageDib(image));
    job.pageNumber = 1;
    job.firstAttempt = false;
    result.BeginPart();
    return recognizer.RecognizePage(job, nullptr, result);
}

bool recognizeEngravedPage(const std::string& name, CRecogPageResult& result, bool tuplets, bool levelled)
{
    return recognizeDataPage("engraved/" + name, result, tuplets, levelled);
}

RasterImage* loadRunPage(const std::string& file, bool levelled, CGear& holder, vl::TPageLevelling& levelling,
                         RasterImage*& loaded)
{
    loaded = loadPage(file);
    if (!loaded)
        return nullptr;
    // Both calls return 0 on success, and the || keeps levelling from running on a holder that did
    // not get the image.
    if (levelled && (holder.SetImageFrom(&loaded) != 0 || vl::LevelAndScalePage(holder, levelling) != 0)) {
        DeleteImage(loaded);
        // Cleared so that the caller is not left with a pointer to the deleted image.
        loaded = nullptr;
        return nullptr;
    }
    return levelled ? *holder.GetImageHandle() : loaded;
}

bool recognizeDataPage(const std::string& path, CRecogPageResult& result, bool tuplets, bool levelled)
{
    // Declared here because the levelled image is reached through the holder, which must outlive
    // the recognition below.
    CGear holder;
    vl::TPageLevelling levelling;
    RasterImage* loaded = nullptr;
    RasterImage* image =
        loadRunPage(sourceDir() + "/tests/data/recognition/" + path, levelled, holder, levelling, loaded);
    if (!image)
        return false;
    RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    TRecogPageJob job;
    job.tuplets = tuplets;
    job.enlargement = levelling.scale;
    job.clearSpecks = levelling.clearSpecks;
    const bool recognized = recognizeImage(recognizer, image, job, result);
    // Deletes what the file gave, not `image`, which with `levelled` comes from the holder.
    DeleteImage(loaded);
    return recognized;
}

std::vector<CVerticalEventChunk*> staffEvents(const CRecogPageResult& result, int staff)
{
    std::vector<CVerticalEventChunk*> events;
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    // A system with no measure for this staff adds nothing; the others follow in system order.
    for (int i = 0; i < grid.GetSystemCount(); ++i)
        if (const CMeasure* measure = grid.GetSystem(i)->GetMeasureAt(staff)) {
            const std::vector<CVerticalEventChunk*> here = measure->GetVerticalEvents();
            events.insert(events.end(), here.begin(), here.end());
        }
    return events;
}

std::vector<const CStemChunk*> staffChords(const CRecogPageResult& result, int staff)
{
    std::vector<const CStemChunk*> chords;
    for (const CVerticalEventChunk* event : staffEvents(result, staff)) {
        // One event can yield several chords, one per voice; voices that are not a CStemChunk are
        // dropped.
        std::vector<CDurationChunk*> voices;
        event->CollectVoices(voices);
        for (const CDurationChunk* voice : voices)
            if (const auto* chord = dynamic_cast<const CStemChunk*>(voice))
                chords.push_back(chord);
    }
    return chords;
}

void setNoBarlines(TBarlineList& list)
{
    list = TBarlineList();
    SetBarlineCount(list, 1);
    list.slots[0].right = 1; // the first measure's barline
}

void setBarline(TBarlineList& list, int slot, int left, int top, int right, int bottom, int kind)
{
    // An index outside the table is ignored. The list's count is not touched either, so callers
    // set it with SetBarlineCount.
    if (slot < 0 || slot >= kBarlineSlots)
        return;
    list.slots[slot] = TBarlineRecord{std::int16_t(left), std::int16_t(top), std::int16_t(right),
                                      std::int16_t(bottom), std::int16_t(kind)};
}

TRect16 measureWindow(const TBarlineList& list, int m)
{
    TRect16 window;
    // Barlines at 98..100 and 600..602 in slots 0 and 1 give 100..600 for m = 1; m = 0 has no slot
    // before it.
    SetRect16(window, list.slots[m - 1].right, 0, list.slots[m].left, 0);
    return window;
}

} // namespace vl::test
