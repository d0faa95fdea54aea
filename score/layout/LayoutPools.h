#pragma once
// CLayoutPools: the score's pools of layout records that rows and lines of every part draw from.

#include "elements/HitAreaPool.h"
#include "score/layout/LayoutBox.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/StaffBox.h"

struct CLayoutPools
{
    CHitAreaPool areas;
    CLayoutNodePool handles;
    CLayoutBoxPool eventBoxes;
    CStaffBoxPool staffBoxes;
};
