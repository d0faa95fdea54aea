/*
 * The tests check the MIDI events stored in a measure: channel and key pressure, controllers,
 * pitch bend, program changes, meta and system exclusive data. MidiFixture creates nine of them in
 * one transaction, and they are then saved to a score file, loaded, edited, deleted, undone and
 * redone. Loading through a file gives fresh object ids, so the loaded events are matched by
 * content rather than by id. Single records built by hand cover odd voices and counts that the
 * record cannot hold. Undo is judged by the saved bytes and by the number of steps recorded.
 */
#include "elements/MidiChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/ScoreFile.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::ScoreGrid;

namespace {

// One record of the tag with the body, read alone; the object, or null when the load failed.
CScoreObject* readRecord(std::uint32_t tag, const std::vector<std::uint8_t>& body, CScoreObjectList& list)
{
    // The body is enclosed in a complete record, so a count or field that goes too far meets the
    // end of the record and the load fails.
    CScoreWriteStream out;
    out.BeginRecord(tag, 77);
    for (std::uint8_t b : body)
        out.Write(b);
    out.EndRecord();
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    // The count matters only after a successful read. The pointer returned is the newest entry of
    // the caller's list, which the tests empty when they have finished with it.
    return list.ReadRecords(in) && list.GetCount() > 0 ? list.GetAt(list.GetCount() - 1) : nullptr;
}

// Every member in the first measure of a one-staff grid, made through undo.
struct MidiFixture : ScoreGrid
{
    MidiFixture() : ScoreGrid(1, 2) {}

    // One transaction holds all nine events, so they form one undo step. Their times are not in
    // the order of creation, which lets the round trip check the order in the measure as well.
    void fill()
    {
        CUndoTransaction& t = transaction();
        CMeasure* m = at(0, 0);
        t.Begin(0);
        pressure = CChanPressureChunk::Create(&t, m, t.NewObjectId(), 0, 0, 64);
        // The pressure 100 is passed before the key 60, but in the event the key is data1 and the
        // pressure data2.
        key = CKeyPressureChunk::Create(&t, m, t.NewObjectId(), 43008, 3, 100, 60);
        control = CControlEvChunk::Create(&t, m, t.NewObjectId(), 86016, 1, 7, 90);
        // The bend is a 32-bit pattern with the top bits set, -4096 when read as signed, so a
        // narrower or clamped field would show up in the round trip.
        bend = CPitchBendChunk::Create(&t, m, t.NewObjectId(), 1000, 2, 0xFFFFF000u);
        programLow = CProgramChangeChunk::Create(&t, m, t.NewObjectId(), 100, 0, 0);
        // Voice -1 means no voice, and 255 is the largest program that fits in a byte.
        programHigh = CProgramChangeChunk::Create(&t, m, t.NewObjectId(), 500, -1, 255);
        meta = CMetaEvChunk::CreateText(&t, m, t.NewObjectId(), 6, 2000, "Coda");
        // An event without data bytes has to survive saving as well, with a count of zero.
        emptyMeta = CMetaEvChunk::Create(&t, m, t.NewObjectId(), 0x7F, 3000, {});
        sysex = CSysExEvChunk::Create(&t, m, t.NewObjectId(), CSysExEvChunk::kSysExStatus, 4000,
                                      {0x7E, 0x7F, 0x09, 0x01, 0xF7});
        t.End();
    }

    // Writes the score to a file in the temporary folder and reads it back; the result may be
    // null, so callers test it first. The document given to the reader is a member, so it outlives
    // a loaded score that a test keeps in a local declared after the fixture.
    std::unique_ptr<CScore> reload()
    {
        const std::string path = folder.file("midi.zar");
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(*document.GetScore(), path.c_str(), message)) << message.c_str();
        auto loaded = vl::readScoreFile(path.c_str(), &loadedDocument, message);
        EXPECT_TRUE(loaded) << message.c_str();
        return loaded;
    }

    CChanPressureChunk* pressure = nullptr;
    CKeyPressureChunk* key = nullptr;
    CControlEvChunk* control = nullptr;
    CPitchBendChunk* bend = nullptr;
    CProgramChangeChunk* programLow = nullptr;
    CProgramChangeChunk* programHigh = nullptr;
    CMetaEvChunk* meta = nullptr;
    CMetaEvChunk* emptyMeta = nullptr;
    CSysExEvChunk* sysex = nullptr;
    vl::test::TempDir folder;
    CVelmora4Doc loadedDocument;
};

// Writes staff records and then system records, always in that order, so that two grids can be
// compared by their bytes.
std::vector<BYTE> gridRecords(CSystemManager& grid)
{
    CScoreWriteStream out;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        EXPECT_TRUE(grid.GetStaff(s)->WriteRecord(out, false));
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        EXPECT_TRUE(grid.GetSystem(y)->WriteRecord(out));
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

} // namespace

TEST(MidiChunk, EveryMemberSavedLoadedAndSavedAgainIsIdentical)
{
    MidiFixture f;
    f.fill();
    // All nine pointers are checked first, because the table below uses each of them without a
    // further test.
    for (CMidiChunk* e : std::initializer_list<CMidiChunk*>{
             f.pressure, f.key, f.control, f.bend, f.programLow, f.programHigh, f.meta, f.emptyMeta, f.sysex})
        ASSERT_NE(e, nullptr);
    const std::vector<BYTE> before = f.save();
    auto loaded = f.reload();
    ASSERT_TRUE(loaded);
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    // The loaded grid took fresh ids; its records hold the same events in the same order.
    CMeasure* measure = grid.GetSystem(0)->GetMeasureAt(0);
    // Events are gathered in the order in which each measure keeps them, so the comparison covers
    // the order as well as the values. The count of nine rules out two lists that agree because
    // both lost the same event.
    std::vector<MidiEventData> events;
    for (CMeasureChunk* element : measure->GetChunks())
        if (auto* midi = dynamic_cast<CMidiChunk*>(element))
            events.push_back(midi->GetEvent());
    std::vector<MidiEventData> expected;
    for (CMeasureChunk* element : f.at(0, 0)->GetChunks())
        if (auto* midi = dynamic_cast<CMidiChunk*>(element))
            expected.push_back(midi->GetEvent());
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events, expected);
    // Written again, the loaded score reads back to the same bytes.
    const std::vector<BYTE> once = gridRecords(grid);
    // The ids differ from those of the fixture, so the bytes cannot be compared with its save.
    // They are compared with a second grid instead, read from the loaded one's records and given
    // the same part id.
    CSystemManager again;
    again.SetPartId(grid.GetPartId());
    ASSERT_TRUE(vl::test::loadGridRecords(once, again));
    EXPECT_EQ(gridRecords(again), once);

    struct Expect
    {
        const char* what;
        CMidiChunk* element;
        std::int32_t voice;
        std::uint32_t data1, data2;
        std::vector<BYTE> bytes;
    };
    // Single values go into data1 and data2 and leave bytes empty; meta and system exclusive
    // events do the reverse. The comparison above could not notice a value put into the wrong
    // field by Create, since both sides would agree, so the fields are spelled out here.
    const Expect cases[] = {
        {"channel pressure", f.pressure, 0, 0, 64, {}},
        {"key pressure", f.key, 3, 60, 100, {}},
        {"controller", f.control, 1, 7, 90, {}},
        {"pitch bend", f.bend, 2, 0xFFFFF000u, 0, {}},
        {"program 0", f.programLow, 0, 0, 0, {}},
        {"program 255 without a voice", f.programHigh, -1, 255, 0, {}},
        {"text meta", f.meta, -1, 0, 0, {'C', 'o', 'd', 'a'}},
        {"empty meta", f.emptyMeta, -1, 0, 0, {}},
        {"sysex", f.sysex, -1, 0, 0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}},
    };
    for (const Expect& c : cases) {
        // The search runs over the loaded measure and compares whole events, as there is no common
        // id to look up.
        const auto same = std::find_if(measure->GetChunks().begin(), measure->GetChunks().end(),
                                       [&](const CMeasureChunk* e) {
                                           const auto* m = dynamic_cast<const CMidiChunk*>(e);
                                           return m && m->GetEvent() == c.element->GetEvent();
                                       });
        EXPECT_NE(same, measure->GetChunks().end()) << c.what;
        const MidiEventData& event = c.element->GetEvent();
        EXPECT_EQ(event.voice, c.voice) << c.what;
        EXPECT_EQ(event.data1, c.data1) << c.what;
        EXPECT_EQ(event.data2, c.data2) << c.what;
        EXPECT_EQ(event.bytes, c.bytes) << c.what;
        // Created elements stand at the position of their time.
        EXPECT_EQ(c.element->GetPosition(),
                  f.at(0, 0)->DurationToPosition(static_cast<std::int32_t>(event.time)))
            << c.what;
    }
    EXPECT_EQ(f.meta->GetText(), CString("Coda"));
    // The type of a meta event is 6 as given to CreateText, and the status of the system exclusive
    // event is 240, which is 0xF0.
    EXPECT_EQ(f.meta->GetMetaType(), 6u);
    EXPECT_EQ(f.sysex->GetEvent().status, 240u);
    EXPECT_EQ(f.pressure->GetTag(), makeTag("chpr"));
}

TEST(MidiChunk, RecordBodiesAsStoredAndDamagedOnes)
{
    // measure id, position, status, time, voice 255, then the member's fields.
    const std::vector<std::uint8_t> head = {0, 0, 0, 9, 0, 0, 0x40, 0, 0, 0, 0, 6, 0, 0, 0, 20, 255};
    // The 17 bytes of the head come first: measure id 9, position 0x4000, status 6, time 20 and
    // the voice byte. The numbers are stored high byte first.
    const auto body = [&](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    {
        CScoreObjectList list;
        // The tail is a two-byte count of 2 and then the two characters. The status 6 from the
        // head comes back as the meta type.
        auto* meta = dynamic_cast<CMetaEvChunk*>(readRecord(makeTag("meta"), body({0, 2, 'h', 'i'}), list));
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->GetMetaType(), 6u);
        EXPECT_EQ(meta->GetEvent().time, 20u);
        EXPECT_EQ(meta->GetEvent().voice, -1);
        EXPECT_EQ(meta->GetText(), CString("hi"));
        // The position is the stored one; loading does not work it out again from the time of 20.
        EXPECT_EQ(meta->GetPosition(), 0x4000u);
        list.DeleteAll();
    }
    {
        // Voice bytes outside -1..3 read as no voice.
        std::vector<std::uint8_t> bytes = body({0, 0, 0, 5});
        // 4 is the first value above the range, and 127 and 128 lie on either side of the sign
        // bit. As a signed byte 254 is -2, just below the -1 that 255 stands for.
        for (std::uint8_t voice : {4, 127, 128, 254}) {
            // Index 16 is the voice, the last byte of the head; a change to the head's fields
            // would have to move it.
            bytes[16] = voice;
            CScoreObjectList list;
            auto* pressure = dynamic_cast<CChanPressureChunk*>(readRecord(makeTag("chpr"), bytes, list));
            ASSERT_NE(pressure, nullptr) << int(voice);
            EXPECT_EQ(pressure->GetEvent().voice, -1) << int(voice);
            EXPECT_EQ(pressure->GetPressure(), 5u);
            list.DeleteAll();
        }
        // 3 is the highest voice that is kept.
        bytes[16] = 3;
        CScoreObjectList list;
        auto* pressure = dynamic_cast<CChanPressureChunk*>(readRecord(makeTag("chpr"), bytes, list));
        ASSERT_NE(pressure, nullptr);
        EXPECT_EQ(pressure->GetEvent().voice, 3);
        list.DeleteAll();
    }
    {
        // A byte count beyond the record fails the load.
        CScoreObjectList list;
        // The count says nine bytes, but two follow it.
        EXPECT_EQ(readRecord(makeTag("sysx"), body({0, 9, 1, 2}), list), nullptr);
        list.DeleteAll();
    }
    {
        // A key pressure cut short fails the load too.
        CScoreObjectList list;
        // Four bytes are a whole channel pressure, as above, but a key pressure needs a second
        // value after them.
        EXPECT_EQ(readRecord(makeTag("kepr"), body({0, 0, 0, 1}), list), nullptr);
        list.DeleteAll();
    }
}

TEST(MidiChunk, EachChangeAndDeleteUndoesToTheSavedBytes)
{
    struct Case
    {
        const char* what;
        std::function<bool(MidiFixture&, CUndoTransaction*)> edit;
    };
    const Case cases[] = {
        {"pressure", [](MidiFixture& f, CUndoTransaction* t) { return f.pressure->SetPressure(t, 3); }},
        {"key pressure", [](MidiFixture& f, CUndoTransaction* t) { return f.key->SetPressure(t, 1); }},
        {"key", [](MidiFixture& f, CUndoTransaction* t) { return f.key->SetKey(t, 61); }},
        {"controller value",
         [](MidiFixture& f, CUndoTransaction* t) { return f.control->SetValue(t, 0, 10); }},
        {"bend", [](MidiFixture& f, CUndoTransaction* t) { return f.bend->SetBend(t, 5); }},
        {"program", [](MidiFixture& f, CUndoTransaction* t) { return f.programLow->SetProgram(t, 200); }},
        {"meta text", [](MidiFixture& f, CUndoTransaction* t) { return f.meta->SetText(t, "Fine"); }},
        {"sysex data", [](MidiFixture& f, CUndoTransaction* t) { return f.sysex->SetData(t, {0xF7}); }},
        {"voice",
         [](MidiFixture& f, CUndoTransaction* t) {
             // The result of ChangeVoice is not looked at. That the voice really went from 2 to 0
             // is shown by the saved bytes, which must differ after the edit.
             f.bend->ChangeVoice(t, 0);
             return true;
         }},
        {"delete pressure", [](MidiFixture& f, CUndoTransaction* t) { return f.pressure->Delete(t, 0); }},
        {"delete key", [](MidiFixture& f, CUndoTransaction* t) { return f.key->Delete(t, 0); }},
        {"delete controller", [](MidiFixture& f, CUndoTransaction* t) { return f.control->Delete(t, 0); }},
        {"delete bend", [](MidiFixture& f, CUndoTransaction* t) { return f.bend->Delete(t, 0); }},
        {"delete program", [](MidiFixture& f, CUndoTransaction* t) { return f.programHigh->Delete(t, 0); }},
        {"delete meta", [](MidiFixture& f, CUndoTransaction* t) { return f.meta->Delete(t, 0); }},
        {"delete empty meta", [](MidiFixture& f, CUndoTransaction* t) { return f.emptyMeta->Delete(t, 0); }},
        {"delete sysex", [](MidiFixture& f, CUndoTransaction* t) { return f.sysex->Delete(t, 0); }},
    };
    for (const Case& c : cases) {
        MidiFixture f;
        f.fill();
        // The reference is taken after fill(), so a single Undo has to return to the nine events
        // and not to the empty measure.
        const std::vector<BYTE> before = f.save();
        CUndoTransaction& t = f.transaction();
        t.Begin(0);
        EXPECT_TRUE(c.edit(f, &t)) << c.what;
        t.End();
        const std::vector<BYTE> after = f.save();
        // Without a real change the next Undo could not prove anything about the edit.
        EXPECT_NE(after, before) << c.what;
        ASSERT_TRUE(f.undo().Undo()) << c.what;
        EXPECT_EQ(f.save(), before) << c.what;
        ASSERT_TRUE(f.undo().Redo()) << c.what;
        EXPECT_EQ(f.save(), after) << c.what;
    }
}

TEST(MidiChunk, EqualValuesRecordNothingButMetaAndSysexDataDo)
{
    struct Case
    {
        const char* what;
        // The edits return nothing here, because what counts is the number of undo steps
        // afterwards.
        std::function<void(MidiFixture&, CUndoTransaction*)> edit;
        bool records;
    };
    // Values equal to the stored ones leave no step. Program 511 is cut to its low byte, 511 - 256
    // = 255, which is what programHigh already holds. Index 1 is refused since a controller has
    // the single event 0. Meta and system exclusive data are recorded without a comparison, even
    // when the bytes are the same.
    const Case cases[] = {
        {"pressure", [](MidiFixture& f, CUndoTransaction* t) { f.pressure->SetPressure(t, 64); }, false},
        {"key", [](MidiFixture& f, CUndoTransaction* t) { f.key->SetKey(t, 60); }, false},
        {"controller", [](MidiFixture& f, CUndoTransaction* t) { f.control->SetValue(t, 0, 90); }, false},
        {"bend", [](MidiFixture& f, CUndoTransaction* t) { f.bend->SetBend(t, 0xFFFFF000u); }, false},
        {"program as its byte",
         [](MidiFixture& f, CUndoTransaction* t) { f.programHigh->SetProgram(t, 511); }, false},
        {"voice", [](MidiFixture& f, CUndoTransaction* t) { f.key->ChangeVoice(t, 3); }, false},
        {"controller index outside",
         [](MidiFixture& f, CUndoTransaction* t) { f.control->SetValue(t, 1, 5); }, false},
        {"meta data", [](MidiFixture& f, CUndoTransaction* t) { f.meta->SetText(t, "Coda"); }, true},
        {"sysex data", [](MidiFixture& f, CUndoTransaction* t) { f.sysex->SetData(t, f.sysex->GetData()); },
         true},
    };
    for (const Case& c : cases) {
        MidiFixture f;
        f.fill();
        // fill() has left steps of its own, so the count is compared with this one and not with
        // zero.
        const int steps = f.undo().GetUndoCount();
        CUndoTransaction& t = f.transaction();
        t.Begin(0);
        c.edit(f, &t);
        t.End();
        EXPECT_EQ(f.undo().GetUndoCount(), steps + (c.records ? 1 : 0)) << c.what;
    }
}

TEST(MidiChunk, TheLargestDataThatFitsSavesAndOneByteMoreIsRefused)
{
    MidiFixture f;
    CUndoTransaction& t = f.transaction();
    const std::vector<BYTE> largest(CMidiChunk::kMaxDataBytes, 0x55);
    const std::vector<BYTE> tooLong(CMidiChunk::kMaxDataBytes + 1, 0x55);

    // fill() is not called in this test, so a refused Create has to leave the undo count at zero
    // and the measure empty.
    t.Begin(0);
    EXPECT_EQ(CSysExEvChunk::Create(&t, f.at(0, 0), t.NewObjectId(), 240, 0, tooLong), nullptr);
    EXPECT_EQ(CMetaEvChunk::Create(&t, f.at(0, 0), t.NewObjectId(), 1, 0, tooLong), nullptr);
    t.End();
    // Nothing was recorded and nothing is in the measure.
    EXPECT_EQ(f.undo().GetUndoCount(), 0);
    EXPECT_TRUE(f.at(0, 0)->GetChunks().empty());

    t.Begin(0);
    CSysExEvChunk* sysex = CSysExEvChunk::Create(&t, f.at(0, 0), t.NewObjectId(), 240, 0, largest);
    // The empty meta event goes into the other system, so after loading each system holds exactly
    // one event to look at.
    CMetaEvChunk* meta = CMetaEvChunk::Create(&t, f.at(0, 1), t.NewObjectId(), 1, 0, {});
    t.End();
    ASSERT_NE(sysex, nullptr);
    ASSERT_NE(meta, nullptr);
    const int steps = f.undo().GetUndoCount();
    // The limit applies to SetData as well as to Create, and a refusal keeps the old data and
    // records no step.
    t.Begin(0);
    EXPECT_FALSE(sysex->SetData(&t, tooLong));
    EXPECT_FALSE(meta->SetData(&t, tooLong));
    t.End();
    EXPECT_EQ(f.undo().GetUndoCount(), steps);
    EXPECT_EQ(sysex->GetData(), largest);
    EXPECT_TRUE(meta->GetData().empty());
    t.Begin(0);
    EXPECT_TRUE(meta->SetData(&t, largest));
    t.End();

    // The largest size is accepted in memory first; the reload shows that the record and the file
    // can hold it too, both for data given at creation and for data set later.
    auto loaded = f.reload();
    ASSERT_TRUE(loaded);
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    for (int system = 0; system < 2; ++system) {
        const auto& chunks = grid.GetSystem(system)->GetMeasureAt(0)->GetChunks();
        ASSERT_EQ(chunks.size(), 1u);
        // The cast needs no check, since the one object in each measure was made above as a MIDI
        // event.
        EXPECT_EQ(static_cast<const CMidiChunk*>(chunks.front())->GetEvent().bytes, largest);
    }
}

TEST(MidiChunk, TimeSetsThePositionAndAMoveChangesOnlyTheTime)
{
    MidiFixture f;
    f.fill();
    CMeasure* m = f.at(0, 0);
    const auto length = static_cast<std::int32_t>(m->GetMeasureLength());
    ASSERT_GT(length, 0);
    // SetTime takes no transaction and changes the event directly. Within a measure it also moves
    // the position to the place that belongs to the new time.
    f.pressure->SetTime(static_cast<std::uint32_t>(length / 2));
    EXPECT_EQ(f.pressure->GetPosition(), m->DurationToPosition(length / 2));
    EXPECT_EQ(f.pressure->GetEvent().time, static_cast<std::uint32_t>(length / 2));

    // Without a measure there is nothing to turn a time into a position, so the position stays 0
    // while the time can still be set.
    CMetaEvChunk alone(5, 3);
    alone.SetTime(1000);
    EXPECT_EQ(alone.GetPosition(), 0u);
    alone.SetTextDirect("Violin");
    EXPECT_EQ(alone.GetText(), CString("Violin"));

    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    // Index 0 is the one event a controller has, so moving index 1 is refused and the 777 stays.
    EXPECT_TRUE(f.control->MoveTo(&t, nullptr, 0, 777));
    EXPECT_FALSE(f.control->MoveTo(&t, nullptr, 1, 778));
    t.End();
    EXPECT_EQ(f.control->GetTimePosition(0), 777);
    EXPECT_EQ(f.control->GetController(0), 7);
    EXPECT_EQ(f.control->GetValue(0), 90);
    EXPECT_EQ(f.control->GetVoice(0), 1);
    EXPECT_EQ(f.control->GetEventCount(), 1);
    ASSERT_TRUE(f.undo().Undo());
    // Undo brings back the time that fill() gave the controller.
    EXPECT_EQ(f.control->GetTimePosition(0), 86016);
}
