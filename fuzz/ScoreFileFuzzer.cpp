// Loads arbitrary bytes as a score file twice over.
// The whole load path: the score's header and record, the records, parts and grids, fresh ids and the
// finishing steps; a score that loads is written and must load again, and from the second round on
// writing what was loaded is a fixed point (the first round may reorder records under their owners, which
// renumbers them).
// The records alone: id map, links and fresh ids, then the objects written back (each owner writing what
// it owns), with the same fixed point.
// Every score that loads is also played: its MIDI song is built and each part's play order unfolded.
// Seeds: tests/data/score/*.zar and tests/data/score/legacy/*.zar (files below version 512, read by the
// older-file reader; tablature.zar holds tablature stems and notes, beams and a tuplet on them,
// and a guitar chord symbol; pedals-midi.zar every MIDI event element, pedal marks and a pedal line;
// ossia.zar an ossia over three measures of an ossia staff).

#include "midi/Midi.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/PlayOrder.h"
#include "score/ChunkFactory.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using vl::makeTag;

namespace {

const CChunkFactory& fuzzFactory()
{
    return CChunkFactory::Standard();
}

// One load as the loader runs it; the records written back, or nothing when the load failed.
std::vector<BYTE> loadAndWrite(CScoreReadStream& in, bool& ok)
{
    CScoreObjectList list;
    ok = list.ReadRecords(in, fuzzFactory());
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    std::uint32_t counter = 0;
    CIdAssigner assigner;
    assigner.SetCounter(&counter);
    assigner.AssignNewIds(list);
    for (CScoreObject* object : list)
        object->AfterLoad();

    CScoreWriteStream out;
    for (CScoreObject* object : list) {
        if (object->HasOwner())
            continue;
        if (auto* system = dynamic_cast<CSystem*>(object))
            system->WriteRecord(out);
        else if (auto* measure = dynamic_cast<CMeasure*>(object))
            measure->WriteRecord(out, false);
        else if (auto* staff = dynamic_cast<CStaff*>(object))
            staff->WriteRecord(out, false);
        else if (auto* chunk = dynamic_cast<CChunk*>(object))
            chunk->WriteRecord(out, false);
        else if (auto* data = dynamic_cast<CLongChunkData*>(object))
            data->WriteRecord(out);
    }
    list.DeleteAll();
    if (out.HasFailed())
        std::abort(); // records that were read must always fit again
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

// The score file that the loaded score writes; empty when it does not load.
std::vector<BYTE> loadScoreAndWrite(std::vector<BYTE> bytes)
{
    CScoreReadStream in(std::move(bytes), nullptr);
    CScore score;
    CString message;
    if (!score.LoadFromStream(nullptr, in, message))
        return {};
    // Text styles are written with whole name and face fields, so a score record of many short ones may
    // not fit again: such a score cannot be saved, which the writer reports.
    CScoreWriteStream out;
    if (!score.Write(out))
        return {};
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

// A damaged score that loads still renders: the song is built from it and every part's play order is
// unfolded (repeat counts, endings and jump codes come straight from the file).
void renderScore(std::vector<BYTE> bytes)
{
    CScoreReadStream in(std::move(bytes), nullptr);
    CScore score;
    CString message;
    if (!score.LoadFromStream(nullptr, in, message))
        return;
    {
        CMidi song;
        BuildMidiSong(score, song);
        for (int p = 0; p < score.GetPartCount(); ++p) {
            CPlayOrder order;
            score.GetPart(p)->BuildPlayOrder(order);
            (void)order.GetTotalDuration();
        }
    }
}

void fuzzWholeFile(const std::uint8_t* data, size_t size)
{
    const std::vector<BYTE> first = loadScoreAndWrite(std::vector<BYTE>(data, data + size));
    if (first.empty())
        return;
    renderScore(first);
    const std::vector<BYTE> second = loadScoreAndWrite(first);
    if (second.empty() || loadScoreAndWrite(second) != second)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzzWholeFile(data, size);
    CScoreReadStream in(std::vector<BYTE>(data, data + size), nullptr);
    if (!in.ReadHeader() || (in.GetFileTag() != makeTag("ZAR ") && in.GetFileTag() != makeTag("VLMF")) ||
        in.GetVersion() > CScoreReadStream::kCurrentVersion ||
        in.GetVersion() < CScoreReadStream::kFirstChunkedVersion)
        return 0;
    bool ok = false;
    const std::vector<BYTE> first = loadAndWrite(in, ok);

    // What was written reads back without damage, and from then on writes the same bytes again.
    const auto reload = [&](const std::vector<BYTE>& bytes) {
        CScoreWriteStream holder;
        for (BYTE b : bytes)
            holder.Write(b);
        auto stream = CScoreReadStream::FromWriteStream(holder, nullptr);
        std::vector<BYTE> written = loadAndWrite(stream, ok);
        if (!ok)
            std::abort();
        return written;
    };
    const std::vector<BYTE> second = reload(first);
    if (reload(second) != second)
        std::abort();
    return 0;
}
