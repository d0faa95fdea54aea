#pragma once
// A scored grid (tests/elements/ScoreGridOf.h) into which tests put vertical events with rests or stems and
// spanners; operations draw ids from the document's counter, which starts above the grid's ids. Slurs,
// ties and beams can be put in directly, and the score written to a file and read back. The grid is a
// parameter: ScoreGrid in the application's document, or ScoreGridOf a document of the model alone.

#include "elements/BeamChunkData.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/ScoreFile.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGridOf.h"
#include "tests/score/GridFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace vl::test {

template <class GridType> struct SpannerFixtureOf : GridType
{
    using GridType::at;
    using GridType::document;
    using GridType::nextId;
    using GridType::staff;

    static constexpr std::uint32_t kMiddleLine = 0x80000 | 0x8004;

    explicit SpannerFixtureOf(int staffCount = 1, int systemCount = 3) : GridType(staffCount, systemCount)
    {
        *document.GetIdCounter() = 5000;
    }

    // A column at the position holding a rest of the code in the slot.
    CRestChunk* AddRest(int staff, int system, std::uint32_t position, int code, int slot = 0)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        event->AttachToMeasure(at(staff, system));
        auto* rest = new CRestChunk(nextId++, code, 0);
        rest->SetVoiceSlot(slot);
        EXPECT_TRUE(rest->SetVerticalEvent(event));
        return rest;
    }

    CStaff* Staff() { return staff(0); }

    // An event at the position (a new one when the measure has none there) with a stem of the code in
    // the voice slot holding one head at the step position.
    CStemChunk* AddStem(CMeasure* measure, std::uint32_t position, std::uint32_t head = kMiddleLine,
                        int slot = 0, int code = 5)
    {
        CVerticalEventChunk* event = nullptr;
        for (CMeasureChunk* element : measure->GetChunks())
            if (element->GetTag() == makeTag("vert") && element->GetPosition() == position)
                event = static_cast<CVerticalEventChunk*>(element);
        if (!event) {
            event = new CVerticalEventChunk(nextId++);
            event->SetPosition(position);
            event->AttachToMeasure(measure);
        }
        auto* stem = new CStemChunk(nextId++, code, 0);
        stem->SetVoiceSlot(slot);
        EXPECT_TRUE(stem->SetVerticalEvent(event));
        stem->AddNote(new CNoteChunk(nextId++, head, 0));
        return stem;
    }
    static CNoteChunk* Head(CStemChunk* stem) { return stem->GetNotes().front(); }

    CSlurChunkData* AddSlur(CMeasure* begin, std::uint32_t beginPosition, CMeasure* end,
                            std::uint32_t endPosition)
    {
        auto* slur = new CSlurChunkData(nextId++);
        slur->SetStaff(Staff());
        for (auto [measure, position, tag] : {std::tuple{begin, beginPosition, makeTag("slu[")},
                                              std::tuple{end, endPosition, makeTag("slu]")}}) {
            auto* anchor = new CLongChunkEnd(nextId++, tag);
            anchor->SetPosition(position);
            anchor->AttachToMeasure(measure);
            slur->AttachAnchor(anchor);
        }
        return slur;
    }
    CTieChunkData* AddTie(CNoteChunk* from, CNoteChunk* to)
    {
        auto* tie = new CTieChunkData(nextId++);
        tie->SetStaff(Staff());
        tie->AddNote(from);
        tie->AddNote(to);
        return tie;
    }
    CBeamChunkData* AddBeam(std::initializer_list<CStemChunk*> stems)
    {
        auto* beam = new CBeamChunkData(nextId++);
        beam->SetStaff(Staff());
        for (CStemChunk* stem : stems)
            beam->AddStem(stem);
        return beam;
    }
    // The staff's spanners rebuilt and arranged, as after loading.
    void Arrange()
    {
        Staff()->RebuildSpanners();
        for (CLongChunkData* data : Staff()->GetSpanners())
            data->Arrange();
    }

    // The score written to a file and read into a new document.
    std::unique_ptr<CScore> Reload()
    {
        const std::string path = folder.file("spanners.zar");
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(*document.GetScore(), path.c_str(), message)) << message.c_str();
        auto loaded = vl::readScoreFile(path.c_str(), &loadedDocument, message);
        EXPECT_TRUE(loaded) << message.c_str();
        return loaded;
    }

    TempDir folder;
    typename GridType::DocumentType loadedDocument;
    // Changes without undo.
    CUndoTransaction direct{nullptr, nullptr, nullptr};
};

template <class T> T* findSpanner(const CStaff* staff, const char (&tag)[5], int nth = 0)
{
    for (CLongChunkData* data : staff->GetSpanners())
        if (data->GetTag() == makeTag(tag) && nth-- == 0)
            return dynamic_cast<T*>(data);
    return nullptr;
}

} // namespace vl::test
