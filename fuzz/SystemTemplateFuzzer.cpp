// The system template file: any bytes give a table of at most 20 templates of at most 32 staves each,
// and any chosen index copies into a layout without reading outside the table.

#include "score/records/SystemTemplateTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSystemTemplateTable table(nullptr);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    table.Read(in);
    if (table.GetCount() > CSystemTemplateTable::kMaxTemplates)
        std::abort();
    CSystemStaffLayout layout;
    for (int i = -1; i <= table.GetCount(); ++i) {
        if (i >= 0 && i < table.GetCount() &&
            (table.GetTemplate(i).staffCount < 0 ||
             table.GetTemplate(i).staffCount > CSystemTemplate::kMaxStaves))
            std::abort();
        CopySystemTemplateStaves(layout, table, i, i & 1);
    }
    return 0;
}
