// The event ring buffer shared with the program. Header and records live in one page-locked block; slots
// are indices, so both sides can keep the layout with fixed-width fields.

#include "timerlib/TimerState.h"

#include "platform/thread/LockedMemory.h"

#include <cstring>

namespace vl::timer {

namespace {

// Keeps the record array's byte size well inside 32 bits.
constexpr DWORD kMaxRecords = 0x1000000;

// Wraps from the last slot to base: with base 0 and end 8, slot 7 is followed by 0.
std::uint32_t next(const TimerRingBuffer* b, std::uint32_t slot)
{
    return slot + 1 >= b->end ? b->base : slot + 1;
}

std::uint32_t previous(const TimerRingBuffer* b, std::uint32_t slot)
{
    return slot <= b->base ? b->end - 1 : slot - 1;
}

// A direction of 0 counts as backward here, though timerPass plays no records at all while it is
// 0.
bool forward(const TimerRingBuffer* b)
{
    return b->direction > 0;
}

} // namespace

TimerEventRecord* records(const TimerRingBuffer* buffer)
{
    auto* bytes = reinterpret_cast<BYTE*>(const_cast<TimerRingBuffer*>(buffer)) + sizeof(TimerRingBuffer);
    return reinterpret_cast<TimerEventRecord*>(bytes);
}

TimerRingBuffer* allocBuffer(DWORD count)
{
    // The largest count needs 0x1000000 * 20 = 335,544,320 bytes, so the narrowing to recordMemory
    // below loses nothing.
    if (count == 0 || count > kMaxRecords)
        return nullptr;
    const size_t recordBytes = size_t(count) * sizeof(TimerEventRecord);
    const size_t size = sizeof(TimerRingBuffer) + recordBytes;
    void* block = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!block)
        return nullptr;
    // Locking is best effort: the system may cap locked memory for ordinary users.
    VirtualLock(block, size);
    auto* b = static_cast<TimerRingBuffer*>(block);
    std::memset(b, 0, sizeof *b);
    b->capacity = count;
    b->base = 0;
    b->end = count;
    // Equal heads mark an unused ring; putEvent relies on this to recognise the first record.
    b->forwardHead = b->backwardHead = b->base;
    b->cursor = kTimerNoSlot;
    // A count of 1000 gives a fill limit of 250 records still to play and a history limit of 333
    // already played.
    b->fillLimit = count >> 2;
    b->historyLimit = count / 3;
    b->direction = 1;
    b->headerMemory = sizeof(TimerRingBuffer);
    b->recordMemory = std::uint32_t(recordBytes);
    return b;
}

// Resets positions and counts only. Direction, limits and the pending fields keep their values,
// and old records stay in memory until they are overwritten.
void clearBuffer(TimerRingBuffer* b)
{
    b->overflow = 0;
    b->held = 0;
    b->forwardHead = b->backwardHead = b->base;
    b->cursor = kTimerNoSlot;
    b->ahead = b->behind = 0;
}

void freeBuffer(TimerRingBuffer* b)
{
    // The sizes live inside the block, so they must be read before it is released. The buffer must
    // not be null.
    const size_t size = size_t(b->headerMemory) + b->recordMemory;
    VirtualUnlock(b, size);
    VirtualFree(b, 0, MEM_RELEASE);
}

// Measures the records still to play in the current direction against fillLimit, not held against
// capacity.
bool isFull(const TimerRingBuffer* b)
{
    return (forward(b) ? b->ahead : b->behind) >= b->fillLimit;
}

bool isEmpty(const TimerRingBuffer* b)
{
    return (forward(b) ? b->ahead : b->behind) == 0;
}

void putEvent(TimerRingBuffer* b, const TimerEventRecord& record)
{
    // Must be taken before the first branch moves forwardHead. A first record is entered on both
    // sides, so it can be reached in either direction: with 8 slots it goes to slot 0, the heads
    // become 1 and 7, held is 2, and ahead and behind are 1 each.
    const bool fresh = b->forwardHead == b->backwardHead;
    b->overflow = 0;
    if (b->held >= b->capacity) {
        b->overflow = 1;
        return;
    }
    TimerEventRecord* slots = records(b);
    if (fresh || forward(b)) {
        if (b->ahead >= b->fillLimit) {
            b->overflow = 1;
            return;
        }
        slots[b->forwardHead] = record;
        b->forwardHead = next(b, b->forwardHead);
        ++b->held;
        ++b->ahead;
    }
    if (fresh || !forward(b)) {
        if (b->behind >= b->fillLimit) {
            b->overflow = 1;
            return;
        }
        slots[b->backwardHead] = record;
        b->backwardHead = previous(b, b->backwardHead);
        ++b->held;
        ++b->behind;
    }
}

// Takes the next record in the current direction; a null record pointer just skips it. The cursor
// rests on the slot last taken, so it is moved before the copy.
bool getEvent(TimerRingBuffer* b, TimerEventRecord* record)
{
    if (!b || b->held == 0)
        return false;
    const TimerEventRecord* slots = records(b);
    if (forward(b)) {
        if (b->ahead == 0)
            return false;
        // With nothing taken yet, start on the free slot just before the oldest record, so that
        // the step below lands on that record.
        if (b->cursor == kTimerNoSlot)
            b->cursor = b->backwardHead;
        b->cursor = next(b, b->cursor);
        if (record)
            *record = slots[b->cursor];
        --b->ahead;
        ++b->behind;
        // Forgets the oldest played records beyond the history limit. Without this, held would
        // climb to capacity and putEvent would refuse everything.
        while (b->behind > b->historyLimit) {
            --b->held;
            --b->behind;
            b->backwardHead = next(b, b->backwardHead);
        }
    } else {
        if (b->behind == 0)
            return false;
        if (b->cursor == kTimerNoSlot)
            b->cursor = b->forwardHead;
        b->cursor = previous(b, b->cursor);
        if (record)
            *record = slots[b->cursor];
        ++b->ahead;
        --b->behind;
        while (b->ahead > b->historyLimit) {
            --b->held;
            --b->ahead;
            b->forwardHead = previous(b, b->forwardHead);
        }
    }
    return true;
}

// Finds the same slot getEvent would take but leaves the cursor and counts alone. On false the
// record is left untouched.
bool peekEvent(const TimerRingBuffer* b, TimerEventRecord* record)
{
    std::uint32_t slot;
    if (forward(b)) {
        if (b->ahead == 0)
            return false;
        slot = next(b, b->cursor == kTimerNoSlot ? b->backwardHead : b->cursor);
    } else {
        if (b->behind == 0)
            return false;
        slot = previous(b, b->cursor == kTimerNoSlot ? b->forwardHead : b->cursor);
    }
    if (record)
        *record = records(b)[slot];
    return true;
}

const TimerEventRecord* lastPut(const TimerRingBuffer* b)
{
    if (b->held == 0)
        return nullptr;
    // Each head is the next slot to write, so the newest record lies one step back from it.
    const std::uint32_t slot = forward(b) ? previous(b, b->forwardHead) : next(b, b->backwardHead);
    return &records(b)[slot];
}

void changeDirection(TimerRingBuffer* b)
{
    // Steps once more in the old direction before turning. If slot 5 was taken last, the cursor
    // moves to 6 and the first record taken after the turn is 5 again.
    getEvent(b, nullptr);
    b->direction = -b->direction;
}

// A non-zero value counts one more outstanding message, zero counts one less. The flag rises at 30
// and falls at 20; between them it keeps its state, so it does not flicker around a single
// threshold.
void setPendingTaken(TimerRingBuffer* b, LONG value)
{
    if (value != 0) {
        if (++b->takenOutstanding >= 30)
            b->pendingTaken = 1;
    } else {
        if (b->takenOutstanding > 0)
            --b->takenOutstanding;
        if (b->takenOutstanding <= 20)
            b->pendingTaken = 0;
    }
}

} // namespace vl::timer
