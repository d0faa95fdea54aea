#pragma once
// CChunkFactory: creates the empty object of a record's tag, which then reads its own body. Spanner
// pieces and the score record are never created here: pieces are rebuilt from their data, and the score
// loader reads the score record itself.

#include <cstdint>
#include <unordered_map>

class CScoreObject;

class CChunkFactory
{
public:
    using Creator = CScoreObject* (*)(std::uint32_t tag, std::uint32_t id);

    // The program's table of the kinds that score files hold.
    static const CChunkFactory& Standard();

    void Register(std::uint32_t tag, Creator creator) { m_creators[tag] = creator; }
    bool Knows(std::uint32_t tag) const { return m_creators.count(tag) != 0; }
    // The new object with its loading defaults, or null for a tag the table does not hold.
    CScoreObject* Create(std::uint32_t tag, std::uint32_t id) const;

private:
    std::unordered_map<std::uint32_t, Creator> m_creators;
};
