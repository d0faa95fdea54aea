// Reads arbitrary bytes as the property sets of a score file: the first two bytes give the file version.

#include "app/settings/DocumentCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "score/ScoreReadStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static IPropertiesOwner* document = [] {
        auto* owner = new IPropertiesOwner;
        BuildDocumentPreferences(*owner, {});
        owner->CreateSettingsSet(0);
        return owner;
    }();
    std::vector<BYTE> bytes = {'Z', 'A', 'R', ' '};
    bytes.insert(bytes.end(), data, data + size);
    CScoreReadStream stream(std::move(bytes), nullptr);
    if (stream.ReadHeader())
        document->ReadProperties(stream);
    return 0;
}
