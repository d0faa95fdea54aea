#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using vl::makeTag;

namespace {

// One record of the tag with the body bytes, read back through the loader.
bool readsRecord(std::uint32_t tag, const std::vector<std::uint8_t>& body, CScoreObjectList& list)
{
    CScoreWriteStream out;
    out.BeginRecord(tag, 77);
    for (std::uint8_t b : body)
        out.Write(b);
    out.EndRecord();
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    return list.ReadRecords(in);
}

TEST(SignatureRecords, SoundRecordsLoadAndDamagedOnesAreRefused)
{
    struct Case
    {
        const char* what;
        std::uint32_t tag;
        std::vector<std::uint8_t> body;
        bool loads;
    };
    const Case cases[] = {
        {"6/8 time", makeTag("tmsg"), {0, 0, 0, 6, 0, 0, 0, 8, 1, 0}, true},
        {"cut time, hidden", makeTag("tmsg"), {0, 0, 0, 2, 0, 0, 0, 0, 0, 1}, true},
        {"no beats", makeTag("tmsg"), {0, 0, 0, 0, 0, 0, 0, 4, 1, 0}, false},
        {"a numerator of 2^31", makeTag("tmsg"), {0x80, 0, 0, 0, 0, 0, 0, 4, 1, 0}, false},
        {"a beat unit of 1024", makeTag("tmsg"), {0, 0, 0, 3, 0, 0, 4, 0, 1, 0}, false},
        {"time cut short", makeTag("tmsg"), {0, 0, 0, 3, 0, 0, 0, 4}, false},
        {"seven flats", makeTag("kysg"), {32, 7, 1, 0}, true},
        {"eight sharps", makeTag("kysg"), {128, 8, 0, 0}, false},
        {"key cut short", makeTag("kysg"), {128, 2}, false},
        {"alto clef", makeTag("clef"), {0, 0, 0, 9, 0, 0, 0x40, 0, 4, 1}, true},
        {"an unknown clef kind", makeTag("clef"), {0, 0, 0, 9, 0, 0, 0, 0, 99, 0}, true},
        {"clef cut short", makeTag("clef"), {0, 0, 0, 9, 0, 0, 0x40, 0}, false},
    };
    for (const Case& c : cases) {
        CScoreObjectList list;
        EXPECT_EQ(readsRecord(c.tag, c.body, list), c.loads) << c.what;
        EXPECT_EQ(list.GetCount(), c.loads ? 1 : 0) << c.what;
        list.DeleteAll();
    }

    CScoreObjectList list;
    ASSERT_TRUE(readsRecord(makeTag("tmsg"), cases[1].body, list));
    auto* cut = dynamic_cast<CTimeSignatureChunk*>(list.GetAt(0));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetBeatLength(), 86016);
    EXPECT_EQ(cut->GetCourtesy(), 0);
    EXPECT_TRUE(cut->IsHidden());
    ASSERT_TRUE(readsRecord(makeTag("clef"), cases[10].body, list));
    auto* unknown = dynamic_cast<CClefChunk*>(list.GetAt(1));
    ASSERT_NE(unknown, nullptr);
    // Kept as read, placed as a treble clef.
    EXPECT_EQ(unknown->GetKind(), 99);
    EXPECT_EQ(unknown->PositionToStep(32766), CClefChunk::kMiddleCStep);
    list.DeleteAll();
}

} // namespace
