#pragma once
// A recognition progress that shows nothing and is never aborted: runs without a dialog (batch tools,
// benchmarks) give it the number of recognition threads they want.

#include "host/ProgressSink.h"
#include "host/RecognitionProgress.h"

#include <algorithm>
#include <cstddef>
#include <vector>

class CSilentProgressSlot final : public IProgressSink
{
public:
    void BeginStage(int) override {}
    void Step(int) override {}
    void EndStage() override {}
    void SetStatusText(const CString&) override {}
    void SetStatusTextId(UINT) override {}
    CString GetStatusText() const override { return CString(); }
    BOOL IsCancelled() const override { return FALSE; }
};

class CSilentRecognitionProgress final : public IRecognitionProgress
{
public:
    explicit CSilentRecognitionProgress(int threads) : m_slots(std::size_t(std::max(threads, 1))) {}
    int GetSlotCount() const override { return int(m_slots.size()); }
    IProgressSink* GetSlot(int i) const override
    {
        return i >= 0 && i < GetSlotCount() ? const_cast<CSilentProgressSlot*>(&m_slots[std::size_t(i)])
                                            : nullptr;
    }
    void ResetSlot(int) override {}
    BOOL IsAborted() const override { return FALSE; }
    void Abort() override {}
    void PageFinished() override {}
    void RestartPages(int, int) override {}
    void SetStatusTextId(UINT) override {}

private:
    std::vector<CSilentProgressSlot> m_slots;
};
