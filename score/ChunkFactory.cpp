#include "score/ChunkFactory.h"

#include "elements/LongChunkEnd.h"
#include "score/TypeTag.h"

using vl::makeTag;

CScoreObject* CChunkFactory::Create(std::uint32_t tag, std::uint32_t id) const
{
    auto found = m_creators.find(tag);
    return found != m_creators.end() ? found->second(tag, id) : nullptr;
}

const CChunkFactory& CChunkFactory::Standard()
{
    // Each element kind enters its tags here as its class lands.
    static const CChunkFactory factory = [] {
        CChunkFactory table;
        const auto anchor = [](std::uint32_t tag, std::uint32_t id) -> CScoreObject* {
            return new CLongChunkEnd(id, tag);
        };
        for (std::uint32_t tag : {makeTag("slu["), makeTag("slu]"), makeTag("dyn["), makeTag("dyn]"),
                                  makeTag("cre["), makeTag("cre]"), makeTag("acc["), makeTag("acc]"),
                                  makeTag("al8["), makeTag("al8]"), makeTag("tri["), makeTag("tri]"),
                                  makeTag("tup["), makeTag("tup]"), makeTag("oss["), makeTag("oss]")})
            table.Register(tag, anchor);
        return table;
    }();
    return factory;
}
