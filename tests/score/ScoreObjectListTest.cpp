/*
 * Runs small records through writing, reading, link resolution, renumbering and sorting, mostly
 * with one record class that holds a reference and a name. Tests build bytes with writeRef or by
 * hand and pass them to load, which reads the records, builds the id map and then resolves links
 * from it. A reference travels as an id and becomes a pointer in that last step, so the map must
 * exist first. The list leaves its objects alone when it goes, so Loaded or the test itself calls
 * DeleteAll.
 */
#include "score/ScoreObjectList.h"
#include "score/ChunkFactory.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using vl::makeTag;

using vl::test::bytesOf;

namespace {

// A record kind of the tests: a reference to another object and a name.
class CRefRecord : public CScoreObject
{
public:
    using CScoreObject::CScoreObject;
    // Raised by the three-argument constructor and lowered by the destructor, so it balances for
    // records made through createRef. The duplicate test reads it to see that a dropped record was
    // really deleted.
    static inline int s_alive = 0;
    CRefRecord(std::uint32_t tag, std::uint32_t id, CString name) : CScoreObject(tag, id), m_name(name)
    {
        ++s_alive;
    }
    ~CRefRecord() override { --s_alive; }

    // Keeps just the id of the referenced object: the target may stand later in the stream, so the
    // pointer has to wait for ResolveLinks.
    void Read(CScoreReadStream& stream) override
    {
        SetLinkId0(stream.ReadU32());
        m_name = stream.ReadString();
    }
    // Takes the offered object if its id is the one Read put in slot 0. If no such object is
    // offered, m_ref stays null.
    void ResolveLinks(CScoreObject* object) override
    {
        if (HasLinkId(0, object->GetId()))
            m_ref = object;
    }
    // Writes the target's present id and not the one that was read, so references follow a
    // renumbering. A null m_ref is written as 0.
    void Write(CScoreWriteStream& out) const
    {
        out.BeginRecord(GetTag(), GetId());
        out.Write(m_ref ? m_ref->GetId() : 0u);
        out.WriteString(m_name);
        out.EndRecord();
    }

    CScoreObject* m_ref = nullptr;
    CString m_name;
};

CScoreObject* createRef(std::uint32_t tag, std::uint32_t id)
{
    return new CRefRecord(tag, id, "");
}

CChunkFactory testFactory()
{
    CChunkFactory factory;
    // makeTag takes an array of four characters and the closing zero. The loop variable is a bare
    // pointer, so the cast gives the array type back, and every tag here must have exactly four
    // characters.
    for (const char* tag : {"meas", "note", "stem", "part", "syst", "slu-"})
        factory.Register(makeTag(*reinterpret_cast<const char(*)[5]>(tag)), createRef);
    return factory;
}

// Must write the same fields in the same order as CRefRecord::Read takes them. A ref of 0 stands
// for no reference.
void writeRef(CScoreWriteStream& out, const char (&tag)[5], std::uint32_t id, std::uint32_t ref, const char* name)
{
    out.BeginRecord(makeTag(tag), id);
    out.Write(ref);
    out.WriteString(name);
    out.EndRecord();
}

// The cast holds because the lists of these tests contain CRefRecord objects and nothing else.
CRefRecord* at(const CScoreObjectList& list, int i)
{
    return static_cast<CRefRecord*>(list.GetAt(i));
}

struct Loaded {
    CScoreObjectList list;
    vl::ScoreIdMap map;
    bool ok = false;
    ~Loaded() { list.DeleteAll(); }
};

// Goes on to the map and the links even when ReadRecords fails, so a test can still look at the
// records read before the damage.
void load(Loaded& loaded, std::vector<BYTE> bytes)
{
    CScoreReadStream in(std::move(bytes), nullptr);
    loaded.ok = loaded.list.ReadRecords(in, testFactory());
    loaded.list.BuildIdMap(loaded.map);
    loaded.list.ResolveLinks(loaded.map);
}

TEST(CScoreObjectList, LoadsRenumbersAndKeepsEveryReference)
{
    CScoreWriteStream out;
    writeRef(out, "part", 1000, 0, "part");
    writeRef(out, "meas", 1001, 1000, "m1");
    writeRef(out, "note", 1002, 1001, "n1");
    writeRef(out, "slu-", 1003, 1002, "slur");
    Loaded loaded;
    load(loaded, bytesOf(out));
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.list.GetCount(), 4);

    // The counter is raised before each use: 41 gives the ids 42 to 45 and ends at 45.
    std::uint32_t counter = 41;
    CIdAssigner assigner;
    assigner.SetCounter(&counter);
    assigner.AssignNewIds(loaded.list);
    EXPECT_EQ(counter, 45u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at(loaded.list, i)->GetId(), 42u + i);
    EXPECT_EQ(at(loaded.list, 1)->m_ref, at(loaded.list, 0));
    EXPECT_EQ(at(loaded.list, 3)->m_ref, at(loaded.list, 2));

    // Written again, the references name the new ids; written once more, the bytes are identical.
    CScoreWriteStream again;
    for (auto* object : loaded.list)
        static_cast<CRefRecord*>(object)->Write(again);
    Loaded second;
    load(second, bytesOf(again));
    // The slur refers to the third record, whose id went from 1002 to 44.
    EXPECT_EQ(at(second.list, 3)->HasLinkId(0, 44), true);
    CScoreWriteStream third;
    for (auto* object : second.list)
        static_cast<CRefRecord*>(object)->Write(third);
    EXPECT_EQ(bytesOf(again), bytesOf(third));
}

TEST(CScoreObjectList, SkipsUnknownTagsAndResynchronisesByLength)
{
    CScoreWriteStream out;
    writeRef(out, "meas", 1, 0, "first");
    out.BeginRecord(makeTag("zzzz"), 2); // unknown: 14 bytes
    out.Write(std::uint32_t(0xDEADBEEF));
    out.EndRecord();
    out.BeginRecord(makeTag("syst"), 3); // 4 bytes more than its reader takes
    out.Write(std::uint32_t(1));
    out.WriteString("sys");
    out.Write(std::uint32_t(0x12345678));
    out.EndRecord();
    writeRef(out, "meas", 4, 3, "last");
    Loaded loaded;
    load(loaded, bytesOf(out));
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.list.GetCount(), 3);
    EXPECT_EQ(at(loaded.list, 0)->m_name, "first");
    EXPECT_EQ(at(loaded.list, 1)->m_name, "sys");
    EXPECT_EQ(at(loaded.list, 1)->m_ref, at(loaded.list, 0));
    EXPECT_EQ(at(loaded.list, 2)->m_name, "last");
    EXPECT_EQ(at(loaded.list, 2)->m_ref, at(loaded.list, 1));
}

TEST(CScoreObjectList, DamagedRecordsEndTheLoadWithAFailure)
{
    const auto good = [] {
        CScoreWriteStream out;
        writeRef(out, "meas", 1, 0, "ok");
        return bytesOf(out);
    }();
    struct Case {
        const char* what;
        std::vector<BYTE> tail;
    };
    // A header takes 10 bytes: four for the tag, two for the length with the high byte first, four
    // for the id. The length counts the header too, so 4 is too small, and 12 leaves two bytes
    // where the reader wants a four-byte reference.
    const Case cases[] = {
        {"length below the header", {'z', 'z', 'z', 'z', 0, 4, 0, 0, 0, 9}},
        {"length zero", {'m', 'e', 'a', 's', 0, 0, 0, 0, 0, 9}},
        {"record past the end", {'z', 'z', 'z', 'z', 0, 40, 0, 0, 0, 9, 1, 2}},
        {"truncated header", {'m', 'e', 'a', 's', 0}},
        {"body shorter than its reader", {'m', 'e', 'a', 's', 0, 12, 0, 0, 0, 9, 0, 0}},
        {"string running out of its record", {'m', 'e', 'a', 's', 0, 17, 0, 0, 0, 9, 0, 0, 0, 0, 0, 9, 'a', 'b', 'c'}},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        Loaded loaded;
        load(loaded, bytes);
        EXPECT_FALSE(loaded.ok) << c.what;
        // The one record left is the good one in front; the damaged record adds nothing to the
        // list.
        EXPECT_EQ(loaded.list.GetCount(), 1) << c.what;
    }
}

// Id 5 comes twice. "refers" was written after the early one, yet it ends up linked to the late
// one, because links are resolved once the map holds the final owner of each id.
TEST(CScoreObjectList, LaterDuplicateTakesTheIdAndTheEarlierIsDropped)
{
    const int before = CRefRecord::s_alive;
    CScoreWriteStream out;
    writeRef(out, "meas", 5, 0, "early");
    writeRef(out, "note", 6, 5, "refers");
    writeRef(out, "meas", 5, 6, "late");
    writeRef(out, "stem", 7, 99, "dangling");
    {
        Loaded loaded;
        load(loaded, bytesOf(out));
        ASSERT_TRUE(loaded.ok);
        ASSERT_EQ(loaded.list.GetCount(), 3);
        EXPECT_EQ(at(loaded.list, 0)->m_name, "refers");
        EXPECT_EQ(at(loaded.list, 0)->m_ref, at(loaded.list, 1));
        EXPECT_EQ(at(loaded.list, 1)->m_name, "late");
        EXPECT_EQ(at(loaded.list, 1)->m_ref, at(loaded.list, 0));
        EXPECT_EQ(at(loaded.list, 2)->m_ref, nullptr);
        EXPECT_EQ(loaded.map.at(5), loaded.list.GetAt(1));
        EXPECT_EQ(CRefRecord::s_alive, before + 3);
    }
    EXPECT_EQ(CRefRecord::s_alive, before);
}

// The two "meas" records have ids 2 and 6 and must keep that order, which is what shows the sort
// to be stable.
TEST(CScoreObjectList, SortsStablyByTagRank)
{
    CScoreObjectList list;
    const char* tags[] = {"note", "meas", "temk", "part", "stem", "meas"};
    std::uint32_t id = 1;
    for (const char* tag : tags)
        list.Append(new CRefRecord(makeTag(*reinterpret_cast<const char(*)[5]>(tag)), id++, tag));
    list.SortByTagRank();
    std::vector<std::uint32_t> ids;
    for (auto* object : list)
        ids.push_back(object->GetId());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{4, 2, 6, 5, 1, 3}));
    list.DeleteAll();
}

TEST(CIdAssigner, NeverHandsOutIdZero)
{
    CScoreObjectList list;
    list.Append(new CRefRecord(makeTag("meas"), 3, ""));
    list.Append(new CRefRecord(makeTag("meas"), 4, ""));
    // Raising the highest value wraps to 0, which is passed over, so the objects get 1 and 2.
    std::uint32_t counter = 0xFFFFFFFF;
    CIdAssigner assigner;
    assigner.SetCounter(&counter);
    assigner.AssignNewIds(list);
    EXPECT_EQ(list.GetAt(0)->GetId(), 1u);
    EXPECT_EQ(list.GetAt(1)->GetId(), 2u);
    list.DeleteAll();
}

} // namespace
