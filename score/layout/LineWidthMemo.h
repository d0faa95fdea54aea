#pragma once
// CLineWidthMemo: keeps the look of a part across a change that lays its pages out again (new page
// templates, view commands). It records the width of every line and of the systems in it; afterwards
// every system gets the same share of its new line as it had of its old one.

#include "platform/core/Types.h"

#include <vector>

class CPart;
class CUndoTransaction;
class IProgressSink;

class CLineWidthMemo
{
public:
    // The progress sink may be null.
    CLineWidthMemo(IProgressSink* progress, CPart* part);

    // One record per line in page order, after laying the pages out again when asked. Returns the page
    // count.
    int Record(bool relayoutFirst);
    // Lays the pages out again record by record and resizes each recorded system through the
    // transaction. The change made since Record keeps the part's systems and their order.
    void Apply(CUndoTransaction* transaction);

private:
    struct LineRecord
    {
        LONG lineWidth = 0;
        std::vector<LONG> systemWidths;
    };

    IProgressSink* m_progress;
    CPart* m_part;
    std::vector<LineRecord> m_records;
};
