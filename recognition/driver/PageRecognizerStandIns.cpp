// Stages that page recognition calls and later work fills in: joining staves into systems, the segment
// staff finder and barline detection. Until then the staves stay unjoined, the segment finder finds
// nothing and no barline is found.
#include "recognition/driver/PageRecognizer.h"

int CPageRecognizer::GetSystems()
{
    return 1;
}

int CPageRecognizer::FindStavesBySegments()
{
    return 0;
}

int CPageRecognizer::GetBarlines()
{
    return 1;
}
