#pragma once
// MusicXML texts imported into a score of their own, and a plain listing of what the score holds: one
// line per element of each measure, so a test compares the whole result at once.

#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "interchange/musicxml/MusicXmlImport.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <memory>
#include <string>

namespace vl::test {

struct ImportedScore
{
    std::unique_ptr<CScore> score = std::make_unique<CScore>();
    bool ok = false;
    std::string error;
    // What the import changed or left out, one line each ("" for none).
    std::string warnings;

    CPart* part() const { return score->GetPartCount() > 0 ? score->GetPart(0) : nullptr; }
    CSystemManager& grid() const { return part()->GetSystemManager(); }
    CMeasure* measure(int staff, int system) const
    {
        CSystem* s = grid().GetSystem(system);
        return s ? s->GetMeasureAt(staff) : nullptr;
    }
};

inline ImportedScore importText(const std::string& text)
{
    ImportedScore result;
    CUndoTransaction transaction(nullptr, nullptr, result.score->GetIdCounter());
    transaction.SetScoreOverride(result.score.get());
    CMusicXmlImport importer(result.score.get(), nullptr);
    result.ok = importer.ImportBuffer(&transaction, text.data(), text.size(), "test.xml");
    result.error = importer.GetErrorMessage().str();
    if (!importer.GetWarnings().IsEmpty())
        result.warnings = importer.GetWarnings().Format(CString("test.xml")).str();
    return result;
}

// A score-partwise document of one part P1 whose measures are given.
inline std::string onePart(const std::string& measures, const std::string& name = "Music")
{
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\">"
           "<part-name>" +
           name + "</part-name></score-part></part-list><part id=\"P1\">" + measures +
           "</part></score-partwise>";
}

// One "time: v<slot> s<code> <pitch>a<accidental> ...;" per column: the time in 128th notes ("g" for
// grace columns), then each voice's stem ("s") or rest ("r") with its duration code and dots and its heads.
inline std::string describeMeasure(const CMeasure* measure)
{
    std::string out;
    if (!measure)
        return "(none)";
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        // Times in 128th notes (1344 time units) once the import has spaced the columns.
        const std::int32_t time = event->GetTime();
        out += time % 1344 == 0 ? std::to_string(time / 1344) : "t" + std::to_string(time);
        if (event->GetGrace())
            out += "g";
        out += ":";
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const CDurationChunk* element = event->GetVoiceElement(slot);
            if (!element)
                continue;
            out += " v" + std::to_string(slot) + (element->GetTag() == vl::makeTag("rest") ? " r" : " s") +
                   std::to_string(element->GetDurationCode());
            for (int d = 0; d < element->GetDots(); ++d)
                out += ".";
            if (const auto* stem = dynamic_cast<const CStemChunk*>(element))
                for (const CNoteChunk* head : stem->GetNotes()) {
                    out += " " + std::to_string(head->GetMidiPitch(false));
                    if (head->GetAccidental())
                        out += "a" + std::to_string(head->GetAccidental());
                }
        }
        out += ";";
    }
    return out;
}

} // namespace vl::test
