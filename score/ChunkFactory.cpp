#include "score/ChunkFactory.h"

CScoreObject* CChunkFactory::Create(std::uint32_t tag, std::uint32_t id) const
{
    auto found = m_creators.find(tag);
    return found != m_creators.end() ? found->second(tag, id) : nullptr;
}

const CChunkFactory& CChunkFactory::Standard()
{
    // Each element kind enters its tags here as its class lands.
    static const CChunkFactory factory;
    return factory;
}
