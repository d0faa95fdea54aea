/*
 * Grows a MIDI part by whole systems and takes them away again. An insertion creates the system
 * and then one measure in each track, linked to it; its inverse removes and deletes the system.
 * Both carry the same list of measure ids. AppendSystemsUpTo repeats the insertion inside one
 * transaction, or lets the score create the system when the part belongs to one.
 */
#include "midi/OpMidiSystem.h"

#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "score/Part.h"
#include "score/SystemManager.h"

#include <algorithm>

namespace {

constexpr UINT kStrUndoAddSystem = 44174;
constexpr UINT kStrUndoInsertBarline = 44012;
// Bounds the loop in AppendSystemsUpTo when a tick lies very far out.
constexpr int kMaxAppended = 100000;

} // namespace

COpMidiSystemIns::COpMidiSystemIns(CMidi* song, const CMidiPart* part, std::uint32_t systemId, int index)
    : CMidiAtomOperation(song), m_part(part ? part->GetId() : 0), m_system(systemId), m_index(index)
{
    SetNameId(kStrUndoAddSystem);
}

bool COpMidiSystemIns::Execute()
{
    CMidi* song = GetSong();
    CMidiPart* part = song ? song->FindPartById(m_part) : nullptr;
    // A part linked to a score is refused, as it grows with the score's systems. An id already in
    // use is refused too.
    if (!part || part->IsScoreLinked() || part->FindSystemById(m_system))
        return false;
    // The index is limited to the valid places: with 4 systems, 9 becomes 4 (append) and -1
    // becomes 0.
    CMidiSystem* system = part->CreateSystem(m_system, std::clamp(m_index, 0, part->GetSystemCount()), false);
    const int position = system->GetIndex();
    for (int slot = 0; slot < part->GetTrackCount(); ++slot) {
        // Ids are allocated only for slots that have none yet: the first run fills the list, later
        // runs reuse it.
        if (static_cast<int>(m_measures.size()) <= slot)
            m_measures.push_back(song->AllocateObjectId());
        CMidiTrack* track = part->GetTrack(slot);
        auto* measure = new CMidiMeasure(m_measures[static_cast<size_t>(slot)]);
        // A track with fewer measures than the position gets the new one at its end. If the track
        // refuses it, the measure still belongs to this function.
        if (!track->InsertMeasureAt(std::min(position, track->GetMeasureCount()), measure, system))
            delete measure;
    }
    return true;
}

COperation* COpMidiSystemIns::CreateInverse() const
{
    auto* inverse = new COpMidiSystemDel(GetSong());
    inverse->m_part = m_part;
    inverse->m_system = m_system;
    inverse->m_index = m_index;
    inverse->m_measures = m_measures;
    return inverse;
}

bool COpMidiSystemDel::Execute()
{
    CMidi* song = GetSong();
    CMidiPart* part = song ? song->FindPartById(m_part) : nullptr;
    CMidiSystem* system = part ? part->FindSystemById(m_system) : nullptr;
    if (!system)
        return false;
    // Read before the removal, so that the inverse puts the system back where it really was.
    m_index = system->GetIndex();
    part->RemoveSystem(system, true);
    delete system;
    return true;
}

COperation* COpMidiSystemDel::CreateInverse() const
{
    auto* inverse = new COpMidiSystemIns(GetSong(), nullptr, m_system, m_index);
    inverse->m_part = m_part;
    inverse->m_measures = m_measures;
    return inverse;
}

bool AppendSystemsUpTo(CUndoTransaction* transaction, CMidiPart* part, int tick)
{
    CMidi* song = part ? part->GetSong() : nullptr;
    if (!song)
        return false;
    CPart* scorePart = part->GetScorePart();
    if (!transaction || (part->IsScoreLinked() && !scorePart))
        return part->GetOrAppendSystemAt(tick, true) != nullptr;
    // A score's part grows by the score's measure columns, whose twins the MIDI part then has.
    transaction->Begin(scorePart ? kStrUndoInsertBarline : kStrUndoAddSystem);
    bool grown = true;
    // With a last system ending at 1920, tick 1920 stops the loop and tick 1921 appends another.
    // If the tick is already held, nothing is added and the result is true.
    for (int appended = 0; grown && (!part->GetLastSystem() || part->GetLastSystem()->GetEndTime() + 1 <= tick);
         ++appended) {
        const int before = part->GetSystemCount();
        if (scorePart)
            scorePart->GetSystemManager().CreateSystem(transaction, scorePart->GetSystemManager().GetSystemCount(),
                                                       false);
        else
            transaction->Execute(new COpMidiSystemIns(song, part, song->AllocateObjectId(), before));
        // Gives up when no system was added, when the new one has no length and so brings the end
        // no closer, or at the limit.
        grown = appended < kMaxAppended && part->GetSystemCount() > before && part->GetLastSystem()->GetDuration() >= 1;
    }
    transaction->End();
    return grown;
}
