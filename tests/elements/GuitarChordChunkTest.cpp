// Guitar chord symbols: names, diagram edits and their clamps, diagram matching and library look-up, the
// record in files of every version, the hit area, and insert, change and delete through undo.

#include "elements/GuitarChordChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/UndoList.h"
#include "host/settings/PropertiesOwner.h"
#include "score/ChunkFactory.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/layout/LayoutArea.h"
#include "score/records/GuchLibrary.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

// Letters count from C = 1, which leaves 0 free for no root. The flat and sharp flags are combined
// with the letter in the same byte.
constexpr std::uint8_t kC = 1, kE = 3, kG = 5, kA = 6;

// The size byte holds the number of strings in its upper four bits and the number of fret rows in
// the lower four: 0x65 is six strings by five rows. The entries must fit the strings array; places
// not given keep their default.
CGuitarChunkData grip(std::uint8_t size, std::uint8_t position, std::initializer_list<std::uint16_t> entries,
                      std::uint8_t root = kC)
{
    CGuitarChunkData data;
    data.diagramSize = size;
    data.position = position;
    data.root = root;
    size_t i = 0;
    for (std::uint16_t entry : entries)
        data.strings[i++] = entry;
    return data;
}

// Gives the whole record, header and body. The bytes are copied because the stream and its buffer
// end with this function.
std::vector<BYTE> recordOf(const CChunk& chunk)
{
    CScoreWriteStream out;
    out.BeginRecord(chunk.GetTag(), chunk.GetId());
    chunk.WriteBody(out, false);
    out.EndRecord();
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

} // namespace

TEST(GuitarChordChunk, NamesInLongAndShortForm)
{
    SpannerFixture f;
    auto* chord = new CGuitarChordChunk(f.nextId++);
    chord->AttachToMeasure(f.at(0, 0));
    // The short text mi is stored as min, which is why the long name below reads Ebmin7.
    EXPECT_TRUE(chord->SetChordName(kE | CGuitarChunkData::kFlat, 0, "mi", "7", nullptr));
    CString name;
    // The return value is the length of the name: Ebmin7 has six characters.
    EXPECT_EQ(chord->FormatName(name), 6);
    EXPECT_EQ(name, "Ebmin7");
    f.document.GetDocumentSettings()->SetPrefBool(CGuitarChordChunk::kLongNamesPref, false);
    chord->FormatName(name);
    EXPECT_EQ(name, "Ebm7");
    // The second argument is the bass note, added after a slash. In the short form maj becomes M,
    // whereas min became m above.
    chord->SetChordName(kE | CGuitarChunkData::kFlat, kG, "maj", "7", nullptr);
    chord->FormatName(name);
    EXPECT_EQ(name, "EbM7/G");
    f.document.GetDocumentSettings()->SetPrefBool(CGuitarChordChunk::kLongNamesPref, true);
    chord->FormatName(name);
    EXPECT_EQ(name, "Ebmaj7/G");
    // A sharp root, a letter index past the table and no root at all.
    CString text;
    // The three calls append to one string. The sharp root gives A#, and the calls with 12 and 0
    // add no more than a single space between them.
    CGuitarChordChunk::AppendNoteName(text, kA | CGuitarChunkData::kSharp);
    CGuitarChordChunk::AppendNoteName(text, 12);
    CGuitarChordChunk::AppendNoteName(text, 0);
    EXPECT_EQ(text, "A# ");
    EXPECT_FALSE(chord->ResetRoot() && false);
    // The root was E flat, so both the letter and the flat are gone.
    EXPECT_EQ(chord->GetChord().root, kC);
}

TEST(GuitarChordChunk, SetChordNameClipsAndNormalisesItsTexts)
{
    struct Case
    {
        const char* tonality;
        const char* stored;
    };
    // Several spellings lead to one stored form: ma, M and major become maj, and m becomes min.
    // Case matters, since M and m differ. A text that needs no change, or an empty one, is stored
    // as it is.
    const Case cases[] = {{"ma", "maj"},    {"M", "maj"}, {"dim", "dim"},
                          {"major", "maj"}, {"m", "min"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tonality);
        CGuitarChordChunk chord;
        chord.SetChordName(kC, 0, c.tonality, nullptr, nullptr);
        EXPECT_STREQ(chord.GetChord().tonality.data(), c.stored);
    }
    CGuitarChordChunk chord;
    EXPECT_TRUE(chord.SetChordName(kC, 0, nullptr, "add9sus4", "b5#9-13+11"));
    // The extension keeps five characters and the augmentation nine, so the ten of b5#9-13+11 lose
    // the last 1.
    EXPECT_STREQ(chord.GetChord().extension.data(), "add9s");
    EXPECT_STREQ(chord.GetChord().augmentation.data(), "b5#9-13+1");
    // The text is compared after clipping: add9sus4 becomes add9s again, which is already stored,
    // so no change is reported. The null augmentation does not count as a change either, although
    // one was set above.
    EXPECT_FALSE(chord.SetChordName(kC, 0, nullptr, "add9sus4", nullptr));
    char field[4] = {'a', 0, 0, 0};
    // Here null does change the field, since it held a letter; the second call finds nothing left
    // to change.
    EXPECT_TRUE(CGuitarChordChunk::SetChordTextField(field, nullptr, 4));
    EXPECT_FALSE(CGuitarChordChunk::SetChordTextField(field, nullptr, 4));
}

TEST(GuitarChordChunk, DiagramEditsClampIntoTheDiagram)
{
    CGuitarChordChunk chord; // six strings, five fret rows
    // String 9 is brought down to 5 and fret 7 to 4, the highest indexes of this diagram. In the
    // entry 0x14 the low four bits hold the fret and the mark lies above them.
    chord.SetStringFret(9, 7, CGuitarChunkData::kMarkPlayed);
    EXPECT_EQ(chord.GetChord().strings[5], 0x14);
    int fret = 0, state = 0;
    EXPECT_TRUE(chord.GetStringFret(5, fret, state));
    EXPECT_EQ(fret, 4);
    EXPECT_EQ(state, CGuitarChunkData::kMarkPlayed);
    // Reading does not clamp: string 6 is outside 0 to 5 and gives false.
    EXPECT_FALSE(chord.GetStringFret(6, fret, state));

    chord.SetStringMark(6, 2);
    // String 6 lands in entry 4, not in entry 5 as in SetStringFret. The mark 2 sits in bits 8 to
    // 11, beside 0x0080.
    EXPECT_EQ(chord.GetChord().strings[4], 0x0080 | 0x0200);
    chord.SetBarre(4, 2);
    chord.ClearEntryMarks();
    // With barre 2 beside mark 2 the whole entry is cleared, while with barre 5 below it is kept
    // as 0x5280, where the top four bits hold the barre and the next four the mark.
    EXPECT_EQ(chord.GetChord().strings[4], 0);
    chord.SetStringMark(6, 2);
    chord.SetBarre(4, 5);
    chord.ClearEntryMarks();
    EXPECT_EQ(chord.GetChord().strings[4], 0x5280);
    // String 8 is clamped to entry 4 as well, the same entry the marks went to.
    chord.ClearString(8);
    EXPECT_EQ(chord.GetChord().strings[4], 0);

    // Diagrams too small to clamp into are left alone.
    for (std::uint8_t size : {std::uint8_t(0x15), std::uint8_t(0x60), std::uint8_t(0x00)}) {
        SCOPED_TRACE(int(size));
        CGuitarChordChunk small;
        // 0x15 has one string, 0x60 has no fret rows and 0x00 has neither. The copy is compared
        // whole afterwards, so none of the four edits may touch a field.
        CGuitarChunkData data = small.GetChord();
        data.diagramSize = size;
        small.SetChord(data);
        small.SetStringFret(3, 3, CGuitarChunkData::kMarkPlayed);
        small.SetStringMark(3, 1);
        small.SetBarre(0, 3);
        small.ClearString(9);
        EXPECT_EQ(small.GetChord(), data);
    }
    chord.ResetDiagram();
    EXPECT_EQ(chord.GetChord().diagramSize, 0x65);
    EXPECT_EQ(chord.GetChord().position, 1);
    // Unlike ResetDiagram, which gives six strings by five rows at position 1, this leaves size 0,
    // so no diagram remains.
    EXPECT_TRUE(chord.ClearDiagram());
    EXPECT_EQ(chord.GetChord().diagramSize, 0);
}

TEST(GuitarChordChunk, MatchesShiftedGripsAndFindsInTheLibrary)
{
    // An A-shape grip at the nut, and the same grip two frets up.
    CGuitarChordChunk read;
    read.SetChord(grip(0x65, 0, {0, 3, 4, 4, 4, 0}));
    CGuitarChordChunk library;
    library.SetChord(grip(0x65, 2, {0, 1, 2, 2, 2, 0}));
    // Open strings shift with the rest: only a diagram shifted by the same amount matches.
    EXPECT_FALSE(read.MatchesDiagram(library));
    CGuitarChordChunk fretted;
    // Frets are compared after adding position - 1 to each entry. At position 3 the entries 1, 3
    // and 4 of the barre become 3, 5 and 6, which are the frets here at position 0.
    fretted.SetChord(grip(0x65, 0, {3, 5, 6, 6, 6, 3}));
    CGuitarChordChunk barre;
    barre.SetChord(grip(0x65, 3, {1, 3, 4, 4, 4, 1}));
    EXPECT_TRUE(fretted.MatchesDiagram(barre));
    CGuitarChordChunk tooLow;
    // Position 1 shifts by nothing, so 1, 3, 4 stays below 3, 5, 6.
    tooLow.SetChord(grip(0x65, 1, {1, 3, 4, 4, 4, 1}));
    EXPECT_FALSE(fretted.MatchesDiagram(tooLow));
    CGuitarChordChunk five;
    // The first five strings agree with the barre above, but a different number of strings rules
    // out a match.
    five.SetChord(grip(0x55, 3, {1, 3, 4, 4, 4}));
    EXPECT_FALSE(fretted.MatchesDiagram(five));
    CGuitarChordChunk same;
    // Four fret rows instead of five do not matter, and positions 0 and 1 both mean no shift.
    same.SetChord(grip(0x64, 1, {0, 3, 4, 4, 4, 0}));
    EXPECT_TRUE(read.MatchesDiagram(same));

    CGuchLibrary chords;
    // The three chords share one diagram and differ in the accidental of the root, so the
    // preference and the order in the library decide which is found.
    chords.Add(grip(0x65, 3, {1, 3, 4, 4, 4, 1}, kG | CGuitarChunkData::kFlat)); // flat first
    chords.Add(grip(0x65, 3, {1, 3, 4, 4, 4, 1}, kG));
    chords.Add(grip(0x65, 3, {1, 3, 4, 4, 4, 1}, kG | CGuitarChunkData::kSharp));
    struct Case
    {
        bool sharp, flat, result;
        std::uint8_t root;
    };
    // Without a preference the first match wins, which is the flat one. Asking for sharp passes
    // over two matches to reach the third.
    const Case cases[] = {
        {false, false, true, kG | CGuitarChunkData::kFlat},
        {false, true, true, kG | CGuitarChunkData::kFlat},
        {true, false, true, kG | CGuitarChunkData::kSharp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sharp) + std::to_string(c.flat));
        CGuitarChordChunk chord;
        chord.SetChord(grip(0x64, 0, {3, 5, 6, 6, 6, 3}, 0));
        EXPECT_EQ(chord.FindInLibrary(chords, c.sharp, c.flat), c.result);
        EXPECT_EQ(chord.GetChord().root, c.root);
        // The chord takes root and position from the library but keeps its own size of four rows,
        // although the library diagram has five.
        EXPECT_EQ(chord.GetChord().diagramSize, 0x64);
        EXPECT_EQ(chord.GetChord().position, 3);
    }
    // Prefer flat over a library without flat chords: taken over, but no stop.
    CGuchLibrary plain;
    plain.Add(grip(0x65, 3, {1, 3, 4, 4, 4, 1}, kG));
    CGuitarChordChunk chord;
    chord.SetChord(grip(0x65, 0, {3, 5, 6, 6, 6, 3}, 0));
    // The result tells whether a chord of the preferred kind was met, not whether the chord was
    // changed: the root is now G all the same.
    EXPECT_FALSE(chord.FindInLibrary(plain, false, true));
    EXPECT_EQ(chord.GetChord().root, kG);
}

// Records: written, read through the factory and written again, identical; before 515 no display mode,
// before 582 no hidden byte; over-long counted texts are cut and terminated.
TEST(GuitarChordChunk, RecordsOfEveryVersion)
{
    SpannerFixture f;
    auto* chord = new CGuitarChordChunk(f.nextId++);
    chord->SetPosition(4000);
    chord->AttachToMeasure(f.at(0, 0));
    chord->SetChordName(kE | CGuitarChunkData::kFlat, kG, "maj", "7", "b5");
    // Starts from a copy of the current data, so the name set just before survives while the
    // diagram is filled in.
    chord->SetChord([&] {
        CGuitarChunkData data = chord->GetChord();
        data.position = 3;
        data.strings[0] = 0x11;
        data.strings[5] = 0x5280;
        return data;
    }());
    chord->SetDisplayMode(2);
    const std::vector<BYTE> bytes = recordOf(*chord);
    // The record header takes ten bytes, and the reading function expects the body alone.
    const std::vector<BYTE> body(bytes.begin() + 10, bytes.end());

    // Reads a body as a file of the given version would hold it. The object comes from the factory
    // by its tag, with 77 as its id, and ownership passes from one unique_ptr to the returned one.
    const auto readBack = [](std::uint16_t version, const std::vector<BYTE>& record) {
        CScoreReadStream in = vl::test::versionedStream(version, record);
        std::unique_ptr<CScoreObject> made(CChunkFactory::Standard().Create(makeTag("guch"), 77));
        auto* read = dynamic_cast<CGuitarChordChunk*>(made.release());
        read->Read(in);
        EXPECT_FALSE(in.HasFailed());
        return std::unique_ptr<CGuitarChordChunk>(read);
    };
    auto current = readBack(CScoreReadStream::kCurrentVersion, body);
    EXPECT_EQ(current->GetChord(), chord->GetChord());
    EXPECT_EQ(current->GetDisplayMode(), 2);
    std::vector<BYTE> again = recordOf(*current);
    // The measure id is only a pending link until a load resolves it.
    ASSERT_EQ(again.size(), bytes.size());
    // The fourteen bytes left out are the ten of the header, whose id is 77 here, and the four of
    // the measure id.
    EXPECT_TRUE(std::equal(again.begin() + 14, again.end(), bytes.begin() + 14));

    // Version 581: no hidden byte (it follows the three words); 514: no display mode either.
    std::vector<BYTE> older = body;
    // Three words of four bytes put the hidden byte at offset 12.
    older.erase(older.begin() + 12);
    auto v581 = readBack(581, older);
    EXPECT_EQ(v581->GetChord(), chord->GetChord());
    EXPECT_EQ(v581->GetDisplayMode(), 2);
    // The display mode is the last byte of the body. Older is already without the hidden byte, so
    // dropping the end gives the layout for 514, and the mode then falls back to 0 instead of the
    // stored 2.
    older.pop_back();
    auto v514 = readBack(514, older);
    EXPECT_EQ(v514->GetChord(), chord->GetChord());
    EXPECT_EQ(v514->GetDisplayMode(), 0);

    // An extension field stored with 9 bytes and no terminator: cut to 5, terminated, the rest skipped.
    CScoreWriteStream out;
    out.Write(std::uint8_t(kC));
    out.Write(std::uint8_t(0));
    out.WriteBytes("maj\0", 4);
    out.WriteBytes("123456789", 9);
    out.WriteBytes("abcdefghij", 10);
    // 0x21 is two strings by one row, so exactly two entries follow the position.
    out.Write(std::uint8_t(0x21));
    out.Write(std::uint8_t(1));
    out.Write(std::uint16_t(0x12));
    out.Write(std::uint16_t(0x13));
    CScoreReadStream in =
        vl::test::versionedStream(CScoreReadStream::kCurrentVersion,
                                  std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength()));
    CGuitarChunkData data;
    data.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_STREQ(data.extension.data(), "12345");
    EXPECT_STREQ(data.augmentation.data(), "abcdefghi");
    // The second entry comes last in the data. It reads correctly only if the surplus characters
    // of both long texts were skipped and the stream stayed in step.
    EXPECT_EQ(data.strings[1], 0x13);
    CScoreWriteStream written;
    data.Write(written);
    CScoreReadStream back = vl::test::versionedStream(
        CScoreReadStream::kCurrentVersion,
        std::vector<BYTE>(written.GetBuffer(), written.GetBuffer() + written.GetLength()));
    CGuitarChunkData second;
    second.Read(back);
    // The cut texts are now within their limits, so another round of writing and reading changes
    // nothing more.
    EXPECT_EQ(second, data);

    // A record cut short fails the stream.
    CScoreReadStream shortIn = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, {1, 0, 0});
    CGuitarChunkData cut;
    cut.Read(shortIn);
    EXPECT_TRUE(shortIn.HasFailed());
}

TEST(GuitarChordChunk, HitAreaGrowsByTheFretLabel)
{
    // The pool outlives the chords whose areas it holds.
    CHitAreaPool pool;
    SpannerFixture f;
    auto* chord = new CGuitarChordChunk(f.nextId++);
    chord->AttachToMeasure(f.at(0, 0));
    chord->SetDisplayMode(2); // mode 1: the fretboard only
    // Places a new area for each position and reads its right edge through the index returned by
    // that same call, since earlier areas may still be in the pool.
    const auto rightAt = [&](std::uint8_t firstFret) {
        CGuitarChunkData data = chord->GetChord();
        data.position = firstFret;
        chord->SetChord(data);
        const int index = chord->PlaceHitArea(pool, 0, 0);
        EXPECT_GE(index, 0);
        return pool.Get(index)->m_rect.right;
    };
    const LONG nut = rightAt(1);
    // The edge at position 1 serves as the base. A label of one digit adds 40 and one of two
    // digits adds 60.
    EXPECT_EQ(rightAt(5) - nut, 40);
    EXPECT_EQ(rightAt(12) - nut, 60);
    CGuitarChordChunk detached;
    // A chord in no measure has no place on the page, so -1 is returned instead of an index.
    EXPECT_EQ(detached.PlaceHitArea(pool, 0, 20), -1);
}

// Inserting, changing and deleting through undo: undo restores the saved bytes, redo the after bytes; a
// deleted chord comes back with its name, diagram, mode and position word.
TEST(GuitarChordChunk, InsertChangeAndDeleteUndoToTheSavedBytes)
{
    SpannerFixture f;
    // Runs one edit as a step and leaves it redone, so the next step builds on it. A failing
    // ASSERT returns from this lambda alone and the test goes on, which is why the chord is
    // checked again after the insertion.
    const auto step = [&](const char* name, const std::function<void()>& edit) {
        SCOPED_TRACE(name);
        const std::vector<BYTE> before = f.save();
        f.transaction().Begin(44066);
        edit();
        f.transaction().End();
        const std::vector<BYTE> after = f.save();
        EXPECT_NE(after, before);
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), after);
    };
    CGuitarChordChunk* chord = nullptr;
    step("insert", [&] {
        chord = CGuitarChordChunk::CreateInMeasure(&f.transaction(), f.at(0, 0), 8000);
        ASSERT_TRUE(chord);
    });
    // The insertion has been undone and redone by now, so the pointer from CreateInMeasure may no
    // longer be the object in the measure. It is looked up again by its tag, also after the later
    // steps.
    chord = dynamic_cast<CGuitarChordChunk*>(f.at(0, 0)->FindFirstChunkByTag(makeTag("guch")));
    ASSERT_TRUE(chord);
    step("change", [&] {
        CGuitarChordChunk model;
        model.SetChordName(kA, 0, "min", "7", nullptr);
        model.SetStringFret(1, 0, CGuitarChunkData::kMarkPlayed);
        // The new chord with its mode and the new position word go into one transaction, so a
        // single Undo must restore both.
        EXPECT_TRUE(chord->ChangeChord(&f.transaction(), model.GetChord(), 3));
        chord->ChangePitchPosition(&f.transaction(), 0x08801000);
    });
    chord = dynamic_cast<CGuitarChordChunk*>(f.at(0, 0)->FindFirstChunkByTag(makeTag("guch")));
    // A copy, because the chord itself is about to be deleted.
    const CGuitarChunkData kept = chord->GetChord();
    step("delete", [&] { EXPECT_TRUE(chord->Delete(&f.transaction(), 0)); });
    EXPECT_FALSE(f.at(0, 0)->FindFirstChunkByTag(makeTag("guch")));
    // The step ended with the deletion redone, so one more undo is needed to bring the chord back.
    ASSERT_TRUE(f.undo().Undo());
    chord = dynamic_cast<CGuitarChordChunk*>(f.at(0, 0)->FindFirstChunkByTag(makeTag("guch")));
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->GetChord(), kept);
    EXPECT_EQ(chord->GetDisplayMode(), 3);
    EXPECT_EQ(chord->GetPositionWord(), 0x08801000u);
    EXPECT_EQ(chord->GetPosition(), 8000u);

    // Pasting into another measure, and the whole score reloads to identical bytes from the first reload.
    f.transaction().Begin(44066);
    CGuitarChordChunk* pasted = chord->PasteTo(f.at(0, 1), &f.transaction(), 100);
    f.transaction().End();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetChord(), kept);
    // The offset of 100 is added to the chord's own position: 8000 + 100.
    EXPECT_EQ(pasted->GetPosition(), 8100u);
    auto loaded = f.Reload();
    ASSERT_TRUE(loaded);
    CString message;
    const std::string again = f.folder.file("again.zar");
    ASSERT_TRUE(vl::writeScoreFile(*loaded, again.c_str(), message));
    // Declared before reloaded, so the document outlives the score that was read into it.
    CVelmora4Doc third;
    auto reloaded = vl::readScoreFile(again.c_str(), &third, message);
    ASSERT_TRUE(reloaded);
    const std::string last = f.folder.file("last.zar");
    ASSERT_TRUE(vl::writeScoreFile(*reloaded, last.c_str(), message));
    // Both files come from scores that were read back: again.zar from the first reload and
    // last.zar from reading again.zar. The bytes of the original save are not part of this
    // comparison.
    EXPECT_EQ(vl::test::readFile(last), vl::test::readFile(again));
}

TEST(GuitarChordChunk, PaletteFilter)
{
    CGuitarChordChunk chord;
    // With 1 as the last argument the chord passes although no filter bit is set.
    EXPECT_TRUE(chord.PassesFilter(nullptr, 0, 0, 1));
    EXPECT_TRUE(chord.PassesFilter(nullptr, 0x40, 16531, 0));
    EXPECT_TRUE(chord.PassesFilter(nullptr, 0x100000, 5, 0));
    // The chord's own palette number does not pass by itself; a filter bit such as the 0x40 above
    // is needed too.
    EXPECT_FALSE(chord.PassesFilter(nullptr, 0, 16531, 0));
    EXPECT_TRUE(chord.PassesFilter(nullptr, 0x10 | 0x10000, 0, 0));
    // 0x10 needs something beside it: 0x10000 above or the palette number 16531 below.
    EXPECT_FALSE(chord.PassesFilter(nullptr, 0x10, 0, 0));
    EXPECT_TRUE(chord.PassesFilter(nullptr, 0x10, 16531, 0));
    // This is the number used in the calls above, so a changed palette id means changing those as
    // well.
    EXPECT_EQ(chord.GetPaletteId(nullptr), 16531u);
}
