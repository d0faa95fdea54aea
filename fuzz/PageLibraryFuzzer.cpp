// The user's page layout library: any bytes read as the library file without crash, and whatever is read
// is written and read back to the same templates.

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/records/PageTemplate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CScoreReadStream in(std::vector<BYTE>(data, data + size), nullptr);
    std::vector<CPageTemplate> library;
    if (!CPageTemplate::ReadLibrary(in, library))
        return 0;
    if (library.size() > CPageTemplate::kMaxLibrarySize)
        std::abort();
    CScoreWriteStream out;
    CPageTemplate::WriteLibrary(out, library);
    CScoreReadStream back(std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength()), nullptr);
    std::vector<CPageTemplate> again;
    if (!CPageTemplate::ReadLibrary(back, again) || again != library)
        std::abort();
    return 0;
}
