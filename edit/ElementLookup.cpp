/*
 * Finds an element by walking parts, systems, measures and their chunks until an object carries
 * the id. Nothing is cached, so a lookup follows the score as it stands, at the cost of a walk
 * through all of it when the id is absent.
 */
#include "edit/ElementLookup.h"

#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace vl::edit {

CChunk* findElement(const CScore& score, std::uint32_t id)
{
    // 0 is also what newObjectId gives for an unrecorded edit, so it cannot single out an element.
    if (id == 0)
        return nullptr;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CPart* part = score.GetPart(p);
        if (!part)
            continue;
        const CSystemManager& manager = part->GetSystemManager();
        for (int y = 0; y < manager.GetSystemCount(); ++y) {
            const CSystem* system = manager.GetSystem(y);
            for (int m = 0; system && m < system->GetMeasureCount(); ++m) {
                const CMeasure* measure = system->GetMeasureAt(m);
                if (!measure)
                    continue;
                for (CMeasureChunk* element : measure->GetChunks()) {
                    // A new list for each element holds only what that one appends. An object with
                    // the id that is no CChunk is passed over and the search goes on.
                    CScoreObjectList list;
                    element->AppendToList(list);
                    for (CScoreObject* object : list)
                        if (object->GetId() == id)
                            if (CChunk* chunk = dynamic_cast<CChunk*>(object))
                                return chunk;
                }
            }
        }
    }
    return nullptr;
}

} // namespace vl::edit
