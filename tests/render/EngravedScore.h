#pragma once
// A score built in code for drawing tests: a document whose one part has staves x systems of shown
// measures, with helpers that put clefs, keys, times and notes in through the document's transaction,
// lay the part out into pages and draw one page in print mode onto an image.

#include "app/Velmora4Doc.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutPage.h"
#include "tests/score/GridFixture.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace vl::test {

// Duration masks of Measure::InsertNoteAt.
inline constexpr std::uint32_t kWholeMask = 0x200, kHalfMask = 0x100, kQuarterMask = 0x80, kEighthMask = 0x40,
                               kSixteenthMask = 0x20;

struct EngravedScore
{
    EngravedScore(int staves, int systems)
    {
        *document.GetIdCounter() = 1000;
        part = new CPart(10);
        document.GetScore()->AddPart(part);
        growGrid(grid(), staves, systems);
        // An empty part's first column is narrow; music wants the room of the others.
        grid().GetSystem(0)->SetWidth(CSystem::kDefaultWidth);
        for (int y = 0; y < systems; ++y)
            for (int s = 0; s < staves; ++s)
                measure(s, y)->SetShown(true);
    }

    CSystemManager& grid() { return part->GetSystemManager(); }
    CMeasure* measure(int staff, int system) { return grid().GetSystem(system)->GetMeasureAt(staff); }
    CUndoTransaction& transaction() { return document.GetTransaction(); }
    // The counter holds the last id handed out, as the transaction and the grid draw from it: a new id is
    // the next one, never the counter's own value.
    std::uint32_t newId() { return transaction().NewObjectId(); }

    void begin() { transaction().Begin(1); }
    void end() { transaction().End(); }

    CClefChunk* clef(int staff, int system, std::int32_t kind, std::uint32_t position = 0)
    {
        CClefChunk* clef =
            CClefChunk::CreateInMeasure(&transaction(), measure(staff, system), position, newId());
        if (clef)
            clef->ChangeKind(&transaction(), kind);
        return clef;
    }
    CKeySignatureChunk* key(int staff, int system, std::uint32_t count, std::uint8_t kind)
    {
        CKeySignatureChunk* key =
            CKeySignatureChunk::CreateInMeasure(&transaction(), newId(), measure(staff, system));
        if (key)
            key->ChangeKey(&transaction(), count, kind, 0);
        return key;
    }
    CTimeSignatureChunk* time(int system, std::uint32_t numerator, std::uint32_t denominator)
    {
        CTimeSignatureChunk* time =
            CTimeSignatureChunk::CreateInSystem(&transaction(), grid().GetSystem(system), newId());
        if (time)
            time->Change(&transaction(), numerator, denominator, 0);
        return time;
    }
    CNoteChunk* note(int staff, int system, int pitch, double fraction, std::uint32_t mask, int voice = 0)
    {
        return measure(staff, system)->InsertNoteAt(&transaction(), pitch, fraction, mask, voice);
    }
    // A grace note of the duration code in a column of its own at the position (before the note it
    // ornaments).
    CNoteChunk* grace(int staff, int system, std::uint32_t position, int pitch, std::int32_t code = 5)
    {
        CVerticalEventChunk* event = InsertVerticalEvent(&transaction(), measure(staff, system), position);
        CStemChunk* stem = event ? CStemChunk::CreateInVoice(&transaction(), event, 0, code) : nullptr;
        CNoteChunk* head = stem ? CNoteChunk::CreateInStem(&transaction(), stem, 0x88000) : nullptr;
        if (!head)
            return nullptr;
        event->ChangeGrace(&transaction(), 1);
        head->SetMidiPitch(&transaction(), pitch);
        return head;
    }
    // A tablature note of the tablature pitch (what it plays is an octave lower).
    CTabulatureNoteChunk* tabNote(int staff, int system, int pitch, double fraction, std::uint32_t mask)
    {
        return measure(staff, system)
            ->InsertTabNoteAt(&transaction(), pitch + CTabulatureNoteChunk::kSoundingOffset, fraction, mask,
                              0);
    }
    // A chord on the strings: the pitches from the lowest string up, one a string.
    void tabChord(int staff, int system, double fraction, std::uint32_t mask,
                  std::initializer_list<int> pitches)
    {
        CTabulatureNoteChunk* first = nullptr;
        int string = 0;
        for (int pitch : pitches) {
            CTabulatureNoteChunk* note =
                first ? CTabulatureNoteChunk::CreateInStem(&transaction(), first->GetStem(), string)
                      : tabNote(staff, system, pitch, fraction, mask);
            if (!note)
                return;
            if (first)
                note->ChangeTabPitch(&transaction(), pitch);
            else
                first = note;
            ++string;
        }
    }
    CRestChunk* rest(int staff, int system, double fraction, std::uint32_t mask, int voice = 0)
    {
        return measure(staff, system)->InsertRestAt(&transaction(), fraction, mask, voice);
    }

    // A slur over the notes from one system's position to another's, placed around them.
    CSlurChunkData* slur(int staff, int fromSystem, std::uint32_t from, int toSystem, std::uint32_t to,
                         bool below)
    {
        CSlurChunkData* slur = CSlurChunkData::CreateInStaff(&transaction(), measure(staff, fromSystem), from,
                                                             measure(staff, toSystem), to);
        if (slur)
            slur->PlaceAroundNotes(&transaction(), below);
        return slur;
    }
    CTieChunkData* tie(CNoteBaseChunk* from, CNoteBaseChunk* to, int direction = 0)
    {
        return from && to ? from->CreateTie(&transaction(), to, false, direction) : nullptr;
    }
    CTupletChunkData* tuplet(int staff, int system, std::uint32_t from, std::uint32_t to, int actual,
                             int normal, const char* label)
    {
        CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(&transaction(), measure(staff, system), from,
                                                                measure(staff, system), to);
        if (tuplet) {
            tuplet->ChangeData(&transaction(), actual, normal, CString(label));
            tuplet->CollectElements();
            tuplet->PlaceBracket(&transaction());
        }
        return tuplet;
    }

    // The spacing pass of every system: times, room before and after each column.
    void respace()
    {
        for (int y = 0; y < grid().GetSystemCount(); ++y)
            grid().GetSystem(y)->Respace(&transaction());
    }

    void layOut()
    {
        CScore* score = document.GetScore();
        score->Repaginate(nullptr);
        score->CollectPages();
    }

    // The page drawn in print mode (no cursor, black) at the resolution, on white.
    // extra draws after the page, on the same context (a plate of single operations).
    QImage drawPage(int pageIndex, int dpi,
                    const std::function<void(CScoreDrawContext&, CLayoutPage&)>& extra = nullptr)
    {
        CLayoutPage* page = part->GetPage(pageIndex);
        const double zoom = CScoreDrawContext::PrinterZoom(dpi);
        const CSize size = page ? page->GetPageSize() : CSize(0, 0);
        QImage image(static_cast<int>(size.cx * zoom / 100.0), static_cast<int>(size.cy * zoom / 100.0),
                     QImage::Format_RGB32);
        image.fill(0xffffffff);
        if (!page)
            return image;
        CDC dc;
        dc.attachImage(&image);
        CScoreDrawContext context(&document.GetScore()->GetTextStyles());
        context.SetZoom(zoom);
        context.Reset(4);
        page->RegisterGeometry(context);
        context.BeginDraw(&dc, true, true);
        page->Draw(context, nullptr, 0);
        if (extra)
            extra(context, *page);
        context.EndDraw();
        dc.detachImage();
        return image.convertToFormat(QImage::Format_Grayscale8);
    }

    CVelmora4Doc document;
    CPart* part = nullptr;
};

} // namespace vl::test
