#pragma once
// ITempoChange: what the MIDI side asks of a score element that sets the tempo from its place in a
// measure on (tempo marks and tempo words): the tempo in quarters per minute, the time of the change, and
// the edits it writes back.

#include <cstdint>

class CMeasureChunk;
class CMidiSystem;
class CUndoTransaction;

class ITempoChange
{
public:
    virtual ~ITempoChange() = default;

    virtual int GetTempoInQuarters() const = 0;
    virtual bool SetTempoInQuarters(CUndoTransaction* transaction, int quarters) = 0;
    virtual std::int32_t GetTimePosition() const = 0;
    // To the time the MIDI side gives, in the measure of the element's staff under that MIDI system.
    virtual bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, std::int32_t time) = 0;
};

namespace vl {

// The move shared by the tempo elements: into the measure of the element's staff in the score system of
// the MIDI system when that is another one, then to the position of the time in the (old) measure.
bool MoveTempoElement(CMeasureChunk& element, CUndoTransaction* transaction, CMidiSystem* system,
                      std::int32_t time);

} // namespace vl
