#pragma once
// CRecogRect: where a measure or element was found on its scanned page: a rectangle and the page index,
// -1 when it comes from no page.

#include "platform/core/Types.h"

#include <cstdint>

class CScoreReadStream;
class CScoreWriteStream;

class CRecogRect
{
public:
    void Reset() { *this = CRecogRect{}; }
    bool HasPage() const { return m_page != -1; }
    // i16 page index; the four edges follow only when it is not -1.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    bool operator==(const CRecogRect&) const = default;

    std::int16_t m_page = -1;
    std::uint32_t m_left = 0;
    std::uint32_t m_top = 0;
    std::uint32_t m_right = 0;
    std::uint32_t m_bottom = 0;
};
