#pragma once
// What long-running model code reports to: nested stages, a status line and the user's Cancel. Model code
// takes a pointer that may be null (tests, batch runs) and then skips every call. Any thread may report;
// each sink is written by one thread at a time.

#include "platform/core/String.h"
#include "platform/core/Types.h"

class IProgressSink
{
public:
    // Opens a sub-stage of n steps that spans the current step of the enclosing stage.
    virtual void BeginStage(int n) = 0;
    virtual void Step(int n) = 0;
    // Returns to the enclosing stage as it stood at BeginStage; the caller normally follows with Step(1).
    virtual void EndStage() = 0;
    virtual void SetStatusText(const CString& text) = 0;
    // The text of a string resource; an id without a text gives an empty line.
    virtual void SetStatusTextId(UINT id) = 0;
    virtual CString GetStatusText() const = 0;
    // Polled by the job, which ends early when the user has cancelled.
    virtual BOOL IsCancelled() const = 0;

protected:
    ~IProgressSink() = default;
};
