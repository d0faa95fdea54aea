#pragma once
// CSynchronizeHint: sent by a MIDI view scrolled horizontally, with the song time at its new position, so
// that the document's other MIDI views move to the same time.

#include "host/Hint.h"

#include <cstdint>

class CSynchronizeHint : public CHint
{
public:
    static constexpr DWORD kCode = 11;

    CSynchronizeHint(std::int32_t reference, std::int32_t time)
        : CHint(kCode), m_time(time), m_reference(reference)
    {
    }
    // Ticks of the MIDI song.
    std::int32_t GetTime() const { return m_time; }
    // A value of the sending view's choice.
    std::int32_t GetReference() const { return m_reference; }

private:
    std::int32_t m_time;
    std::int32_t m_reference;
};
