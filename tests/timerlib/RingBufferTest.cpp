/*
 * Exercises the library's event ring buffer through its exports: how it counts, limits, reverses
 * and reports its records. Each test gets its own buffer of capacity 100, fills it with PutEvent,
 * drains it with GetEvent and reads the counters straight from the struct. A taken record stays
 * behind as history, and that history is what plays back after a change of direction.
 */
#include "tests/timerlib/TimerExports.h"

namespace vl::test {
namespace {

class RingBuffer : public TimerLibraryTest
{
protected:
    void SetUp() override
    {
        TimerLibraryTest::SetUp();
        buffer = lib.AllocCircularBuffer(100);
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override
    {
        lib.FreeCircularBuffer(buffer);
        TimerLibraryTest::TearDown();
    }
    // The backward user value is the forward one plus 1000, so a test can tell which side of the
    // record came back.
    void put(std::int32_t time, std::uint32_t user = 0)
    {
        const TimerEventRecord record{time, 0x00403C90, 0x00003C80, user, user + 1000};
        lib.PutEvent(buffer, &record);
    }

    TimerRingBuffer* buffer = nullptr;
};

TEST_F(RingBuffer, FirstRecordIsNextInEitherDirection)
{
    for (LONG direction : {1, -1}) {
        lib.ClearCircularBuffer(buffer);
        lib.CBufSetDir(buffer, direction);
        put(7, 42);
        // A first put counts twice, once ahead and once behind, which is why one record gives held
        // 2.
        EXPECT_EQ(buffer->held, 2u);
        EXPECT_EQ(buffer->ahead, 1u);
        EXPECT_EQ(buffer->behind, 1u);
        TimerEventRecord out{};
        ASSERT_EQ(lib.GetEvent(buffer, &out), 1) << direction;
        EXPECT_EQ(out.time, 7);
        EXPECT_EQ(out.forwardUser, 42u);
    }
}

TEST_F(RingBuffer, FillAndHistoryLimitsFollowCapacity)
{
    EXPECT_EQ(buffer->fillLimit, 25u);
    EXPECT_EQ(buffer->historyLimit, 33u);
    for (int i = 0; i < 25; ++i)
        put(i);
    EXPECT_EQ(buffer->overflow, 0);
    EXPECT_EQ(lib.IsBufFull(buffer), 1);
    // The 26th record is refused and the last put time stays 24, so the loop below can offer time
    // 25 again and still expect an unbroken sequence.
    put(25);
    EXPECT_EQ(buffer->overflow, 1);
    EXPECT_EQ(lib.GetLastPutTime(buffer), 24);

    // Taking and refilling for a while: the played history never grows past its limit, and records come
    // out in the order they went in.
    std::int32_t expected = 0, nextPut = 25;
    // Each take makes room for one put, which also clears the overflow flag left by the refused
    // record. 300 rounds move three times the capacity through the ring.
    for (int round = 0; round < 300; ++round) {
        TimerEventRecord out{};
        ASSERT_EQ(lib.GetEvent(buffer, &out), 1);
        EXPECT_EQ(out.time, expected++);
        EXPECT_LE(buffer->behind, 33u);
        EXPECT_LE(buffer->held, 100u);
        put(nextPut++);
        EXPECT_EQ(buffer->overflow, 0);
    }
}

TEST_F(RingBuffer, EmptyBufferAnswers)
{
    TimerEventRecord out{};
    EXPECT_EQ(lib.GetLastPutTime(buffer), 0);
    EXPECT_EQ(lib.GetLastPutEvent(buffer, &out), nullptr);
    EXPECT_EQ(lib.GetNextTime(buffer, &out), -1);
    EXPECT_EQ(lib.GetEvent(buffer, &out), 0);
    EXPECT_EQ(lib.GetEvent(nullptr, &out), 0);
    lib.ChangeDir(buffer);
    EXPECT_EQ(lib.CBufGetDir(buffer), -1);
    EXPECT_EQ(lib.GetLastPutTime(buffer), 0x7FFFFFFF);
    EXPECT_EQ(lib.AllocCircularBuffer(0), nullptr);
}

TEST_F(RingBuffer, TurnsAroundOnThePlayedHistory)
{
    for (int i = 0; i < 5; ++i)
        put(i * 96);
    TimerEventRecord out{};
    for (int i = 0; i < 4; ++i)
        lib.GetEvent(buffer, &out);
    EXPECT_EQ(out.time, 3 * 96);
    // The turn steps over the last record ahead; going back, the played records return newest first.
    lib.ChangeDir(buffer);
    EXPECT_EQ(lib.CBufGetDir(buffer), -1);
    // Time 384 was the record stepped over, so 288 is next: 288 / 96 = 3 s.
    EXPECT_EQ(lib.GetNextTime(buffer, &out), 3000); // 96 ticks per second
    for (int time : {3, 2, 1, 0}) {
        ASSERT_EQ(lib.GetEvent(buffer, &out), 1);
        EXPECT_EQ(out.time, time * 96);
        EXPECT_EQ(out.backwardUser, 1000u);
    }
}

TEST_F(RingBuffer, TakenMessagesCountWithHysteresis)
{
    for (int i = 0; i < 30; ++i)
        lib.SetPending_WM_TAKENEVENT(buffer, 1);
    EXPECT_EQ(lib.IsPending_WM_TAKENEVENT(buffer), 1);
    for (int i = 0; i < 9; ++i)
        lib.SetPending_WM_TAKENEVENT(buffer, 0);
    // 30 - 9 = 21 still answers pending; one fewer, 20, ends it.
    EXPECT_EQ(buffer->takenOutstanding, 21);
    EXPECT_EQ(lib.IsPending_WM_TAKENEVENT(buffer), 1);
    lib.SetPending_WM_TAKENEVENT(buffer, 0);
    EXPECT_EQ(lib.IsPending_WM_TAKENEVENT(buffer), 0);
}

} // namespace
} // namespace vl::test
