#pragma once
// What a recognition run reports to: one progress sink per recognition thread, the page counters, the
// status line and the run-wide abort. The application's multi-thread progress dialog implements it; the
// run never names the dialog, so it runs without windows (tests, batch runs).

#include "platform/core/Types.h"

class IProgressSink;

class IRecognitionProgress
{
public:
    // One slot per recognition thread the run may start (at least 1).
    virtual int GetSlotCount() const = 0;
    // The sink of slot i; null for an index out of range.
    virtual IProgressSink* GetSlot(int i) const = 0;
    // Empty status line, no stages, position 0.
    virtual void ResetSlot(int i) = 0;
    virtual BOOL IsAborted() const = 0;
    // Sets the abort flag and every slot's cancel flag.
    virtual void Abort() = 0;
    // Counted after every recognized page.
    virtual void PageFinished() = 0;
    // The overall bar starts again: `done` of `total` pages, the elapsed time from now.
    virtual void RestartPages(int done, int total) = 0;
    virtual void SetStatusTextId(UINT id) = 0;

protected:
    ~IRecognitionProgress() = default;
};
