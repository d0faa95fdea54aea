// Stages that page preparation calls and later work fills in: joining staves into systems and the
// segment staff finder. Until then the staves stay unjoined and the segment finder finds nothing.
#include "recognition/driver/PageRecognizer.h"

int CPageRecognizer::GetSystems()
{
    return 1;
}

int CPageRecognizer::FindStavesBySegments()
{
    return 0;
}
