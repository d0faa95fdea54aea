// Stages that page recognition calls and later work fills in: the segment staff finder, which finds
// nothing until it lands.
#include "recognition/driver/PageRecognizer.h"

int CPageRecognizer::FindStavesBySegments()
{
    return 0;
}
