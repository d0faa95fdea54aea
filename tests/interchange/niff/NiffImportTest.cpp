// NIFF import: files from the test writer through the real reader and importer into a score.

#include "interchange/niff/NiffImport.h"
#include "interchange/niff/NiffRead.h"

#include "elements/BarlineChunk.h"
#include "elements/DurationChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/QuestionSink.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/records/InstrumentTemplateTable.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/NiffWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

using namespace vl::test;

namespace {

// Stands in for the user's message box: it keeps each message with its type flags and answers IDOK
// at once, so a test can read what was reported afterwards. The tests count the entries, expecting
// none after a clean read and exactly one after a refusal.
class RecordingQuestions : public IQuestionSink
{
public:
    int AskQuestion(const CString& text, const CString&, UINT type) override
    {
        texts.push_back(text.str());
        types.push_back(type);
        return IDOK;
    }
    std::vector<std::string> texts;
    std::vector<UINT> types;
};

// Builds a staff with fixed geometry, so that only its top, its number and its contents vary.
// Tests rely on these figures: with x 150, width 100 and height 40, a staff at y 400 has the
// rectangle 150, 400, 249, 439, its right and bottom edges being the last units inside.
NiffStaffDesc staff(int y, int number, std::vector<NiffNode> chunks = {})
{
    NiffStaffDesc s;
    s.x = 150;
    s.y = y;
    s.width = 100;
    s.height = 40;
    s.number = number;
    s.chunks = std::move(chunks);
    return s;
}

// Two systems of two staves (a piano); the first line has three measures, the last ending in a final barline.
NiffFileDesc piano()
{
    NiffFileDesc d;
    d.title = "Little Piece";
    d.composer = "Nobody";
    NiffPageDesc page;
    NiffSystemDesc first;
    // A measure start is given relative to the one before it, and an event slice relative to its
    // measure. The measures therefore begin at 0, 33 and 66, and the barlines stand at 33, 66 and
    // 99. The last of these is the far edge of a staff 100 wide, so no space is left over after
    // the final barline.
    first.staves = {
        staff(300, 0,
              {measureStart(0), eventSlice(10), stem(), note(4, 0), chunk("augd"), eventSlice(33), barline(),
               measureStart(33), eventSlice(5), rest(4), eventSlice(33), barline(), measureStart(33),
               eventSlice(5), stem(), note(2, 3), eventSlice(33), barline(1), barline(2)}),
        staff(400, 1, {measureStart(0), eventSlice(10), rest(2)})};
    NiffSystemDesc second;
    second.staves = {staff(700, 0), staff(800, 1)};
    page.systems = {first, second};
    d.pages = {page};
    return d;
}

// Runs one whole import in its constructor and keeps what the tests inspect. The transaction and
// the importer are locals that end with the constructor, while the score, the questions and the id
// counter they work on are members and outlive them.
struct Imported
{
    explicit Imported(const Bytes& bytes, const char* path = "test.nif")
    {
        CUndoTransaction transaction(nullptr, nullptr, &ids);
        CNiffImport importer(score, &questions);
        ok = importer.ImportBytes(transaction, bytes, path);
        // The importer, and the reader inside it, are gone once the constructor returns, so the
        // error code has to be copied out here. A file the importer refuses can have ok false
        // without this code telling why.
        error = importer.GetReader().GetError();
    }
    std::uint32_t ids = 100;
    CScore score;
    RecordingQuestions questions;
    bool ok = false;
    int error = 0;
};

} // namespace

TEST(NiffRead, HeaderSizeVersionAndUnits)
{
    struct Case
    {
        const char* what;
        std::function<Bytes()> make;
        int error;
    };
    // Wraps a change to the piano description as a function that writes the file later, when the
    // case runs. The inner lambda must capture the change by value, since the parameter is gone by
    // the time the returned function is called.
    const auto withDesc = [](std::function<void(NiffFileDesc&)> change) {
        return [change] {
            NiffFileDesc d = piano();
            change(d);
            return writeNiff(d);
        };
    };
    const std::vector<Case> cases = {
        {"valid", withDesc([](NiffFileDesc&) {}), CNiffRead::kOk},
        {"12 bytes",
         [] {
             // Cutting to 12 bytes leaves the id, the size and the form type with nothing after
             // them. The expected error is the one for a wrong id, not the size mismatch that a
             // file short by one byte gives.
             Bytes b = writeNiff(piano());
             b.resize(12);
             return b;
         },
         CNiffRead::kNotNiff},
        {"form FFIN",
         [] {
             Bytes b = writeNiff(piano());
             std::copy_n("FFIN", 4, b.begin() + 8);
             return b;
         },
         CNiffRead::kNotNiff},
        {"RIFF",
         [] {
             Bytes b = writeNiff(piano());
             b[3] = 'F';
             return b;
         },
         CNiffRead::kNotNiff},
        {"one byte short",
         [] {
             Bytes b = writeNiff(piano());
             b.pop_back();
             return b;
         },
         CNiffRead::kSizeMismatch},
        {"one byte long",
         [] {
             // Surplus bytes after the size the header states are accepted, unlike missing ones,
             // so the size check is not an equality test.
             Bytes b = writeNiff(piano());
             b.push_back(7);
             return b;
         },
         CNiffRead::kOk},
        {"RIFX size above 256 MiB",
         [] {
             // The size is big-endian at bytes 4 to 7, so these values make 0x10000001, one more
             // than 256 MiB. The size limit is reported ahead of the mismatch with the real
             // length, which this small buffer would also fail.
             Bytes b = writeNiff(piano());
             b[4] = 0x10;
             b[5] = 0;
             b[6] = 0;
             b[7] = 1;
             return b;
         },
         CNiffRead::kNoMemory},
        {"RIFX size 0xFFFFFFFF",
         [] {
             Bytes b = writeNiff(piano());
             std::fill_n(b.begin() + 4, 4, 0xFF);
             return b;
         },
         CNiffRead::kNoMemory},
        {"version 6A", withDesc([](NiffFileDesc& d) { d.version = "6A"; }), CNiffRead::kOk},
        {"version 6c", withDesc([](NiffFileDesc& d) { d.version = "6c"; }), CNiffRead::kBadVersion},
        {"centimetres, units 0", withDesc([](NiffFileDesc& d) {
             // Zero units are accepted as long as the unit itself is known; the reader then
             // supplies a resolution of its own. The case with unit 0 has the same zero and is
             // refused.
             d.unit = 2;
             d.absoluteUnits = 0;
         }),
         CNiffRead::kOk},
        {"unit 5", withDesc([](NiffFileDesc& d) { d.unit = 5; }), CNiffRead::kNoGraphics},
        {"no unit, units 0", withDesc([](NiffFileDesc& d) {
             d.unit = 0;
             d.absoluteUnits = 0;
         }),
         CNiffRead::kNoGraphics},
        {"negative units", withDesc([](NiffFileDesc& d) { d.absoluteUnits = -3; }), CNiffRead::kNoGraphics},
        {"no part", withDesc([](NiffFileDesc& d) { d.parts.clear(); }), CNiffRead::kBadSetup},
        {"no data section", withDesc([](NiffFileDesc& d) { d.pages.clear(); }), CNiffRead::kNoMemory},
        {"101 systems",
         withDesc([](NiffFileDesc& d) { d.pages[0].systems.resize(101, d.pages[0].systems[1]); }),
         CNiffRead::kBadCounts},
        {"staff number 100", withDesc([](NiffFileDesc& d) { d.pages[0].systems[1].staves[1].number = 100; }),
         CNiffRead::kBadCounts},
        {"page without pghd sizes",
         [] {
             NiffFileDesc d = piano();
             d.pages[0].width = 0;
             Bytes b = writeNiff(d);
             return b;
         },
         CNiffRead::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNiffRead reader;
        // A fresh reader and sink for each case keep an earlier error or message from leaking into
        // the next check.
        RecordingQuestions questions;
        const bool ok = reader.ReadBytes(c.make(), "a.nif", &questions);
        EXPECT_EQ(reader.GetError(), c.error);
        EXPECT_EQ(ok, c.error == CNiffRead::kOk);
        EXPECT_EQ(questions.texts.size(), ok ? 0u : 1u);
    }
}

// From disk a file is read no further than it holds: a short file claiming a large size is found short
// without the claim being allocated.
TEST(NiffRead, AFileClaimingMoreThanItHoldsIsRefusedBeforeAllocation)
{
    TempDir dir;
    struct Claim
    {
        const char* what;
        std::uint32_t rifx;
        int error;
    };
    // The limit itself is still allowed: a claim of exactly 256 MiB fails only because the file is
    // short, while two bytes more is refused for its size. A claim of 0 is a marker for this test
    // and leaves the written size alone.
    const Claim claims[] = {
        {"the size written", 0, CNiffRead::kOk},
        {"255 MiB", 255u << 20, CNiffRead::kSizeMismatch},
        {"256 MiB", 256u << 20, CNiffRead::kSizeMismatch},
        {"above 256 MiB", (256u << 20) + 2, CNiffRead::kNoMemory},
        {"0xFFFFFFFF", 0xFFFFFFFFu, CNiffRead::kNoMemory},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.what);
        Bytes b = writeNiff(piano());
        // Overwrites the big-endian size field after the id, most significant byte first: the
        // shift is 24 for byte 4 and 0 for byte 7.
        if (c.rifx)
            for (int i = 0; i < 4; ++i)
                b[4 + i] = BYTE(c.rifx >> (24 - 8 * i));
        const std::string path = dir.file("claim.nif");
        writeFile(path, std::string(b.begin(), b.end()));
        CNiffRead reader;
        RecordingQuestions questions;
        // Declared after the file image has been built and written, directly before the read, so
        // that the figure checked below concerns the reader and not the preparation.
        LargestAllocation largest;
        EXPECT_EQ(reader.ReadFile(path.c_str(), &questions), c.error == CNiffRead::kOk);
        EXPECT_EQ(reader.GetError(), c.error);
        EXPECT_LT(largest.bytes(), kSmallAllocation);
    }
}

TEST(NiffRead, MessagesNameThePathAndVersion)
{
    NiffFileDesc d = piano();
    d.version = "6c";
    CNiffRead reader;
    RecordingQuestions questions;
    EXPECT_FALSE(reader.ReadBytes(writeNiff(d), "/tmp/x.nif", &questions));
    ASSERT_EQ(questions.texts.size(), 1u);
    // The doubled quotation marks and the space before the full stop are part of the expected
    // text; the comparison is exact, so any change to the wording or spacing of the message has to
    // be made here too.
    EXPECT_EQ(questions.texts[0], "File \"\"/tmp/x.nif\"\" :\nNIFF version 6c is not supported .");
    EXPECT_TRUE(questions.types[0] & MB_ICONINFORMATION);
    CNiffRead short_;
    RecordingQuestions q2;
    EXPECT_FALSE(short_.ReadBytes(Bytes{'R', 'I'}, "b.nif", &q2));
    EXPECT_EQ(q2.texts.at(0), "\"\"b.nif\"\" is not a valid NIFF file !");
}

TEST(NiffRead, UnitsStringsAndMakerFlag)
{
    NiffFileDesc d = piano();
    d.unit = 2;
    d.absoluteUnits = 0;
    d.software = "CORVANE's TRALUMEN 2.1";
    d.longOffsets = true;
    d.parts = {{"Violin", "Vl.", 0}};
    CNiffRead reader;
    ASSERT_TRUE(reader.ReadBytes(writeNiff(d), "a.nif", nullptr));
    // Unit 2 is centimetres, and with no units given the reader falls back on 118 to the
    // centimetre, which is 300 to the inch: 300 / 2.54 = 118.1, cut to a whole number.
    EXPECT_EQ(reader.GetAbsoluteUnits(), 118);
    EXPECT_TRUE(reader.IsMakerFile());
    EXPECT_TRUE(reader.HasLongOffsets());
    EXPECT_EQ(reader.GetString(reader.ChunkStringOffset(reader.GetParts()[0], 2)), CString("Violin"));
    // String offsets come from the file and may point anywhere, so one beyond the table or below
    // zero yields an empty string and no failure.
    EXPECT_EQ(reader.GetString(100000), CString());
    EXPECT_EQ(reader.GetString(-1), CString());

    // The maker check is case-sensitive: the same words in lower case do not count. This second
    // file also switches to short string offsets, and the part's strings must still be found.
    d.software = "corvane's tralumen";
    d.longOffsets = false;
    CNiffRead lower;
    ASSERT_TRUE(lower.ReadBytes(writeNiff(d), "a.nif", nullptr));
    EXPECT_FALSE(lower.IsMakerFile());
    EXPECT_FALSE(lower.HasLongOffsets());
    EXPECT_EQ(lower.GetString(lower.ChunkStringOffset(lower.GetParts()[0], 4)), CString("Vl."));
}

TEST(NiffRead, IndexGeometryAndCursors)
{
    CNiffRead reader;
    ASSERT_TRUE(reader.ReadBytes(writeNiff(piano()), "a.nif", nullptr));
    EXPECT_EQ(reader.GetPageCount(), 1);
    EXPECT_EQ(reader.GetSystemCount(0), 2);
    // A page index past the end gives -1, which keeps it distinct from a page that has zero
    // systems.
    EXPECT_EQ(reader.GetSystemCount(1), -1);
    EXPECT_EQ(reader.GetStaffCount(0, 1), 2);
    EXPECT_EQ(reader.GetStaffLines(0, 1, 1), 5);

    const int c = reader.OpenCursor();
    ASSERT_EQ(c, 0);
    // Negative arguments are commands, not indexes: -2 steps to the next item, so a new cursor
    // lands on page 0 and a second step finds no further page and gives -1. A plain index out of
    // range gives -4 instead.
    EXPECT_EQ(reader.SeekPage(c, -2), 0);
    EXPECT_EQ(reader.SeekPage(c, -2), -1);
    EXPECT_EQ(reader.SeekPage(c, 1), -4);
    EXPECT_EQ(reader.SeekStaff(c, -1), 1); // on system 0 of page 0
    EXPECT_EQ(reader.GetStaffRect(c), (NiffRect{150, 400, 249, 439}));
    // The system rectangle encloses its staves: the top 300 comes from the first staff and the
    // bottom 439 from the second.
    EXPECT_EQ(reader.GetSystemRect(c), (NiffRect{150, 300, 249, 439}));
    EXPECT_EQ(reader.GetStaffNumber(c), 1);
    // Moving to another system drops the chosen staff, hence the index -1 on the next line.
    // Seeking with -4 then clears the system as well, and its rectangle becomes empty.
    EXPECT_EQ(reader.SeekSystem(c, -2), 1);
    EXPECT_EQ(reader.GetStaffIndex(c), -1);
    EXPECT_EQ(reader.SeekSystem(c, -4), -1);
    EXPECT_EQ(reader.GetSystemRect(c), NiffRect{});
    // The staff header is the first chunk of a staff; the chunks after it follow in file order.
    const NiffPos header = reader.NextChunkInStaff(c, 0);
    ASSERT_NE(header, kNiffNone);
    EXPECT_TRUE(reader.IsId(header, "sthd"));
    EXPECT_TRUE(reader.IsId(reader.NextChunkInStaff(c, 0), "tmsl"));
    std::int32_t x = -1, y = -1;
    EXPECT_TRUE(reader.GetPlacement(c, x, y));
    EXPECT_EQ(y, 40);

    EXPECT_EQ(reader.CloseCursor(c), 0);
    EXPECT_EQ(reader.CloseCursor(c), -2);
    // Closing freed slot 0, so numbering starts there again and all eight slots can be filled.
    // With none free, opening and cloning both give -3, even though cursor 3 is a valid source; -2
    // is kept for a cursor number that is not open.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(reader.OpenCursor(), i);
    EXPECT_EQ(reader.OpenCursor(), -3);
    EXPECT_EQ(reader.CloneCursor(3), -3);
    EXPECT_EQ(reader.SeekPage(9, 0), -2);
}

TEST(NiffRead, FallbackLayoutAndPageFix)
{
    // No staff geometry: widths from the measure starts, heights from their y, laid out on the page.
    NiffFileDesc d = piano();
    for (NiffSystemDesc& system : d.pages[0].systems)
        for (NiffStaffDesc& s : system.staves) {
            s.width = 0;
            // The second measure start, 900 after the first, supplies the width, and the y of 40
            // supplies the height. Both are needed because the staff's own width is zero.
            s.chunks = {measureStart(0, 40), measureStart(900, 40)};
        }
    CNiffRead reader;
    ASSERT_TRUE(reader.ReadBytes(writeNiff(d), "a.nif", nullptr));
    const int c = reader.OpenCursor();
    reader.SeekStaff(c, 0);
    const NiffRect r = reader.GetStaffRect(c);
    EXPECT_EQ(r.right - r.left, 900);
    EXPECT_EQ(r.bottom - r.top, 40);
    // The laid-out system is centred on the page, 2550 wide: (2550 - 900) / 2 = 825.
    EXPECT_EQ(r.left, (2550 - 900) / 2);

    // A staff without measure starts leaves the fallback nothing to measure.
    d.pages[0].systems[1].staves[1].chunks = {eventSlice(3)};
    CNiffRead empty;
    // No sink is passed here, so the refusal can be seen only in the return value and the error
    // code.
    EXPECT_FALSE(empty.ReadBytes(writeNiff(d), "a.nif", nullptr));
    EXPECT_EQ(empty.GetError(), CNiffRead::kBadData);

    // A portrait page whose systems reach below its bottom becomes landscape.
    NiffFileDesc low = piano();
    // The lowest staff reaches down to 839, beyond a height of 500, so the reader swaps the two
    // page sizes: the page comes out 500 wide and 3300 high, and the systems fit.
    low.pages[0].height = 500;
    low.pages[0].width = 3300;
    CNiffRead turned;
    ASSERT_TRUE(turned.ReadBytes(writeNiff(low), "a.nif", nullptr));
    const int t = turned.OpenCursor();
    turned.SeekPage(t, 0);
    std::int32_t w = 0, h = 0;
    turned.GetPageSize(t, w, h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 3300);
}

TEST(NiffImport, PianoFileBecomesAPartWithSystemsSplitAtBarlines)
{
    Imported in(writeNiff(piano()));
    ASSERT_TRUE(in.ok) << (in.questions.texts.empty() ? "" : in.questions.texts[0]);
    EXPECT_TRUE(in.questions.texts.empty());
    EXPECT_EQ(in.score.GetTitle(), CString("Little Piece"));
    EXPECT_EQ(in.score.GetComposer(), CString("Nobody"));
    ASSERT_EQ(in.score.GetPartCount(), 1);
    // Each measure column of a written line becomes a system of its own in the grid, so the
    // indexes below count columns: 0 to 2 come from the first line and 3 is the second line.
    const CSystemManager& grid = in.score.GetPart(0)->GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 2);
    // The first line splits into three measure columns at its two barlines; the second stays whole.
    ASSERT_EQ(grid.GetSystemCount(), 4);
    // The factor from file units to score units for unit 1 at 300 units. Every expected size below
    // is a file distance times it: a column of 33 becomes 990, and the uncut line of 99 becomes
    // 2970.
    const int scale = CNiffImport::PageScale(1, 300); // 30
    EXPECT_EQ(scale, 30);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(grid.GetSystem(s)->GetNominalWidth(), 33 * scale);
    EXPECT_EQ(grid.GetSystem(3)->GetNominalWidth(), 99 * scale);
    EXPECT_EQ(grid.GetSystem(0)->GetEndBarline()->GetKind(), CBarlineChunk::kSingle);
    EXPECT_EQ(grid.GetSystem(2)->GetEndBarline()->GetKind(), CBarlineChunk::kFinal);
    for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 2; ++t) {
            const CMeasure* m = grid.GetSystem(s)->GetMeasureAt(t);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->IsShown());
            // The staff height is measured between its edges, 39 and not 40, and divided by the
            // four spaces of a five-line staff: 39 * 30 / 4 = 292 in whole numbers.
            EXPECT_EQ(m->GetParam(2), 39 * scale / 4);
        }
    // The room above the first staff is its top; below the second line's last staff the page's rest.
    EXPECT_EQ(grid.GetSystem(0)->GetMeasureAt(0)->GetParam(0), 300 * scale);
    // The last staff ends at 800 + 40 - 1 = 839, so the room left is 99000 - 25170 - 1 = 73829.
    EXPECT_EQ(grid.GetSystem(3)->GetMeasureAt(1)->GetParam(1), 3300 * scale - 839 * scale - 1);
    EXPECT_EQ(in.score.GetPart(0)->GetPageTemplates().GetRecognizedPages().size(), 1u);
    EXPECT_EQ(in.score.GetPart(0)->GetPageTemplates().GetRecognizedPages()[0].m_width, 2550 * scale);
    // The rhythm comes along: a dotted quarter, a quarter rest and a half note above, a whole rest below.
    const auto element = [&grid](int column, int staff) -> const CDurationChunk* {
        const auto events = grid.GetSystem(column)->GetMeasureAt(staff)->GetVerticalEvents();
        return events.size() == 1 ? events[0]->GetVoiceElement(0) : nullptr;
    };
    const struct
    {
        int column, staff;
        std::uint32_t tag;
        int code, dots;
    } rhythm[] = {{0, 0, vl::makeTag("stem"), 4, 1},
                  {1, 0, vl::makeTag("rest"), 4, 0},
                  {2, 0, vl::makeTag("stem"), 2, 0},
                  {0, 1, vl::makeTag("rest"), 2, 0}};
    for (const auto& r : rhythm) {
        const CDurationChunk* e = element(r.column, r.staff);
        ASSERT_NE(e, nullptr) << r.column << "/" << r.staff;
        EXPECT_EQ(e->GetTag(), r.tag);
        EXPECT_EQ(e->GetDurationCode(), r.code);
        EXPECT_EQ(e->GetDots(), r.dots);
    }
    const CInstrumentTemplateTable& templates = in.score.GetInstrumentTemplates();
    ASSERT_GE(templates.GetCount(), 1);
    // Looks at the last template because the table may hold others; the one for the imported part
    // is at the end.
    EXPECT_EQ(templates.GetName(templates.GetCount() - 1), CString("Piano"));
}

TEST(NiffImport, BarlineCodesGiveKinds)
{
    struct Case
    {
        const char* what;
        std::vector<NiffNode> at;
        std::int32_t kind;
    };
    // The order of the signs decides the kind: dots before the lines close a repeat, dots after
    // them open one. A run of four barlines matches none of the usual pairs and is taken as a
    // double barline.
    const std::vector<Case> cases = {
        {"thin", {barline(1)}, CBarlineChunk::kSingle},
        {"thin thick", {barline(1), barline(2)}, CBarlineChunk::kFinal},
        {"thin thin", {barline(1), barline(1)}, CBarlineChunk::kDouble},
        {"dots thin thick", {repeatDots(), barline(1), barline(2)}, CBarlineChunk::kRightRepeat},
        {"thick thin dots", {barline(2), barline(1), repeatDots()}, CBarlineChunk::kLeftRepeat},
        {"four barlines", {barline(1), barline(1), barline(1), barline(2)}, CBarlineChunk::kDouble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NiffFileDesc d = piano();
        // The signs all stand at 50, with the first event at 10 and not at the measure start, so
        // the barline keeps its place and the first column is 50 wide. Only the upper staff
        // carries them, and the grid is still split for both.
        std::vector<NiffNode> chunks = {measureStart(0), eventSlice(10), eventSlice(50)};
        chunks.insert(chunks.end(), c.at.begin(), c.at.end());
        chunks.push_back(measureStart(50));
        chunks.push_back(eventSlice(5));
        d.pages[0].systems[0].staves[0].chunks = chunks;
        Imported in(writeNiff(d));
        ASSERT_TRUE(in.ok);
        const CSystemManager& grid = in.score.GetPart(0)->GetSystemManager();
        ASSERT_EQ(grid.GetSystemCount(), 3);
        EXPECT_EQ(grid.GetSystem(0)->GetNominalWidth(), 50 * 30);
        EXPECT_EQ(grid.GetSystem(0)->GetEndBarline()->GetKind(), c.kind);
    }
}

TEST(NiffImport, BarlinesOfWritersWithEventsAtMeasureStartsGoMidway)
{
    // Each measure's first event stands at its start and each barline at its last event: the barlines
    // between measures move midway to the next measure's start; the last one stays.
    NiffFileDesc d = piano();
    std::vector<NiffNode> chunks;
    for (int m = 0; m < 3; ++m) {
        // The measures start at 0, 30 and 60, each with notes at its start and 10 later, so the
        // barlines are written at 10, 40 and 70, on top of the last notes.
        chunks.push_back(measureStart(m == 0 ? 0 : 30));
        for (int x : {0, 10})
            for (const NiffNode& n : {eventSlice(x), stem(), note(4, 0)})
                chunks.push_back(n);
        chunks.push_back(barline());
        if (m == 2)
            chunks.push_back(barline(2));
    }
    d.pages[0].systems[0].staves[0].chunks = chunks;
    Imported in(writeNiff(d));
    ASSERT_TRUE(in.ok);
    const CSystemManager& grid = in.score.GetPart(0)->GetSystemManager();
    // Three columns come from the measures and one from the second line; the fifth is the stretch
    // of the first line after its final barline at 70, as the staff runs on to 99.
    ASSERT_EQ(grid.GetSystemCount(), 5);
    // The barline at 10 moves midway to the next start at 30, which is 20, and the one at 40 moves
    // to 50; the last stays at 70. The differences between 0, 20, 50 and 70 are the widths.
    const int widths[] = {20, 30, 20};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid.GetSystem(c)->GetNominalWidth(), widths[c] * 30) << c;
    // With the cuts at 20 and 50, the notes at 0 and 10 fall in the first column and those at 30
    // and 40 in the second, so each keeps its two events.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(grid.GetSystem(c)->GetMeasureAt(0)->GetVerticalEvents().size(), 2u) << c;
    EXPECT_EQ(grid.GetSystem(2)->GetEndBarline()->GetKind(), CBarlineChunk::kFinal);
}

TEST(NiffImport, PartsAreInstrumentTemplatesCutToTheirFields)
{
    NiffFileDesc d = piano();
    // Both strings are longer than their fields and are cut, to 25 and 11 characters. The
    // transposition is a signed byte, so 0xFE must arrive as -2 and not as 254.
    d.parts = {{std::string(30, 'n'), std::string(15, 'a'), static_cast<std::int8_t>(0xFE)}};
    d.fonts = {{"Times New Roman", 250, 1}, {"Times New Roman", 250, 1}};
    Imported in(writeNiff(d));
    ASSERT_TRUE(in.ok);
    const CInstrumentTemplateTable& templates = in.score.GetInstrumentTemplates();
    const int last = templates.GetCount() - 1;
    EXPECT_EQ(templates.GetName(last), CString(std::string(25, 'n')));
    EXPECT_EQ(templates.GetAbbreviation(last), CString(std::string(11, 'a')));
    EXPECT_EQ(templates.GetAt(last).transposition, -2);
}

TEST(NiffImport, RefusedFilesAddNothing)
{
    // Checks that a refusal leaves no part behind and reports once. An error of 0 means the
    // reader's code is not compared, for files that are turned down on other grounds.
    const auto refuse = [](NiffFileDesc d, int error) {
        Imported in(writeNiff(d));
        EXPECT_FALSE(in.ok);
        EXPECT_EQ(in.score.GetPartCount(), 0);
        EXPECT_EQ(in.questions.texts.size(), 1u);
        if (error) {
            EXPECT_EQ(in.error, error);
        }
    };
    NiffFileDesc lines = piano();
    lines.pages[0].systems[0].staves[1].lines = 4;
    refuse(lines, 0);
    NiffFileDesc many = piano();
    many.pages[0].systems[0].staves.resize(101, many.pages[0].systems[0].staves[1]);
    refuse(many, CNiffRead::kBadCounts);
}

TEST(NiffImport, DeepNestingIsRefused)
{
    NiffNode inner = chunk("user", {1, 2, 3});
    // Wraps a harmless chunk in 40 lists, one inside the other. The reader must give up at some
    // depth, as otherwise a file could decide how deep the parsing goes.
    for (int i = 0; i < 40; ++i)
        inner = list("deep", {inner});
    NiffFileDesc d = piano();
    d.pages[0].systems[0].staves[0].chunks.push_back(inner);
    Imported in(writeNiff(d));
    EXPECT_FALSE(in.ok);
    EXPECT_EQ(in.error, CNiffRead::kBadData);
    EXPECT_EQ(in.score.GetPartCount(), 0);
}

// Every chunk size, tag size and string offset set past its container, to 0 and to all ones: each file
// is refused or imported cleanly (the sanitizers watch every read).
TEST(NiffImport, DamagedFieldsAreRefusedOrImportedCleanly)
{
    NiffFileDesc d = piano();
    d.fonts = {{"Arial", 200, 2}};
    // The writer notes where it put each size and offset field, so the damage below hits exactly
    // those bytes and the rest of the file stays valid.
    NiffFieldMap fields;
    const Bytes good = writeNiff(d, &fields);
    int refused = 0, imported = 0;
    // Either outcome is acceptable for a damaged file, but nothing in between: an import gives
    // exactly one part, and a refusal gives none and exactly one message.
    const auto run = [&](const Bytes& bytes) {
        Imported in(bytes);
        if (in.ok) {
            ++imported;
            EXPECT_EQ(in.score.GetPartCount(), 1);
        } else {
            ++refused;
            EXPECT_EQ(in.score.GetPartCount(), 0);
            EXPECT_EQ(in.questions.texts.size(), 1u);
        }
    };
    for (std::size_t at : fields.chunkSizes)
        for (std::uint32_t value : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<std::uint32_t>(good.size())}) {
            Bytes b = good;
            for (int i = 0; i < 4; ++i)
                b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
            run(b);
        }
    for (std::size_t at : fields.tagSizes)
        for (std::uint8_t value : {0, 1, 0xFF}) {
            Bytes b = good;
            b[at] = value;
            run(b);
        }
    // Offsets are two values here, position and width in bytes, as the width can differ. Only the
    // low bytes are written, so 0xFFFF fills a two-byte field with ones but is a large positive
    // offset in a four-byte one.
    for (const auto& [at, width] : fields.stringOffsets)
        for (std::uint32_t value : {0u, 0xFFFFFFFFu, 0xFFFFu}) {
            Bytes b = good;
            for (int i = 0; i < width; ++i)
                b[at + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
            run(b);
        }
    // Truncated at every length: never read past the end.
    for (std::size_t n = 0; n < good.size(); n += 7)
        run(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    // Both outcomes must occur at least once; otherwise the loops could pass while every file went
    // the same way and one branch was never tested.
    EXPECT_GT(refused, 0);
    EXPECT_GT(imported, 0);
}

TEST(NiffImport, ImportedScoresSaveAndReloadToTheSameBytes)
{
    for (const auto& [name, file, systems] :
         {std::tuple{"piano", piano(), 4}, std::tuple{"guitar", guitarPiece(), 2}}) {
        SCOPED_TRACE(name);
        Imported in(writeNiff(file));
        ASSERT_TRUE(in.ok);
        TempDir dir;
        CString message;
        const std::string first = dir.file("first.zar"), second = dir.file("second.zar");
        ASSERT_TRUE(vl::writeScoreFile(in.score, first.c_str(), message)) << message.str();
        std::unique_ptr<CScore> again = vl::readScoreFile(first.c_str(), nullptr, message);
        ASSERT_NE(again, nullptr) << message.str();
        ASSERT_TRUE(vl::writeScoreFile(*again, second.c_str(), message));
        // Loading numbers the objects afresh; from then on the bytes hold.
        std::unique_ptr<CScore> third = vl::readScoreFile(second.c_str(), nullptr, message);
        ASSERT_NE(third, nullptr);
        const std::string last = dir.file("third.zar");
        ASSERT_TRUE(vl::writeScoreFile(*third, last.c_str(), message));
        // The first file is left out of the comparison because loading it renumbers the objects.
        // The second and third files are both written from loaded scores, so they must match byte
        // for byte.
        EXPECT_EQ(readFile(second), readFile(last));
        EXPECT_EQ(again->GetPart(0)->GetSystemManager().GetSystemCount(), systems);
    }
}
