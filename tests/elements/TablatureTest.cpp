// Tablature stems and notes: records, creation, fret digits, string choice, drags and deletes through undo,
// and the fret assigner's choices.

#include "elements/BeamChunkData.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/UndoList.h"
#include "score/ChunkFactory.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TabFretAssigner.h"
#include "score/layout/LayoutNode.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

// A one-staff grid whose staff is a six-line tablature staff.
struct TabFixture : SpannerFixture
{
    explicit TabFixture(int strings = 6, int systems = 2) : SpannerFixture(1, systems)
    {
        transaction().Begin(0);
        EXPECT_TRUE(Staff()->MakeTablatureStaff(&transaction(), strings));
        transaction().End();
        EXPECT_TRUE(Staff()->IsTablatureStaff());
    }

    CVerticalEventChunk* AddColumn(CMeasure* measure, std::uint32_t position)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        return event;
    }
    CTabulatureStemChunk* AddTabStem(CVerticalEventChunk* event, int slot = 0, int code = 5)
    {
        auto* stem = new CTabulatureStemChunk(nextId++, code, 0);
        stem->SetVoiceSlot(slot);
        EXPECT_TRUE(stem->SetVerticalEvent(event));
        return stem;
    }
    CTabulatureNoteChunk* AddTabNote(CTabulatureStemChunk* stem, int string, int fret)
    {
        auto* note = new CTabulatureNoteChunk(nextId++);
        note->SetString(string);
        note->SetFret(fret);
        EXPECT_TRUE(stem->AddNote(note));
        return note;
    }
};

std::vector<BYTE> bodyBytes(const CChunk& chunk)
{
    CScoreWriteStream out;
    out.BeginRecord(chunk.GetTag(), chunk.GetId());
    chunk.WriteBody(out, false);
    out.EndRecord();
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

} // namespace

// A tablature staff with two columns, a chord and a second voice reloads to identical bytes from the first
// reload on, with every note on its stem at its string and fret.
TEST(TablatureFile, ScoreWithTablatureReloadsToTheSameBytes)
{
    TabFixture f;
    CTabulatureStemChunk* chord = f.AddTabStem(f.AddColumn(f.at(0, 0), 0));
    f.AddTabNote(chord, 0, 3);
    f.AddTabNote(chord, 4, 12)->SetVelocity(100);
    CVerticalEventChunk* second = f.AddColumn(f.at(0, 0), 16384);
    f.AddTabNote(f.AddTabStem(second, 0), 2, 0);
    f.AddTabNote(f.AddTabStem(second, 1, 4), 1, 7);

    auto loaded = f.Reload();
    ASSERT_TRUE(loaded);
    CMeasure* measure = loaded->GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(0);
    const std::vector<CVerticalEventChunk*> events = measure->GetVerticalEvents();
    ASSERT_EQ(events.size(), 2u);
    auto* stem = dynamic_cast<CTabulatureStemChunk*>(events[0]->GetVoiceElement(0));
    ASSERT_TRUE(stem);
    ASSERT_EQ(stem->GetNotes().size(), 2u);
    EXPECT_EQ(stem->GetNotes()[1]->GetString(), 4);
    EXPECT_EQ(stem->GetNotes()[1]->GetFret(), 12);
    EXPECT_EQ(stem->GetNotes()[1]->GetVelocity(), 100);
    EXPECT_EQ(stem->GetNotes()[1]->GetMidiPitch(false), 71 + 12);
    EXPECT_EQ(stem->GetNotes()[0]->GetStem(), stem);
    EXPECT_TRUE(dynamic_cast<CTabulatureStemChunk*>(events[1]->GetVoiceElement(1)));

    CString message;
    const std::string again = f.folder.file("again.zar");
    ASSERT_TRUE(vl::writeScoreFile(*loaded, again.c_str(), message));
    CVelmora4Doc third;
    auto reloaded = vl::readScoreFile(again.c_str(), &third, message);
    ASSERT_TRUE(reloaded);
    const std::string last = f.folder.file("last.zar");
    ASSERT_TRUE(vl::writeScoreFile(*reloaded, last.c_str(), message));
    EXPECT_EQ(vl::test::readFile(last), vl::test::readFile(again));
}

// Each record reads through the factory (the whole-score reload checks the bytes); before version 579 a
// note has no velocity and pitch bytes and a stem no beam list; string bytes beyond the staff index nothing.
TEST(TablatureFile, RecordsKeepTheirBytesAndOlderVersionsTheirDefaults)
{
    TabFixture f;
    CTabulatureStemChunk* stem = f.AddTabStem(f.AddColumn(f.at(0, 0), 0));
    CTabulatureNoteChunk* note = f.AddTabNote(stem, 1, 5);
    note->SetVelocity(99);
    f.AddTabNote(stem, 3, 2);

    for (CChunk* chunk : std::initializer_list<CChunk*>{stem, note}) {
        const std::vector<BYTE> bytes = bodyBytes(*chunk);
        const std::vector<BYTE> body(bytes.begin() + 10, bytes.end());
        for (std::uint16_t version : {CScoreReadStream::kCurrentVersion, std::uint16_t(578)}) {
            SCOPED_TRACE(std::to_string(chunk->GetTag()) + " version " + std::to_string(version));
            std::vector<BYTE> older = body;
            if (version < 579)
                older.resize(older.size() - 2); // velocity and pitch; the stem's empty beam count
            CScoreReadStream in = vl::test::versionedStream(version, older);
            std::unique_ptr<CScoreObject> made(
                CChunkFactory::Standard().Create(chunk->GetTag(), chunk->GetId()));
            auto* read = dynamic_cast<CChunk*>(made.get());
            ASSERT_TRUE(read);
            read->Read(in);
            EXPECT_FALSE(in.HasFailed());
            if (chunk == note) {
                auto* tab = static_cast<CTabulatureNoteChunk*>(read);
                EXPECT_EQ(tab->GetString(), 1);
                EXPECT_EQ(tab->GetFret(), 5);
                EXPECT_EQ(tab->GetVelocity(), version >= 579 ? 99 : CNoteBaseChunk::kDefaultVelocity);
                EXPECT_EQ(tab->GetCachedMidiPitch(), version >= 579 ? 57 + 5 - 0 : 0);
            }
            if (chunk == stem) {
                EXPECT_EQ(static_cast<CTabulatureStemChunk*>(read)->GetDurationCode(), 5);
            }
            if (version == CScoreReadStream::kCurrentVersion && chunk == note) {
                const std::vector<BYTE> again = bodyBytes(*read);
                // The stem id needs the load; string, fret, velocity and pitch are as written.
                EXPECT_TRUE(std::equal(again.end() - 4, again.end(), bytes.end() - 4));
            }
        }
    }

    // A string byte far beyond the lines answers no pitch and creates within the staff.
    const std::vector<BYTE> body = {0, 0, 0, 0, 200, 7, 85, 0};
    CScoreReadStream in = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, body);
    CTabulatureNoteChunk wild(1);
    wild.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(wild.GetString(), 200);
    stem->AddNote(new CTabulatureNoteChunk(f.nextId++));
    static_cast<CTabulatureNoteChunk*>(stem->GetLastNote())->SetString(200);
    EXPECT_EQ(stem->GetLastNote()->GetMidiPitch(false), 0);
    CTabulatureNoteChunk* high =
        CTabulatureNoteChunk::CreateInStemAtPosition(&f.direct, stem, 0x80000 | 0x8100);
    ASSERT_TRUE(high);
    EXPECT_EQ(high->GetString(), 5);
    CTabulatureNoteChunk* low =
        CTabulatureNoteChunk::CreateInStemAtPosition(&f.direct, stem, 0x80000 | 0x7000);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->GetString(), 0);
}

// A short note record fails the load of the stream.
TEST(TablatureFile, ShortRecordFailsTheStream)
{
    CScoreReadStream in = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, {0, 0, 0});
    CTabulatureNoteChunk note(1);
    note.Read(in);
    EXPECT_TRUE(in.HasFailed());
}

// Creating a stem and a note, typing digits, dragging and deleting: each step undoes to the bytes before it
// and redoes to those after it.
TEST(TablatureOperations, EditsUndoToTheSavedBytes)
{
    TabFixture f;
    CVerticalEventChunk* event = f.AddColumn(f.at(0, 0), 0);
    f.AddTabNote(f.AddTabStem(event, 0), 0, 5);
    CVerticalEventChunk* other = f.AddColumn(f.at(0, 0), 8192);
    f.AddTabNote(f.AddTabStem(other, 0), 2, 2);

    const auto step = [&](const char* name, const std::function<void()>& edit) {
        SCOPED_TRACE(name);
        const std::vector<BYTE> before = f.save();
        const int count = f.undo().GetUndoCount();
        f.transaction().Begin(44009);
        edit();
        f.transaction().End();
        const std::vector<BYTE> after = f.save();
        EXPECT_NE(after, before);
        EXPECT_EQ(f.undo().GetUndoCount(), count + 1);
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), after);
    };
    const auto stemAt = [&](CVerticalEventChunk* column, int slot) {
        return dynamic_cast<CTabulatureStemChunk*>(column->GetVoiceElement(slot));
    };

    step("create in voice and stem", [&] {
        CTabulatureStemChunk* stem = CTabulatureStemChunk::CreateInVoice(&f.transaction(), event, 1, 4);
        ASSERT_TRUE(stem);
        EXPECT_TRUE(stem->IsStemDown());
        ASSERT_TRUE(CTabulatureNoteChunk::CreateInStem(&f.transaction(), stem, 3));
    });
    EXPECT_EQ(CTabulatureStemChunk::CreateInVoice(&f.transaction(), event, 1, 4), stemAt(event, 1));
    EXPECT_FALSE(stemAt(event, 0)->IsStemDown());

    CTabulatureNoteChunk* note = stemAt(event, 1)->GetNotes().front();
    note->SetEntryState(1);
    step("digits", [&] {
        note->TypeFretDigit(&f.transaction(), 1);
        EXPECT_EQ(note->GetFret(), 1);
        note->TypeFretDigit(&f.transaction(), 2);
        EXPECT_EQ(note->GetFret(), 12);
        note->TypeFretDigit(&f.transaction(), 5);
        EXPECT_EQ(note->GetFret(), 25);
        note->DeleteFretDigit(&f.transaction());
        EXPECT_EQ(note->GetFret(), 2);
    });

    note = stemAt(event, 1)->GetNotes().front();
    step("sounding pitch on a higher string", [&] {
        // String 3 is open at 67; 30 semitones above it only string 5 (76) reaches within 24 frets.
        note->ChangeTabPitch(&f.transaction(), 97);
        EXPECT_EQ(note->GetString(), 5);
        EXPECT_EQ(note->GetFret(), 21);
        EXPECT_EQ(note->GetMidiPitch(false), 97);
    });

    // Dragging string 0 (fret 5, pitch 57) up onto string 1 of the same stem, which holds no note.
    CTabulatureStemChunk* first = stemAt(event, 0);
    CTabulatureNoteChunk* low = first->GetNotes().front();
    CLayoutNode node{};
    const auto stepWord = [&](int string) {
        return static_cast<LONG>((0x80000u | static_cast<std::uint32_t>(f.at(0, 0)->GetParam(5) + 2 * string))
                                 << 8);
    };
    step("drag up", [&] {
        low->Move(node, 0, stepWord(1), &f.transaction());
        EXPECT_EQ(low->GetString(), 1);
        EXPECT_EQ(low->GetFret(), 0);
    });
    // A second note on string 2 (pitch 62) and the first at pitch 64: dragging the first up swaps the two,
    // both keeping their pitch.
    step("swap", [&] {
        CTabulatureNoteChunk* upper = CTabulatureNoteChunk::CreateInStem(&f.transaction(), first, 2);
        ASSERT_TRUE(upper);
        low->ChangeParam(&f.transaction(), CTabulatureNoteChunk::kParamFret, 7);
        low->Move(node, 0, stepWord(2), &f.transaction());
        EXPECT_EQ(low->GetString(), 2);
        EXPECT_EQ(low->GetMidiPitch(false), 64);
        EXPECT_EQ(upper->GetString(), 1);
        EXPECT_EQ(upper->GetMidiPitch(false), 62);
    });
    // Down to string 0 (fret 62 - 52 = 10); below string 0 there is nothing.
    CTabulatureNoteChunk* bottom = first->FindNoteOnString(1);
    ASSERT_TRUE(bottom);
    EXPECT_TRUE(bottom->MoveToString(&f.direct, -1));
    EXPECT_EQ(bottom->GetString(), 0);
    EXPECT_EQ(bottom->GetFret(), 10);
    const std::vector<BYTE> unchanged = f.save();
    EXPECT_FALSE(bottom->MoveToString(&f.direct, -1));
    EXPECT_EQ(f.save(), unchanged);

    step("delete a note of a chord", [&] { first->GetNotes().back()->Delete(&f.transaction(), 0); });
    step("delete a stem", [&] { stemAt(event, 1)->Delete(&f.transaction(), 0); });
    // The only note of the only voice, hit on its own area: the whole column goes, in one step.
    const size_t columns = f.at(0, 0)->GetVerticalEvents().size();
    step("delete the only note", [&] {
        CTabulatureStemChunk* only = stemAt(other, 0);
        ASSERT_EQ(only->GetNotes().size(), 1u);
        only->GetNotes().front()->Delete(&f.transaction(), CTabulatureNoteChunk::kNoteArea);
        EXPECT_EQ(f.at(0, 0)->GetVerticalEvents().size(), columns - 1);
    });
}

// Deleting any note of a three-note chord: undo puts it back at its place among the stem's notes, to the
// saved bytes, and redo takes it out again.
TEST(TablatureOperations, UndoingANoteDeletionPutsItBackInItsChord)
{
    for (size_t place = 0; place < 3; ++place) {
        SCOPED_TRACE(place);
        TabFixture f;
        CTabulatureStemChunk* stem = f.AddTabStem(f.AddColumn(f.at(0, 0), 0));
        f.AddTabNote(stem, 3, 2);
        f.AddTabNote(stem, 0, 3);
        f.AddTabNote(stem, 5, 0);
        const std::uint32_t id = stem->GetNotes()[place]->GetId();
        const std::vector<BYTE> before = f.save();
        f.transaction().Begin(0);
        ASSERT_TRUE(stem->GetNotes()[place]->Delete(&f.transaction(), 0));
        f.transaction().End();
        const std::vector<BYTE> after = f.save();
        ASSERT_EQ(stem->GetNotes().size(), 2u);
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
        ASSERT_EQ(stem->GetNotes().size(), 3u);
        EXPECT_EQ(stem->GetNotes()[place]->GetId(), id);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), after);
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before) << "a second undo";
    }
}

namespace {

// The note a tie reaches from the note, and the one it comes from, as (string, fret) pairs; (-1, -1) for
// none.
std::pair<std::pair<int, int>, std::pair<int, int>> tablatureTieEnds(const CTabulatureNoteChunk* note)
{
    const auto place = [](const CNoteBaseChunk* head) {
        const auto* tab = dynamic_cast<const CTabulatureNoteChunk*>(head);
        return tab ? std::make_pair(tab->GetString(), tab->GetFret()) : std::make_pair(-1, -1);
    };
    return {place(note->GetTiedHead(0)), place(note->GetTiedHead(1))};
}

} // namespace

// A tie joins a note to the note of its string and fret in the voice's next column, over the barline;
// a note of another fret on that string takes none. The tie is one undo step, stays through the score
// file, and goes with a note deleted and comes back with its undo.
TEST(TablatureTie, ANoteTiesToItsStringAndFretInTheNextColumnThroughFileAndUndo)
{
    TabFixture f;
    CTabulatureStemChunk* first = f.AddTabStem(f.AddColumn(f.at(0, 0), 16384));
    CTabulatureNoteChunk* held = f.AddTabNote(first, 2, 5);
    CTabulatureNoteChunk* moving = f.AddTabNote(first, 4, 3);
    CTabulatureStemChunk* second = f.AddTabStem(f.AddColumn(f.at(0, 1), 0));
    f.AddTabNote(second, 4, 1);
    CTabulatureNoteChunk* continued = f.AddTabNote(second, 2, 5);
    const std::vector<BYTE> untied = f.save();

    EXPECT_TRUE(held->CanTie());
    EXPECT_FALSE(moving->CanTie()) << "another fret on the string";
    EXPECT_FALSE(continued->CanTie()) << "no column after it";
    f.transaction().Begin(0);
    CTieChunkData* tie = held->CreateTieToNext(&f.transaction(), false, held->TiesBelowByDefault());
    f.transaction().End();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetHead(0), held);
    EXPECT_EQ(tie->GetHead(1), continued);
    EXPECT_EQ(tie->GetNote(0), nullptr) << "no head of a stem";
    EXPECT_FALSE(held->CanTie()) << "a tie starts here already";
    EXPECT_EQ(tablatureTieEnds(continued), std::make_pair(std::make_pair(2, 5), std::make_pair(-1, -1)));
    const std::vector<BYTE> tied = f.save();

    // Through the file: the loaded notes are tied as they were.
    std::unique_ptr<CScore> loaded = f.Reload();
    ASSERT_TRUE(loaded);
    const CMeasure* after = loaded->GetPart(0)->GetSystemManager().GetSystem(1)->GetMeasureAt(0);
    ASSERT_EQ(after->GetVerticalEvents().size(), 1u);
    const auto* loadedStem =
        dynamic_cast<const CTabulatureStemChunk*>(after->GetVerticalEvents().front()->GetVoiceElement(0));
    ASSERT_TRUE(loadedStem);
    const CTabulatureNoteChunk* loadedEnd = loadedStem->FindNoteOnString(2);
    ASSERT_TRUE(loadedEnd);
    EXPECT_EQ(tablatureTieEnds(loadedEnd), std::make_pair(std::make_pair(2, 5), std::make_pair(-1, -1)));
    EXPECT_EQ(tablatureTieEnds(loadedStem->FindNoteOnString(4)).first, std::make_pair(-1, -1));

    // Undone and redone, then deleted with its end note and brought back.
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), untied);
    EXPECT_EQ(held->GetTie(1), nullptr);
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_EQ(f.save(), tied);
    f.transaction().Begin(0);
    ASSERT_TRUE(second->FindNoteOnString(2)->Delete(&f.transaction(), 0));
    f.transaction().End();
    EXPECT_EQ(held->GetTie(1), nullptr);
    EXPECT_TRUE(f.Staff()->GetSpanners().empty());
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), tied);
    EXPECT_EQ(tablatureTieEnds(second->FindNoteOnString(2)).first, std::make_pair(2, 5));
}

// Palette answers of a tablature stem.
TEST(TablatureStem, PaletteIdsAndFilters)
{
    TabFixture f;
    CVerticalEventChunk* event = f.AddColumn(f.at(0, 0), 0);
    CTabulatureStemChunk* stem = f.AddTabStem(event, 0, 5);
    EXPECT_EQ(stem->GetPaletteId(nullptr), 16404u);
    stem->SetDurationCode(4);
    EXPECT_EQ(stem->GetPaletteId(nullptr), 16403u);
    stem->SetDurationCode(2);
    EXPECT_EQ(stem->GetPaletteId(nullptr), 16401u);
    stem->SetDots(2);
    EXPECT_EQ(stem->GetDotsPaletteId(), 16433u);
    EXPECT_TRUE(stem->PassesFilter(nullptr, 1u << 4, 16432, 0));
    stem->SetDots(6);
    EXPECT_FALSE(stem->PassesFilter(nullptr, 1u << 4, 16432, 0));
    EXPECT_TRUE(stem->PassesFilter(nullptr, 1u << 6, 16433, 0));
    EXPECT_EQ(stem->GetBeamPaletteId(), 0u);
    EXPECT_EQ(stem->GetLowestFret(), CTabulatureStemChunk::kNoLowestFret);
    f.AddTabNote(stem, 0, 0);
    f.AddTabNote(stem, 1, 7);
    f.AddTabNote(stem, 2, 3);
    EXPECT_EQ(stem->GetLowestFret(), 3);
    EXPECT_TRUE(stem->HasNoteOnString(2));
    EXPECT_FALSE(stem->HasNoteOnString(3));
}

// The fret assigner's costs and choices.
TEST(TabFretAssigner, CostsFollowThePenalties)
{
    constexpr std::int32_t n = CTabFretAssigner::kNoNote;
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> frets;
        std::int32_t reference;
        std::int32_t cost;
    };
    const Case cases[] = {
        {"57 on string 0, reference 0", {5, n, n, n, n, n}, 0, 15},
        {"57 on string 1, reference 0", {n, 0, n, n, n, n}, 0, 0},
        {"57 on string 1, reference 7", {n, 0, n, n, n, n}, 7, 7},
        {"57 on string 0, reference 7", {5, n, n, n, n, n}, 7, 12},
        {"span of five frets", {2, 7, n, n, n, n}, 0, 2 + 2 + 7 + 7 + 500 + 2},
        {"open strings do not count in the span", {0, 5, n, n, n, n}, 0, 10 + 5},
        // The lowest non-zero fret, here -1, is added as well.
        {"below the nut", {-1, n, n, n, n, n}, 0, 10000 + 1 - 1 - 1},
        {"above the string's limit", {13, n, n, n, n, n}, 0, 1000 + 13 + 13 + 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTabFretAssigner::Cost(c.frets, c.reference), c.cost);
    }
}

TEST(TabFretAssigner, ChoosesStringsAndDropsWhatDoesNotFit)
{
    TabFixture f;
    // One note of pitch 57 first written on string 0 at fret 5: string 1 at fret 0 is cheaper.
    CVerticalEventChunk* event = f.AddColumn(f.at(0, 0), 0);
    CTabulatureStemChunk* stem = f.AddTabStem(event);
    CTabulatureNoteChunk* a = f.AddTabNote(stem, 0, 5);
    CTabFretAssigner().AssignFrets(&f.direct, event, 0);
    EXPECT_EQ(a->GetString(), 1);
    EXPECT_EQ(a->GetFret(), 0);
    CTabFretAssigner().AssignFrets(&f.direct, event, 7);
    EXPECT_EQ(a->GetString(), 1);

    // Seven notes on six strings: the highest goes, the others take one string each in pitch order.
    CVerticalEventChunk* chord = f.AddColumn(f.at(0, 0), 8192);
    CTabulatureStemChunk* seven = f.AddTabStem(chord);
    const int pitches[] = {52, 57, 62, 67, 71, 76, 80};
    for (int pitch : pitches)
        f.AddTabNote(seven, 0, pitch - 52);
    const int before = f.undo().GetUndoCount();
    f.transaction().Begin(44009);
    CTabFretAssigner().AssignFrets(&f.transaction(), chord, 0);
    f.transaction().End();
    EXPECT_EQ(f.undo().GetUndoCount(), before + 1);
    ASSERT_EQ(seven->GetNotes().size(), 6u);
    for (const CTabulatureNoteChunk* note : seven->GetNotes()) {
        EXPECT_EQ(note->GetFret(), 0);
        EXPECT_EQ(f.at(0, 0)->GetTabPitch(note->GetString(), 0), note->GetMidiPitch(false));
    }
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(seven->GetNotes().size(), 7u);

    // The previous column holds only open strings: its reference is 0.
    EXPECT_EQ(CTabFretAssigner::ReferenceBefore(chord), 0);
    CVerticalEventChunk* later = f.AddColumn(f.at(0, 0), 16384);
    f.AddTabStem(later);
    CTabulatureStemChunk* fretted = f.AddTabStem(f.AddColumn(f.at(0, 0), 12000));
    f.AddTabNote(fretted, 2, 9);
    f.AddTabNote(fretted, 3, 7);
    EXPECT_EQ(CTabFretAssigner::ReferenceBefore(later), 7);
}

// A staff with more lines than the open-string table, or none, changes nothing it cannot place.
TEST(TabFretAssigner, NoUsableStringChangesNothing)
{
    TabFixture f;
    CVerticalEventChunk* event = f.AddColumn(f.at(0, 0), 0);
    CTabulatureStemChunk* stem = f.AddTabStem(event);
    CTabulatureNoteChunk* note = f.AddTabNote(stem, 2, 4);
    f.at(0, 0)->SetParam(4, 0);
    CTabFretAssigner().AssignFrets(&f.direct, event, 0);
    EXPECT_EQ(stem->GetNotes().size(), 1u);
    EXPECT_EQ(note->GetString(), 2);
    EXPECT_EQ(note->GetFret(), 4);
}

// A notation staff turned into tablature and back: slots 0 and 1 become tablature stems with one note per
// head sounding its pitch, slots 2 and 3 go; back, stems with one head per note at the same pitches. Undo
// brings back the bytes of each step.
TEST(TablatureConversion, StaffConvertsItsColumnsBothWays)
{
    SpannerFixture f(1, 1);
    CMeasure* measure = f.at(0, 0);
    f.transaction().Begin(0);
    measure->InsertNoteAt(&f.transaction(), 64, 0.0, 1u << 7, 0);
    measure->InsertNoteAt(&f.transaction(), 67, 0.0, 1u << 7, 0);
    measure->InsertNoteAt(&f.transaction(), 59, 0.0, 1u << 7, 1);
    measure->InsertNoteAt(&f.transaction(), 72, 0.0, 1u << 7, 2);
    measure->InsertNoteAt(&f.transaction(), 69, 0.5, (1u << 6) | (1u << 5), 0);
    f.transaction().End();
    const std::vector<BYTE> notation = f.save();

    f.transaction().Begin(44009);
    ASSERT_TRUE(f.Staff()->MakeTablatureStaff(&f.transaction(), 6));
    f.transaction().End();
    const std::vector<BYTE> tablature = f.save();
    const std::vector<CVerticalEventChunk*> columns = measure->GetVerticalEvents();
    ASSERT_EQ(columns.size(), 2u);
    const auto pitchesOf = [](const CDurationChunk* element) {
        std::vector<CNoteBaseChunk*> notes;
        element->CollectNotes(notes);
        std::vector<int> pitches;
        for (const CNoteBaseChunk* note : notes)
            pitches.push_back(note->GetSoundingPitch());
        std::sort(pitches.begin(), pitches.end());
        return pitches;
    };
    auto* upper = dynamic_cast<CTabulatureStemChunk*>(columns[0]->GetVoiceElement(0));
    auto* lower = dynamic_cast<CTabulatureStemChunk*>(columns[0]->GetVoiceElement(1));
    ASSERT_TRUE(upper);
    ASSERT_TRUE(lower);
    EXPECT_EQ(pitchesOf(upper), (std::vector<int>{64, 67}));
    EXPECT_EQ(pitchesOf(lower), (std::vector<int>{59}));
    EXPECT_FALSE(columns[0]->GetVoiceElement(2));
    auto* dotted = dynamic_cast<CTabulatureStemChunk*>(columns[1]->GetVoiceElement(0));
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->GetDurationCode(), 5);
    EXPECT_EQ(dotted->GetDots(), 1);
    EXPECT_EQ(pitchesOf(dotted), (std::vector<int>{69}));
    // Every note of a column on its own string.
    EXPECT_NE(upper->GetNotes()[0]->GetString(), upper->GetNotes()[1]->GetString());

    f.transaction().Begin(44009);
    ASSERT_TRUE(f.Staff()->ResetToNormalStaff(&f.transaction()));
    f.transaction().End();
    const std::vector<CVerticalEventChunk*> back = measure->GetVerticalEvents();
    ASSERT_EQ(back.size(), 2u);
    auto* stem = dynamic_cast<CStemChunk*>(back[0]->GetVoiceElement(0));
    ASSERT_TRUE(stem);
    EXPECT_EQ(pitchesOf(stem), (std::vector<int>{64, 67}));
    ASSERT_TRUE(dynamic_cast<CStemChunk*>(back[0]->GetVoiceElement(1)));
    EXPECT_EQ(pitchesOf(back[0]->GetVoiceElement(1)), (std::vector<int>{59}));

    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), tablature);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), notation);
}

namespace {

// Each tie of the staff as (first head's sounding pitch, second head's, hidden, below), the columns of its
// heads as indices into the staff's columns.
using ConvertedTie = std::tuple<int, int, int, int, bool, bool>;

std::vector<ConvertedTie> convertedTiesOf(const CStaff& staff)
{
    std::vector<const CVerticalEventChunk*> columns;
    for (int i = 0; i < staff.GetMeasureCount(); ++i)
        for (const CVerticalEventChunk* column : staff.GetMeasureAt(i)->GetVerticalEvents())
            columns.push_back(column);
    const auto columnOf = [&](const CNoteBaseChunk* head) {
        return int(std::find(columns.begin(), columns.end(), head->GetOwner()->GetVerticalEvent()) -
                   columns.begin());
    };
    std::vector<ConvertedTie> ties;
    for (const CLongChunkData* spanner : staff.GetSpanners())
        if (const auto* tie = dynamic_cast<const CTieChunkData*>(spanner)) {
            const CNoteBaseChunk* first = tie->GetHead(0);
            const CNoteBaseChunk* second = tie->GetHead(1);
            EXPECT_TRUE(first && second && first->TiesTo(*second));
            if (first && second)
                ties.emplace_back(columnOf(first), first->GetSoundingPitch(), columnOf(second),
                                  second->GetSoundingPitch(), tie->CArcChunkData::IsHidden() != 0,
                                  tie->IsBelow());
        }
    std::sort(ties.begin(), ties.end());
    return ties;
}

} // namespace

// Ties go with a staff turned into tablature and back: a tie between two heads becomes a tie between the
// two tablature notes that play them (one string and fret, the second moved onto the first's string where
// the columns were placed apart), and back a tie between the new heads, hidden and curved as before. A
// chain of ties over the barline is carried whole. Undo brings back the bytes of each step.
TEST(TablatureConversion, TiesGoWithTheNotesBothWays)
{
    SpannerFixture f(1, 2);
    CMeasure* first = f.at(0, 0);
    CMeasure* second = f.at(0, 1);
    f.transaction().Begin(0);
    // An A major chord, then its E alone (placed on a string of its own by the column), then over the
    // barline into a last E.
    std::vector<CNoteChunk*> chord;
    for (int pitch : {45, 52, 57, 61, 64})
        chord.push_back(first->InsertNoteAt(&f.transaction(), pitch, 0.0, 1u << 7, 0));
    CNoteChunk* alone = first->InsertNoteAt(&f.transaction(), 52, 0.5, 1u << 7, 0);
    CNoteChunk* last = second->InsertNoteAt(&f.transaction(), 52, 0.0, 1u << 7, 0);
    CNoteChunk* other = first->InsertNoteAt(&f.transaction(), 57, 0.5, 1u << 7, 0);
    ASSERT_TRUE(alone && last && other && std::all_of(chord.begin(), chord.end(), [](auto* n) { return n; }));
    ASSERT_TRUE(chord[1]->CreateTie(&f.transaction(), alone, false, 1));
    ASSERT_TRUE(alone->CreateTie(&f.transaction(), last, false, 0));
    ASSERT_TRUE(chord[2]->CreateTie(&f.transaction(), other, true, 0));
    f.transaction().End();
    const std::vector<ConvertedTie> ties = convertedTiesOf(*f.Staff());
    ASSERT_EQ(ties.size(), 3u);
    const std::vector<BYTE> notation = f.save();

    f.transaction().Begin(44009);
    ASSERT_TRUE(f.Staff()->MakeTablatureStaff(&f.transaction(), 6));
    f.transaction().End();
    EXPECT_EQ(convertedTiesOf(*f.Staff()), ties);
    for (const CLongChunkData* spanner : f.Staff()->GetSpanners()) {
        if (const auto* tie = dynamic_cast<const CTieChunkData*>(spanner)) {
            EXPECT_TRUE(dynamic_cast<const CTabulatureNoteChunk*>(tie->GetHead(1)));
        }
    }
    const std::vector<BYTE> tablature = f.save();

    f.transaction().Begin(44009);
    ASSERT_TRUE(f.Staff()->ResetToNormalStaff(&f.transaction()));
    f.transaction().End();
    EXPECT_EQ(convertedTiesOf(*f.Staff()), ties);
    for (const CLongChunkData* spanner : f.Staff()->GetSpanners()) {
        if (const auto* tie = dynamic_cast<const CTieChunkData*>(spanner)) {
            EXPECT_TRUE(tie->GetNote(0) && tie->GetNote(1));
        }
    }

    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), tablature);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), notation);
}

// MIDI conversion's tablature insert: a tablature stem of the code with a note at the pitch.
TEST(TablatureConversion, InsertTabNoteAtTakesThePitch)
{
    TabFixture f;
    f.transaction().Begin(44009);
    CTabulatureNoteChunk* note = f.at(0, 0)->InsertTabNoteAt(&f.transaction(), 52, 0.0, 1u << 7, 0);
    f.transaction().End();
    ASSERT_TRUE(note);
    // The key is what the note plays: written an octave higher on the strings.
    EXPECT_EQ(note->GetSoundingPitch(), 52);
    EXPECT_EQ(note->GetMidiPitch(false), 64);
    EXPECT_EQ(note->GetStem()->GetDurationCode(), 4);
    // A slot holding a stem of another code refuses.
    f.transaction().Begin(44009);
    EXPECT_FALSE(f.at(0, 0)->InsertTabNoteAt(&f.transaction(), 60, 0.0, 1u << 6, 0));
    f.transaction().End();
}

// MIDI conversion's tablature inserts place each column as a player would: a chord's notes on strings of
// their own, near the frets of the column before, and a pitch no string plays gives no note. The cases
// give tablature pitches; the keys inserted, what a guitar sounds, lie an octave lower (the low E string
// plays E2, key 40).
TEST(TablatureConversion, InsertTabNoteAtPlacesTheColumnOnStrings)
{
    struct Case
    {
        std::vector<int> pitches;
        std::vector<std::pair<int, int>> stringsAndFrets; // per pitch, null pitches skipped
    };
    const Case cases[] = {
        {{52}, {{0, 0}}},                                                 // the low E string, open
        {{76}, {{5, 0}}},                                                 // the high E string, open
        {{57, 64, 69, 73, 76}, {{1, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 0}}}, // an A major chord
        {{51}, {}},                                                       // below the low E string
        {{101}, {}},                                                      // past the 24th fret
    };
    for (const Case& c : cases) {
        TabFixture f;
        f.transaction().Begin(44009);
        std::vector<CTabulatureNoteChunk*> notes;
        for (int pitch : c.pitches)
            if (CTabulatureNoteChunk* note =
                    f.at(0, 0)->InsertTabNoteAt(&f.transaction(), pitch - 12, 0.0, 1u << 7, 0))
                notes.push_back(note);
        f.transaction().End();
        ASSERT_EQ(notes.size(), c.stringsAndFrets.size()) << c.pitches.front();
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->GetMidiPitch(false), c.pitches[i]);
            EXPECT_EQ(notes[i]->GetSoundingPitch(), c.pitches[i] - 12);
            EXPECT_EQ(std::make_pair(notes[i]->GetString(), notes[i]->GetFret()), c.stringsAndFrets[i])
                << c.pitches[i];
        }
    }
}

// Two columns merging: notes on strings still free move over, a shorter code is taken, and an unbeamed stem
// takes the other's place in its beam.
TEST(TablatureStem, MergeFromTakesFreeStringsShorterCodeAndBeam)
{
    TabFixture f;
    CTabulatureStemChunk* stem = f.AddTabStem(f.AddColumn(f.at(0, 0), 0), 0, 4);
    f.AddTabNote(stem, 0, 3);
    CTabulatureStemChunk* other = f.AddTabStem(f.AddColumn(f.at(0, 0), 100), 0, 5);
    f.AddTabNote(other, 0, 5);
    f.AddTabNote(other, 3, 2);
    CTabulatureStemChunk* next = f.AddTabStem(f.AddColumn(f.at(0, 0), 8000), 0, 5);
    auto* beam = new CBeamChunkData(f.nextId++);
    beam->SetStaff(f.Staff());
    beam->AddStem(other);
    beam->AddStem(next);

    const std::vector<BYTE> before = f.save();
    f.transaction().Begin(0);
    stem->MergeFrom(&f.transaction(), other);
    f.transaction().End();
    ASSERT_EQ(stem->GetNotes().size(), 2u);
    EXPECT_EQ(stem->GetNotes()[1]->GetString(), 3);
    EXPECT_EQ(stem->GetNotes()[0]->GetFret(), 3);
    EXPECT_EQ(other->GetNotes().size(), 1u);
    EXPECT_EQ(stem->GetDurationCode(), 5);
    EXPECT_EQ(stem->GetBeam(), beam);
    EXPECT_FALSE(other->GetBeam());
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
}

// Merging a column into another on a tablature staff: the held tablature stem in the same slot takes the
// notes of free strings and the shorter code; the incoming stem goes once it is empty, and stays (nothing
// counted as moved) while a note of a string already used is left on it. Undo restores the saved bytes.
TEST(TablatureOperations, MergingColumnsJoinsTheirTablatureStems)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> incoming; // string, fret
        int moved;
        size_t heldNotes;
    };
    const Case cases[] = {
        {"free strings only", {{2, 2}, {4, 1}}, 1, 3},
        {"one string taken", {{0, 7}, {3, 3}}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TabFixture f;
        CVerticalEventChunk* held = f.AddColumn(f.at(0, 0), 0);
        CTabulatureStemChunk* heldStem = f.AddTabStem(held, 0, 4);
        f.AddTabNote(heldStem, 0, 5);
        CVerticalEventChunk* incoming = f.AddColumn(f.at(0, 0), 300);
        CTabulatureStemChunk* incomingStem = f.AddTabStem(incoming, 0, 5);
        for (const auto& [string, fret] : c.incoming)
            f.AddTabNote(incomingStem, string, fret);
        const std::vector<BYTE> before = f.save();

        f.transaction().Begin(0);
        EXPECT_EQ(incoming->MergeInto(&f.transaction(), held), c.moved);
        f.transaction().End();
        EXPECT_EQ(heldStem->GetNotes().size(), c.heldNotes);
        EXPECT_EQ(heldStem->GetDurationCode(), 5);
        EXPECT_EQ(held->CountVoices(false), 1);
        EXPECT_EQ(incoming->HasVoices(), c.moved == 0);
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
    }
}
