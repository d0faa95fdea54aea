// Tablature alignment: column, measure and staff tests, and a guitar part whose tablature takes the
// notation staff's voices, durations, beams and tuplets, then saves and reloads to identical bytes.

#include "score/TablatureAligner.h"
#include "elements/BeamChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TupletChunkData.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

// A head that answers a fixed pitch, for profiles built without a score.
class PitchedNote : public CNoteBaseChunk
{
public:
    explicit PitchedNote(int pitch) : CNoteBaseChunk(makeTag("note"), 1), m_pitch(pitch) {}
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    CDurationChunk* GetOwner() const override { return nullptr; }
    int GetMidiPitch(bool) const override { return m_pitch; }
    std::uint32_t GetTiePosition() const override { return 0; }

private:
    int m_pitch;
};

struct Profiles
{
    CEventProfileList Make(const std::vector<std::vector<int>>& events)
    {
        CEventProfileList list;
        for (const std::vector<int>& pitches : events) {
            auto profile = std::make_unique<CEventPitchProfile>();
            for (int pitch : pitches) {
                notes.push_back(std::make_unique<PitchedNote>(pitch));
                profile->AddNote(notes.back().get());
            }
            profile->Sort();
            list.push_back(std::move(profile));
        }
        return list;
    }
    std::vector<std::unique_ptr<PitchedNote>> notes;
};

} // namespace

TEST(CEventPitchProfile, MatchesByPitchClasses)
{
    struct Case
    {
        const char* name;
        std::vector<int> tablature;
        std::vector<int> notation;
        bool match;
    };
    const Case cases[] = {
        {"two octaves of E against one E", {40, 52}, {64}, true},
        {"highest classes", {40, 55}, {43}, true},
        {"lowest against highest", {45, 50}, {38, 57}, true},
        {"nothing in common", {40, 47}, {41, 48}, false},
        {"four groups, one class differs", {40, 45, 50, 55}, {40, 45, 50, 56}, true},
        {"four groups, two classes differ", {40, 45, 50, 55}, {40, 46, 50, 56}, false},
        {"three against four groups", {40, 45, 50}, {40, 45, 50, 55}, false},
        {"two empty columns", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profiles p;
        CEventProfileList x = p.Make({c.tablature});
        CEventProfileList y = p.Make({c.notation});
        EXPECT_EQ(CEventPitchProfile::Matches(*x[0], *y[0]), c.match);
        EXPECT_EQ(x[0]->GetPartner() == y[0].get(), c.match);
        // A partner once taken is not given again.
        CEventProfileList z = p.Make({c.notation});
        EXPECT_FALSE(CEventPitchProfile::Matches(*x[0], *z[0]) && c.match);
    }
}

TEST(CTablatureAligner, MeasuresMatchForwardThenBackward)
{
    const std::vector<std::vector<int>> eight = {{40}, {41}, {42}, {43}, {44}, {45}, {46}, {47}};
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> tablature;
        std::vector<std::vector<int>> notation;
        bool match;
    };
    const Case cases[] = {
        {"the same", eight, eight, true},
        {"5 forward and 1 backward", eight, {{40}, {41}, {42}, {43}, {44}, {50}, {50}, {47}}, true},
        {"5 forward and none backward", eight, {{40}, {41}, {42}, {43}, {44}, {50}, {50}, {50}}, false},
        {"a column missing in the notation is skipped",
         {{40}, {41}, {42}, {43}, {44}},
         {{40}, {41}, {43}, {44}},
         true},
        {"two empty measures", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profiles p;
        CEventProfileList x = p.Make(c.tablature);
        CEventProfileList y = p.Make(c.notation);
        EXPECT_EQ(CTablatureAligner::MeasuresMatch(x, y), c.match);
    }
}

namespace {

// A guitar part: a notation staff over a six-line tablature staff, one system.
struct GuitarPart : SpannerFixture
{
    GuitarPart() : SpannerFixture(2, 2)
    {
        transaction().Begin(0);
        EXPECT_TRUE(staff(1)->MakeTablatureStaff(&transaction(), 6));
        transaction().End();
    }
    // Eighths on the middle line of the notation staff's first measure (B in the treble clef), one a position.
    std::vector<CStemChunk*> AddEighths(const std::vector<std::uint32_t>& positions)
    {
        std::vector<CStemChunk*> stems;
        for (std::uint32_t position : positions)
            stems.push_back(AddStem(at(0, 0), position, 0x80000 | 0x8004, 0, 5));
        return stems;
    }
    // A tablature column holding one stem of the code with notes at the pitches' classes.
    CTabulatureStemChunk* AddTab(CMeasure* measure, std::uint32_t position, const std::vector<int>& pitches,
                                 int code = 4)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        auto* stem = new CTabulatureStemChunk(nextId++, code, 0);
        stem->SetVoiceSlot(0);
        EXPECT_TRUE(stem->SetVerticalEvent(event));
        int string = 0;
        for (int pitch : pitches) {
            auto* note = new CTabulatureNoteChunk(nextId++);
            note->SetString(string);
            note->SetFret(((pitch - measure->GetTabPitch(string, 0)) % 12 + 12) % 12);
            stem->AddNote(note);
            string += 2;
        }
        return stem;
    }
};

} // namespace

TEST(CTablatureAligner, GuitarPartTakesTheNotationGrouping)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    const std::uint32_t positions[] = {2000, 6000, 10000, 14000, 18000, 22000};
    const std::uint32_t heads[] = {0x80000 | 0x8000, 0x80000 | 0x8001, 0x80000 | 0x8002,
                                   0x80000 | 0x8003, 0x80000 | 0x8004, 0x80000 | 0x8005};
    std::vector<CStemChunk*> stems;
    for (int i = 0; i < 6; ++i)
        stems.push_back(f.AddStem(notation, positions[i], heads[i], 0, 5));
    // The last column holds a second voice below.
    CStemChunk* lower = f.AddStem(notation, positions[5], 0x80000 | 0x7FFC, 1, 4);
    f.AddBeam({stems[0], stems[1]});
    f.AddBeam({stems[2], stems[3], stems[4]});
    CTupletChunkData* triplet =
        CTupletChunkData::CreateSpan(&f.direct, notation, positions[2] - 10, notation, positions[4] + 10);
    ASSERT_TRUE(triplet);
    triplet->SetData(3, 2, "3");
    f.Arrange();
    notation->RecomputePitches();

    for (int i = 0; i < 5; ++i)
        f.AddTab(tab, positions[i], {stems[i]->GetNotes().front()->GetMidiPitch(false)});
    CTabulatureStemChunk* chord = f.AddTab(
        tab, positions[5],
        {lower->GetNotes().front()->GetMidiPitch(false), stems[5]->GetNotes().front()->GetMidiPitch(false)});
    ASSERT_EQ(chord->GetNotes().size(), 2u);

    CUndoTransaction direct(&f.document, nullptr, f.document.GetIdCounter());
    f.grid().LinkTablatureStaves(&direct);

    const std::vector<CVerticalEventChunk*> columns = tab->GetVerticalEvents();
    ASSERT_EQ(columns.size(), 6u);
    std::vector<CTabulatureStemChunk*> tabStems;
    for (CVerticalEventChunk* column : columns)
        tabStems.push_back(dynamic_cast<CTabulatureStemChunk*>(column->GetVoiceElement(0)));
    for (CTabulatureStemChunk* stem : tabStems) {
        ASSERT_TRUE(stem);
        EXPECT_EQ(stem->GetDurationCode(), 5);
    }
    // One tablature beam per notation beam.
    EXPECT_TRUE(tabStems[0]->GetBeam());
    EXPECT_EQ(tabStems[0]->GetBeam(), tabStems[1]->GetBeam());
    EXPECT_TRUE(tabStems[2]->GetBeam());
    EXPECT_NE(tabStems[2]->GetBeam(), tabStems[0]->GetBeam());
    EXPECT_EQ(tabStems[2]->GetBeam(), tabStems[4]->GetBeam());
    EXPECT_FALSE(tabStems[5]->GetBeam());
    // One tuplet whose anchors enclose the three stems, one unit outside.
    auto* tabTuplet = vl::test::findSpanner<CTupletChunkData>(f.staff(1), "tup-");
    ASSERT_TRUE(tabTuplet);
    EXPECT_FALSE(vl::test::findSpanner<CTupletChunkData>(f.staff(1), "tup-", 1));
    EXPECT_EQ(tabTuplet->GetActual(), 3);
    EXPECT_EQ(tabTuplet->GetNormal(), 2);
    EXPECT_EQ(tabTuplet->GetBeginAnchor()->GetPosition(), positions[2] - 1);
    EXPECT_EQ(tabTuplet->GetEndAnchor()->GetPosition(), positions[4] + 1);
    EXPECT_EQ(tabStems[3]->GetTuplets().size(), 1u);
    // The lower note of the last column went to the second voice, as a quarter.
    auto* second = dynamic_cast<CTabulatureStemChunk*>(columns[5]->GetVoiceElement(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetNotes().size(), 1u);
    EXPECT_EQ(second->GetDurationCode(), 4);
    EXPECT_EQ(tabStems[5]->GetNotes().size(), 1u);

    // With a chord symbol over the notation, the part saves to its stored bytes (a seed of the score-file
    // fuzz target too) and reloads to identical bytes from the first reload on.
    CGuitarChordChunk* symbol = CGuitarChordChunk::CreateInMeasure(&direct, notation, 3000);
    ASSERT_TRUE(symbol);
    symbol->SetChordName(6, 3, "m", "7", nullptr);
    symbol->SetStringFret(1, 0, CGuitarChunkData::kMarkPlayed);
    symbol->SetStringFret(0, 0, CGuitarChunkData::kMarkMuted);
    auto loaded = f.Reload();
    ASSERT_TRUE(loaded);
    vl::test::expectGoldenBytes(vl::test::readFile(f.folder.file("spanners.zar")), "score/tablature.zar");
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

// Staves with different music are left untouched.
TEST(CTablatureAligner, DifferentMusicChangesNothing)
{
    GuitarPart f;
    for (std::uint32_t position : {2000u, 8000u, 14000u})
        f.AddStem(f.at(0, 0), position, 0x80000 | 0x8004, 0, 5);
    for (std::uint32_t position : {2000u, 8000u, 14000u})
        f.AddTab(
            f.at(1, 0), position,
            {f.at(1, 0)->GetTabPitch(0, 1), f.at(1, 0)->GetTabPitch(0, 3), f.at(1, 0)->GetTabPitch(0, 6)});
    const std::vector<BYTE> before = f.save();
    CTablatureAligner aligner;
    CUndoTransaction direct(&f.document, nullptr, f.document.GetIdCounter());
    EXPECT_FALSE(aligner.Align(&direct, *f.staff(1), *f.staff(0)));
    EXPECT_EQ(f.save(), before);
}

// The finishing step of a recognised part aligns on its own, records nothing and draws its ids from the
// document's counter.
TEST(CTablatureAligner, FinishingStepAlignsWithoutUndo)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    const std::uint32_t positions[] = {2000, 8000, 14000};
    const std::vector<CStemChunk*> stems = f.AddEighths({positions[0], positions[1], positions[2]});
    f.AddBeam({stems[0], stems[1], stems[2]});
    f.Arrange();
    notation->RecomputePitches();
    std::vector<CTabulatureStemChunk*> tabStems;
    for (int i = 0; i < 3; ++i)
        tabStems.push_back(f.AddTab(
            tab, positions[i], {stems[static_cast<size_t>(i)]->GetNotes().front()->GetMidiPitch(false)}));
    const int steps = f.document.GetUndoList().GetUndoCount();
    const std::uint32_t counter = *f.document.GetIdCounter();

    f.grid().AlignTablatureStaves();

    for (CTabulatureStemChunk* stem : tabStems) {
        EXPECT_EQ(stem->GetDurationCode(), 5);
        ASSERT_TRUE(stem->GetBeam());
        EXPECT_EQ(stem->GetBeam(), tabStems[0]->GetBeam());
    }
    EXPECT_EQ(f.document.GetUndoList().GetUndoCount(), steps);
    EXPECT_GT(*f.document.GetIdCounter(), counter);
}

// A recognized measure gets its heads before its system's key signature reaches it, so its heads still
// sound without the key when the part is finished. The comparison takes the key the measure holds: B-flats
// on the notation staff meet B-flats on the tablature (frets 3 on the G string) and the tablature takes the
// eighths.
TEST(CTablatureAligner, NotationHeadsAreComparedWithTheKeyTheirMeasureHolds)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    const std::uint32_t positions[] = {2000, 8000, 14000};
    const std::vector<CStemChunk*> stems = f.AddEighths({positions[0], positions[1], positions[2]});
    f.Arrange();
    notation->RecomputePitches();
    auto* key = new CKeySignatureChunk(f.nextId++);
    key->SetKey(1, CKeySignatureChunk::kFlats, 0);
    key->AddMeasure(notation);
    ASSERT_EQ(stems[0]->GetNotes().front()->GetMidiPitch(false), 71);
    std::vector<CTabulatureStemChunk*> tabStems;
    for (std::uint32_t position : positions)
        tabStems.push_back(f.AddTab(tab, position, {70}));

    f.grid().AlignTablatureStaves();

    EXPECT_EQ(stems[0]->GetNotes().front()->GetMidiPitch(false), 70);
    for (CTabulatureStemChunk* stem : tabStems)
        EXPECT_EQ(stem->GetDurationCode(), 5);
}

// The tablature prints no rests: a measure that starts with a quarter rest and has an eighth rest between its
// eighths gets both in its tablature, hidden, so that every fret sounds when its note does.
TEST(CTablatureAligner, TablatureTakesTheNotationRestsHidden)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    f.AddRest(0, 0, 1000, 4);
    const std::vector<CStemChunk*> stems = f.AddEighths({6000, 10000, 18000});
    f.AddRest(0, 0, 14000, 5);
    f.Arrange();
    notation->RecomputePitches();
    for (CStemChunk* stem : stems)
        f.AddTab(tab, stem->GetVerticalEvent()->GetPosition(), {stem->GetNotes().front()->GetMidiPitch(false)});

    f.grid().AlignTablatureStaves();
    notation->ComputeEventTimes();

    const std::vector<CVerticalEventChunk*> columns = tab->GetVerticalEvents();
    ASSERT_EQ(columns.size(), 5u);
    const std::vector<CVerticalEventChunk*> notationColumns = notation->GetVerticalEvents();
    for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[i]->GetPosition(), notationColumns[i]->GetPosition());
        EXPECT_EQ(columns[i]->GetTime(), notationColumns[i]->GetTime());
    }
    for (size_t i : {size_t(0), size_t(3)}) {
        auto* rest = dynamic_cast<CRestChunk*>(columns[i]->GetVoiceElement(0));
        ASSERT_TRUE(rest);
        EXPECT_TRUE(rest->IsHidden());
        EXPECT_EQ(rest->GetDurationCode(), i == 0 ? 4 : 5);
    }
    EXPECT_GT(columns[2]->GetTime(), 0);
}

// The tablature's places count from the end of its TAB clef, the notation's from the end of a wider key
// signature: each fret stands a quarter of the way further on than the note above it. The notation's rest
// between the second and the third note goes in hidden between the second and the third fret (at its share of
// the way between them), not before the second, and every column keeps the notation's time.
TEST(CTablatureAligner, HiddenRestsKeepTheirPlaceBetweenTheFrets)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    const std::vector<CStemChunk*> stems = f.AddEighths({6000, 10000, 18000});
    f.AddRest(0, 0, 14000, 5);
    f.Arrange();
    notation->RecomputePitches();
    const auto shifted = [](std::uint32_t position) { return 8192 + 3 * position / 4; };
    for (CStemChunk* stem : stems)
        f.AddTab(tab, shifted(stem->GetVerticalEvent()->GetPosition()),
                 {stem->GetNotes().front()->GetMidiPitch(false)});

    f.grid().AlignTablatureStaves();
    notation->ComputeEventTimes();

    const std::vector<CVerticalEventChunk*> columns = tab->GetVerticalEvents();
    const std::vector<CVerticalEventChunk*> notationColumns = notation->GetVerticalEvents();
    ASSERT_EQ(columns.size(), 4u);
    ASSERT_EQ(notationColumns.size(), 4u);
    for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[i]->GetTime(), notationColumns[i]->GetTime());
    }
    auto* rest = dynamic_cast<CRestChunk*>(columns[2]->GetVoiceElement(0));
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->IsHidden());
    EXPECT_EQ(columns[2]->GetPosition(), shifted(14000));
}

// A column whose notation holds a note the tablature does not (a second voice's, or a mark read as a head)
// pairs each fret with the note of its pitch class: the fret under a quarter F keeps the first voice and
// takes the quarter, not the half of the low C below it.
TEST(CTablatureAligner, FretsPairWithTheNotesOfTheirPitchClass)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    const std::uint32_t positions[] = {2000, 10000, 18000};
    std::vector<CStemChunk*> stems;
    for (std::uint32_t position : positions)
        stems.push_back(f.AddStem(notation, position, 0x80000 | 0x8006, 0, 4));
    f.AddStem(notation, positions[0], 0x80000 | 0x7FFA, 1, 3);
    f.Arrange();
    notation->RecomputePitches();
    std::vector<CTabulatureStemChunk*> tabStems;
    for (CStemChunk* stem : stems)
        tabStems.push_back(f.AddTab(tab, stem->GetVerticalEvent()->GetPosition(),
                                    {stem->GetNotes().front()->GetMidiPitch(false)}, 9));

    f.grid().AlignTablatureStaves();

    for (CTabulatureStemChunk* stem : tabStems) {
        EXPECT_EQ(stem->GetVoiceSlot(), 0);
        EXPECT_EQ(stem->GetDurationCode(), 4);
    }
    EXPECT_FALSE(tab->GetVerticalEvents().front()->GetVoiceElement(1));
}

// A fret whose column the pitch test leaves alone (its notation head misread) takes the grouping of the
// notation column that stands right over it; one that stands between two columns keeps its own.
TEST(CTablatureAligner, FretsUnderAMisreadHeadTakeItsColumnsGrouping)
{
    struct Case
    {
        const char* name;
        std::uint32_t fretPosition;
        int code;
    };
    const Case cases[] = {{"under the column", 10100, 5}, {"between two columns", 8000, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuitarPart f;
        CMeasure* notation = f.at(0, 0);
        CMeasure* tab = f.at(1, 0);
        const std::vector<CStemChunk*> stems = f.AddEighths({2000, 6000, 10000, 14000});
        f.Arrange();
        notation->RecomputePitches();
        const int pitch = stems[0]->GetNotes().front()->GetMidiPitch(false);
        for (std::uint32_t position : {2000u, 6000u, 14000u})
            f.AddTab(tab, position, {pitch}, 9);
        CTabulatureStemChunk* other = f.AddTab(tab, c.fretPosition, {pitch + 2}, 9);

        f.grid().AlignTablatureStaves();

        EXPECT_EQ(other->GetDurationCode(), c.code);
    }
}

// A fret no notation column partners takes the time the notation leaves it: up to the next notation
// column's time (the column over it read as other notes and standing too far off), or, as the only such
// fret where the notation's spacing leaves room for a lost column, what the measure still misses; a fret
// between evenly spaced columns of a full measure keeps its own value.
TEST(CTablatureAligner, UnpartneredFretsTakeTheTimeTheNotationLeaves)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::uint32_t, int>> notation; // position, duration code
        std::vector<std::uint32_t> frets;                    // under the notation's pitch
        std::uint32_t lone;                                  // a fret of another pitch
        int code;                                            // the lone fret's code after the alignment
    };
    const std::vector<std::pair<std::uint32_t, int>> eighths{{2000, 5},  {6000, 5},  {10000, 5}, {14000, 5},
                                                             {18000, 5}, {22000, 5}, {26000, 5}, {30000, 5}};
    const Case cases[] = {
        {"the notation lost the eighth over it",
         {{2000, 5}, {6000, 5}, {14000, 5}, {18000, 5}, {22000, 5}, {26000, 5}, {30000, 5}},
         {2000, 6000, 14000, 18000, 22000, 26000, 30000},
         10000,
         5},
        {"a quarter read over it, too far off",
         {{2000, 5}, {6000, 5}, {10000, 4}, {18000, 5}, {22000, 5}, {26000, 5}, {30000, 5}},
         {2000, 6000, 18000, 22000, 26000, 30000},
         12500,
         4},
        {"between the columns of a full measure",
         eighths,
         {2000, 6000, 10000, 14000, 18000, 22000, 26000, 30000},
         8000,
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuitarPart f;
        CMeasure* notation = f.at(0, 0);
        CMeasure* tab = f.at(1, 0);
        std::vector<CStemChunk*> stems;
        for (const auto& [position, code] : c.notation)
            stems.push_back(f.AddStem(notation, position, 0x80000 | 0x8004, 0, code));
        f.Arrange();
        notation->RecomputePitches();
        notation->ComputeEventTimes();
        const int pitch = stems.front()->GetNotes().front()->GetMidiPitch(false);
        std::vector<CTabulatureStemChunk*> frets;
        for (std::uint32_t position : c.frets)
            frets.push_back(f.AddTab(tab, position, {pitch}, 9));
        CTabulatureStemChunk* lone = f.AddTab(tab, c.lone, {pitch + 2}, 9);

        f.grid().AlignTablatureStaves();

        EXPECT_EQ(lone->GetDurationCode(), c.code);
        EXPECT_EQ(lone->GetDots(), 0);
        // The frets after it start at the times of the music (the notation's eighths stand 4000 apart).
        if (c.code != 9)
            for (CTabulatureStemChunk* fret : frets) {
                const std::uint32_t position = fret->GetVerticalEvent()->GetPosition();
                if (position > c.lone) {
                    EXPECT_EQ(fret->GetVerticalEvent()->GetTime(),
                              CDurationChunk::DottedDurationToTime(5, 0) * std::int32_t(position / 4000))
                        << position;
                }
            }
    }
}

// The longest note value within a length, dotted or not.
TEST(CTablatureAligner, LongestValueWithin)
{
    const std::int32_t eighth = CDurationChunk::DottedDurationToTime(5, 0);
    struct Case
    {
        std::int32_t length;
        bool found;
        std::int32_t code, dots;
    };
    const Case cases[] = {{eighth, true, 5, 0},
                          {eighth * 3 / 2, true, 5, 1},
                          {eighth * 3 / 2 - 1, true, 5, 0},
                          {eighth * 2, true, 4, 0},
                          {eighth * 5, true, 3, 0},
                          {eighth * 7, true, 3, 1},
                          {eighth / 16 - 1, false, 0, 0},
                          {0, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::int32_t code = 0, dots = 0;
        EXPECT_EQ(CTablatureAligner::LongestValueWithin(c.length, code, dots), c.found);
        if (c.found) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(dots, c.dots);
        }
    }
}

// MuseScore prints a triplet's number under the tablature's beams as well, so the frets come from the page
// in a triplet of their own: they take no second one from the notation's, and keep a triplet eighth's time.
TEST(CTablatureAligner, FretsInATripletOfTheirOwnTakeNoSecond)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    const std::vector<CStemChunk*> stems = f.AddEighths({2000, 6000, 10000});
    f.AddBeam({stems[0], stems[1], stems[2]});
    CTupletChunkData* triplet = CTupletChunkData::CreateSpan(&f.direct, notation, 1990, notation, 10010);
    ASSERT_TRUE(triplet);
    triplet->SetData(3, 2, "3");
    const int pitch = stems[0]->GetNotes().front()->GetMidiPitch(false);
    std::vector<CTabulatureStemChunk*> frets;
    for (std::uint32_t position : {2000u, 6000u, 10000u})
        frets.push_back(f.AddTab(tab, position, {pitch}, 5));
    CTupletChunkData* own = CTupletChunkData::CreateSpan(&f.direct, tab, 1990, tab, 10010);
    ASSERT_TRUE(own);
    own->SetData(3, 2, "3");
    f.Arrange();
    notation->RecomputePitches();
    notation->ComputeEventTimes();

    f.grid().AlignTablatureStaves();

    EXPECT_FALSE(vl::test::findSpanner<CTupletChunkData>(f.staff(1), "tup-", 1));
    const std::int32_t third = CDurationChunk::DottedDurationToTime(5, 0) * 2 / 3;
    for (std::size_t k = 0; k < frets.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frets[k]->GetTuplets().size(), 1u);
        EXPECT_EQ(frets[k]->GetVerticalEvent()->GetTime(), third * std::int32_t(k));
    }
}

// A triplet number under the tablature's beams read as reaching over the two frets before the triplet: the
// notation holds the triplet over the last three notes only, and the frets' triplet is drawn in to them,
// the first two frets keeping eighths' times.
TEST(CTablatureAligner, FretsTripletReachingPastTheNotationsIsDrawnIn)
{
    GuitarPart f;
    CMeasure* notation = f.at(0, 0);
    CMeasure* tab = f.at(1, 0);
    const std::vector<std::uint32_t> positions{2000, 6000, 10000, 14000, 18000};
    const std::vector<CStemChunk*> stems = f.AddEighths(positions);
    CTupletChunkData* triplet = CTupletChunkData::CreateSpan(&f.direct, notation, 9990, notation, 18010);
    ASSERT_TRUE(triplet);
    triplet->SetData(3, 2, "3");
    const int pitch = stems[0]->GetNotes().front()->GetMidiPitch(false);
    std::vector<CTabulatureStemChunk*> frets;
    for (std::uint32_t position : positions)
        frets.push_back(f.AddTab(tab, position, {pitch}, 5));
    CTupletChunkData* own = CTupletChunkData::CreateSpan(&f.direct, tab, 1990, tab, 18010);
    ASSERT_TRUE(own);
    own->SetData(3, 2, "3");
    f.Arrange();
    notation->RecomputePitches();
    notation->ComputeEventTimes();

    f.grid().AlignTablatureStaves();

    const std::int32_t eighth = CDurationChunk::DottedDurationToTime(5, 0), third = eighth * 2 / 3;
    const std::vector<std::int32_t> times{0, eighth, 2 * eighth, 2 * eighth + third, 2 * eighth + 2 * third};
    for (std::size_t k = 0; k < frets.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frets[k]->GetTuplets().size(), k < 2 ? 0u : 1u);
        EXPECT_EQ(frets[k]->GetVerticalEvent()->GetTime(), times[k]);
    }
}

// A fret read as its look-alike digit (a thickened 3 as 8, a 5 as 6, a thinned 8 as 3) while the notation
// above reads the same music takes the digit whose pitch class the note over it has; a fret the notation
// differs from by anything else (a fret read as 4 for 3) keeps its reading, as does a look-alike the note
// over it does not confirm.
TEST(CTablatureAligner, LookAlikeFretsTakeTheDigitTheNotationConfirms)
{
    struct Case
    {
        std::int32_t head; // the notation's heads: C or F in the treble clef
        int printed, read, kept;
    };
    constexpr std::int32_t kC = 0x8005, kF = 0x8001;
    const Case cases[] = {{kC, 3, 8, 3},    {kC, 5, 6, 5}, {kC, 8, 3, 8}, {kF, 6, 5, 6},
                          {kC, 13, 18, 13}, {kC, 3, 4, 4}, {kC, 3, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.printed) + " read as " + std::to_string(c.read));
        GuitarPart f;
        CMeasure* notation = f.at(0, 0);
        CMeasure* tab = f.at(1, 0);
        std::vector<CStemChunk*> stems;
        for (std::uint32_t position : {2000u, 6000u, 10000u, 14000u})
            stems.push_back(f.AddStem(notation, position, 0x80000 | c.head, 0, 5));
        f.Arrange();
        notation->RecomputePitches();
        const int pitch = stems[0]->GetNotes().front()->GetMidiPitch(false);
        std::vector<CTabulatureStemChunk*> columns;
        for (std::uint32_t position : {2000u, 6000u, 10000u, 14000u})
            columns.push_back(f.AddTab(tab, position, {pitch}, 9));
        // The third fret on the string where the notation's pitch is the printed fret.
        CTabulatureNoteChunk* fret = columns[2]->GetNotes().front();
        int string = 0;
        while (string < 6 && ((pitch - tab->GetTabPitch(string, 0)) % 12 + 12) % 12 != c.printed % 12)
            ++string;
        ASSERT_LT(string, 6);
        fret->SetString(string);
        fret->SetFret(c.read);

        f.grid().AlignTablatureStaves();

        EXPECT_EQ(fret->GetFret(), c.kept);
        EXPECT_EQ(columns[0]->GetNotes().front()->GetFret(),
                  ((pitch - tab->GetTabPitch(0, 0)) % 12 + 12) % 12);
    }
}

// A column of notes whose frets the scan lost gives the tablature hidden rests of its notes' values, so the
// frets after it keep the notation's times; a fret standing off its column, but nearer to it than to the
// columns beside it, stands for it, and no rest is added there.
TEST(CTablatureAligner, ColumnsWhoseFretsWereLostGiveHiddenRests)
{
    struct Case
    {
        const char* name;
        // Positions under the notation's eighths F G A B at 2000, 6000, 10000 and 14000, each fret at the
        // pitch of the column it stands nearest to.
        std::vector<std::uint32_t> frets;
        size_t columns; // the tablature's columns after the alignment
    };
    const Case cases[] = {{"the third column's fret lost", {2000, 6000, 14000}, 4},
                          {"the third column's fret standing off it", {2000, 6000, 11500, 14000}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuitarPart f;
        CMeasure* notation = f.at(0, 0);
        CMeasure* tab = f.at(1, 0);
        std::vector<CStemChunk*> stems;
        for (std::int32_t step = 1; step <= 4; ++step)
            stems.push_back(
                f.AddStem(notation, std::uint32_t(4000 * step - 2000), 0x80000 | (0x8000 + step), 0, 5));
        f.Arrange();
        notation->RecomputePitches();
        std::vector<CTabulatureStemChunk*> frets;
        for (std::uint32_t position : c.frets)
            frets.push_back(f.AddTab(tab, position,
                                     {stems[std::min<std::size_t>((position + 2000) / 4000 - 1, 3)]
                                          ->GetNotes()
                                          .front()
                                          ->GetMidiPitch(false)},
                                     9));

        f.grid().AlignTablatureStaves();
        notation->ComputeEventTimes();

        ASSERT_EQ(tab->GetVerticalEvents().size(), c.columns);
        const std::int32_t eighth = CDurationChunk::DottedDurationToTime(5, 0);
        EXPECT_EQ(frets.back()->GetVerticalEvent()->GetTime(), 3 * eighth);
        const CDurationChunk* third = tab->GetVerticalEvents()[2]->GetVoiceElement(0);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->GetDurationCode(), 5);
        if (c.frets.size() == 3) {
            auto* rest = dynamic_cast<const CRestChunk*>(third);
            ASSERT_NE(rest, nullptr);
            EXPECT_TRUE(rest->IsHidden());
        }
    }
}
