#pragma once
// Where PCM audio goes: a sound card (ALSA) or a WAV file. Wave-out devices and the built-in
// synthesizer write through this interface on their own device threads.

#include "platform/core/Types.h"

#include <cstddef>

namespace vl {

struct PcmFormat
{
    unsigned channels = 2;
    unsigned rate = 44100;
    unsigned bits = 16;
    unsigned frameBytes() const { return channels * bits / 8; }
};

class PcmSink
{
public:
    virtual ~PcmSink() = default;
    // Takes whole frames; a sound card blocks while its buffer is full. False on a device error or when
    // interrupt() cut the write short.
    virtual bool write(const BYTE* data, size_t bytes) = 0;
    // Makes a blocked write return soon; callable from any thread. Takes effect until drop().
    virtual void interrupt() {}
    // Discards what the device still holds and ends an interruption (on the writing thread).
    virtual void drop() {}
    // Frames that have been played (written and no longer queued in the device).
    virtual ULONGLONG framesPlayed() const = 0;
    // True when write() is paced by a device clock; a file takes data at once.
    virtual bool paced() const = 0;
    // Plays or stores what is left and closes; false when data was lost.
    virtual bool finish() = 0;
};

} // namespace vl
