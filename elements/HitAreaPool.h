#pragma once
// CHitAreaPool: the score's shared pool of hit areas; elements keep the indices of their areas.

#include "score/layout/LayoutArea.h"
#include "score/layout/RecordPool.h"

class CHitAreaPool : public CRecordPool<CHitAreaPool, CLayoutArea>
{
public:
    using CRecordPool::CRecordPool;
};
