#include "tests/recognition/symbols/SymbolTestSupport.h"

#include "recognition/driver/BarlineTables.h"

namespace vl::test {

void setNoBarlines(TBarlineList& list)
{
    list = TBarlineList();
    SetBarlineCount(list, 1);
    list.slots[0].right = 1; // the first measure's barline
}

} // namespace vl::test
