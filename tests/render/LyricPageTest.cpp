// Lyrics on a drawn page: syllables centred under their columns, hyphens and extender lines between them,
// the verse in edit left out, and the same picture after a save and a load through the score file.

#include "app/Velmora4Doc.h"
#include "elements/UndoList.h"
#include "score/ScoreFile.h"
#include "score/ScoreWriteStream.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vl::test::EngravedScore;

namespace {

// Builds a one-measure sung score, draws its page and checks the lyrics by counting ink, by
// examining the row's handles and by a round trip through the score file. buildSung() enters the
// notes and syllables and lays the score out, drawSung() wraps that with a drawing, and ink() and
// lowestStaffLine() measure the result. drawLoaded() repeats the drawing steps for a score read
// from a file. Most comparisons are between two pictures that differ in one syllable or separator,
// so the difference in ink belongs to that change.
struct Syllable
{
    int column;
    int verse;
    const char* text;
    char separator;
};

std::vector<CVerticalEventChunk*> columnsOf(CMeasure* measure)
{
    // Keeps the measure's own element order, so index k is the k-th column. The pointers still
    // belong to the measure, and a null measure must be ruled out by the caller.
    std::vector<CVerticalEventChunk*> out;
    for (CMeasureChunk* element : measure->GetChunks())
        if (auto* column = dynamic_cast<CVerticalEventChunk*>(element))
            out.push_back(column);
    return out;
}

// One treble staff, four quarter notes, the syllables put on through the undoable change. Returns the
// columns.
std::vector<CVerticalEventChunk*> buildSung(EngravedScore& s, const std::vector<Syllable>& syllables)
{
    // Notes and syllables share one begin and end pair, and the lyric changes need the transaction
    // that is open between them.
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    const int melody[] = {67, 69, 71, 72};
    for (int k = 0; k < 4; ++k)
        s.note(0, 0, melody[k], k * 0.25, vl::test::kQuarterMask);
    s.respace();
    // Read only after the notes are in, since the columns are found among the elements the measure
    // holds at that moment.
    const std::vector<CVerticalEventChunk*> columns = columnsOf(s.measure(0, 0));
    // A syllable for a column that does not exist is dropped without a sign, which is why tests
    // that use the returned columns first assert that there are four.
    for (const Syllable& syllable : syllables)
        if (syllable.column < static_cast<int>(columns.size()))
            columns[static_cast<size_t>(syllable.column)]->ChangeLyric(&s.transaction(), syllable.verse,
                                                                       syllable.text, syllable.separator);
    s.end();
    // The pages are laid out once the edit is closed, so drawing sees the finished measure. The
    // returned pointers are good only while the score lives.
    s.layOut();
    return columns;
}

// The number of pixels of a greyscale picture that are not white (thin strokes are grey).
int ink(const QImage& page)
{
    int count = 0;
    for (int y = 0; y < page.height(); ++y) {
        // Reading line[x] as pixel x holds only for one byte per pixel, which is why drawLoaded
        // converts its picture to Grayscale8. A value of 223 counts as ink and 224 does not.
        const uchar* line = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x)
            count += line[x] < 224 ? 1 : 0;
    }
    return count;
}

// The lowest row that is dark over more than a third of the page: the staff's bottom line.
int lowestStaffLine(const QImage& page)
{
    // Rows are scanned downward and later hits replace earlier ones, leaving the lowest; -1 means
    // no row was dark enough.
    int lowest = -1;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* line = page.constScanLine(y);
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += line[x] < 128 ? 1 : 0;
        if (dark > page.width() / 3)
            lowest = y;
    }
    return lowest;
}

// A loaded score's first page, drawn as EngravedScore draws its own.
QImage drawLoaded(CScore& score, int dpi)
{
    // The page does not come from the file ready to draw: the score is paginated and its pages
    // collected before the first one is asked for.
    score.Repaginate(nullptr);
    score.CollectPages();
    CLayoutPage* page = score.GetPart(0)->GetPage(0);
    const double zoom = CScoreDrawContext::PrinterZoom(dpi);
    const CSize size = page ? page->GetPageSize() : CSize(0, 0);
    // Zoom is in percent, so a page size times zoom over 100 gives pixels, cut to whole numbers.
    // The test compares this size with the fixture's picture before it compares ink.
    QImage image(static_cast<int>(size.cx * zoom / 100.0), static_cast<int>(size.cy * zoom / 100.0),
                 QImage::Format_RGB32);
    image.fill(0xffffffff);
    // Without a page the size was 0 by 0 and the empty image is returned, which then fails the
    // caller's size check.
    if (!page)
        return image;
    CDC dc;
    dc.attachImage(&image);
    CScoreDrawContext context(&score.GetTextStyles());
    // The zoom is in place before the page registers its geometry, and the geometry before drawing
    // begins, because each step works from what the one before left in the context.
    context.SetZoom(zoom);
    context.Reset(4);
    page->RegisterGeometry(context);
    context.BeginDraw(&dc, true, true);
    page->Draw(context, nullptr, 0);
    context.EndDraw();
    // Detached after drawing has ended and before the image is converted and returned, so the
    // context no longer refers to a local image.
    dc.detachImage();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QImage drawSung(const std::vector<Syllable>& syllables, const char* picture = nullptr)
{
    // A fresh score for each picture, so nothing from one set of syllables can carry over to the
    // next.
    EngravedScore s(1, 1);
    buildSung(s, syllables);
    const QImage page = s.drawPage(0, 150);
    if (picture)
        page.save(QString::fromStdString(vl::test::picturePath(picture)));
    return page;
}

} // namespace

TEST(LyricPage, SyllablesHyphensAndExtendersDrawBelowTheStaff)
{
    const QImage bare = drawSung({});
    const QImage sung = drawSung({{0, 0, "Hal", '-'},
                                  {1, 0, "le", '-'},
                                  {2, 0, "lu", '_'},
                                  {3, 0, "_", ' '},
                                  {0, 1, "sing", ' '},
                                  {2, 1, "now", '_'}});
    sung.save(QString::fromStdString(vl::test::picturePath("lyrics-verses.png")));
    // Measured on the picture without lyrics, where no row of text or extender line could be taken
    // for the staff's bottom line.
    const int bottom = lowestStaffLine(bare);
    ASSERT_GT(bottom, 0);
    ASSERT_EQ(sung.size(), bare.size());
    int added = 0, above = 0;
    for (int y = 0; y < sung.height(); ++y)
        for (int x = 0; x < sung.width(); ++x)
            if (sung.pixel(x, y) != bare.pixel(x, y)) {
                // Any differing pixel at or above the bottom line counts against the lyrics, so
                // the test also fails if adding them shifts the staff itself.
                ++added;
                above += y <= bottom ? 1 : 0;
            }
    EXPECT_GT(added, 200) << "the syllables show";
    EXPECT_EQ(above, 0) << "nothing of the lyrics reaches into the staff";
}

TEST(LyricPage, HyphensFollowTheSeparatorUnlessTheNextColumnHoldsOne)
{
    // A syllable's own hyphen shows before a following syllable...
    const int joined = ink(drawSung({{0, 0, "la", '-'}, {1, 0, "so", ' '}}, "lyrics-joined.png"));
    const int apart = ink(drawSung({{0, 0, "la", ' '}, {1, 0, "so", ' '}}));
    EXPECT_GT(joined, apart + 5);
    // ...but not before a column that holds a lone hyphen of its own.
    const int beforeHyphen = ink(drawSung({{0, 0, "la", '-'}, {1, 0, "-", ' '}, {2, 0, "so", ' '}}));
    // The two pictures differ only in the first syllable's separator, so equal ink means the
    // hyphen was held back. The margin of 5 pixels elsewhere asks for a visible stroke rather than
    // a stray grey pixel.
    const int plain = ink(drawSung({{0, 0, "la", ' '}, {1, 0, "-", ' '}, {2, 0, "so", ' '}}));
    EXPECT_EQ(beforeHyphen, plain);
    EXPECT_GT(plain, apart + 5) << "the lone hyphen itself shows";
    // An extender line runs to the end of the row after the last syllable.
    const int extended = ink(drawSung({{3, 0, "ah", '_'}}));
    const int ended = ink(drawSung({{3, 0, "ah", ' '}}));
    EXPECT_GT(extended, ended + 5);
}

TEST(LyricPage, TheVerseInEditIsLeftToTheEditor)
{
    EngravedScore s(1, 1);
    const auto columns = buildSung(s, {{1, 0, "mi", ' '}, {1, 1, "fa", ' '}});
    ASSERT_EQ(columns.size(), 4u);
    const int both = ink(s.drawPage(0, 150));
    // Both verses are on column 1, so hiding verse 1 must lower the ink while verse 0 remains.
    // Setting -1 ends the edit, and the full count must return without a new layout.
    columns[1]->SetLyricIndexInEdit(1);
    const int one = ink(s.drawPage(0, 150));
    EXPECT_LT(one, both);
    columns[1]->SetLyricIndexInEdit(-1);
    EXPECT_EQ(ink(s.drawPage(0, 150)), both);
}

TEST(LyricPage, TheRowTakesOneLyricLineHandleFromItsFirstSungColumn)
{
    for (bool sung : {false, true}) {
        SCOPED_TRACE(sung);
        EngravedScore s(1, 1);
        const auto columns =
            buildSung(s, sung ? std::vector<Syllable>{{2, 0, "la", ' '}} : std::vector<Syllable>{});
        ASSERT_EQ(columns.size(), 4u);
        CLineStaff* row = s.part->GetPage(0)->GetLine(0)->GetRow(0);
        // The row is laid out before its handles are prepared, and the handles are then read as
        // indices into the node pool.
        row->EnsureLaidOut();
        row->PrepareHandles();
        EXPECT_EQ(row->GetLyricAreas().size(), sung ? 1u : 0u);
        int lyricHandles = 0;
        for (int index : row->GetHandles()) {
            const CLayoutNode* node = row->GetNodePool()->Get(index);
            // A pool lookup may give null, so the node is tested first. Counting the matches shows
            // that the handle appears exactly once, and its owner must be the column with the
            // syllable, not the row's first column.
            if (node && node->m_kind == 1 && node->m_handle == 8) {
                ++lyricHandles;
                EXPECT_EQ(node->m_owner, columns[2]);
                EXPECT_EQ(node->m_x, 0);
            }
        }
        EXPECT_EQ(lyricHandles, sung ? 1 : 0);
    }
}

// Dragging the lyric line's handle sets the height of the row's first measure, one undo step.
TEST(LyricPage, TheLyricLineHandleSetsTheRowsHeightInOneStep)
{
    EngravedScore s(1, 1);
    buildSung(s, {{1, 0, "la", ' '}});
    CLineStaff* row = s.part->GetPage(0)->GetLine(0)->GetRow(0);
    row->EnsureLaidOut();
    row->PrepareHandles();
    CLayoutNode* handle = nullptr;
    for (int index : row->GetHandles())
        if (CLayoutNode* node = row->GetNodePool()->Get(index); node && node->m_handle == 8)
            handle = node;
    // Stops the test before the pointer is used if the row offered no lyric handle.
    ASSERT_NE(handle, nullptr);
    const std::int32_t height = s.measure(0, 0)->GetParam(3);
    // Building the score has already left steps on the undo list, so the drag is judged by the
    // increase of one and not by the total.
    const int steps = s.document.GetUndoList().GetUndoCount();
    s.begin();
    // The handle's vertical position is stored as given: moving to the old height less 768 must
    // leave exactly that in parameter 3. The horizontal offset of 40 has no expectation attached.
    handle->MoveTo(row->GetLeft() + 40, height - 3 * 256, &s.transaction());
    s.end();
    EXPECT_EQ(s.measure(0, 0)->GetParam(3), height - 3 * 256);
    ASSERT_EQ(s.document.GetUndoList().GetUndoCount(), steps + 1);
    ASSERT_TRUE(s.document.GetUndoList().Undo());
    EXPECT_EQ(s.measure(0, 0)->GetParam(3), height);
}

TEST(LyricPage, LyricsComeBackFromTheScoreFileAndDrawTheSame)
{
    EngravedScore s(1, 1);
    // The grid fixture numbers its objects itself: new elements take ids above them, as a file needs.
    *s.document.GetIdCounter() = 100000;
    // Verse 2 on column 0 has no verse 1 before it, which checks that a gap survives as an empty
    // entry and the count is 3. The escaped bytes are UTF-8 for a word with accented letters, so
    // the text must return byte for byte.
    buildSung(s, {{0, 0, "Ky", '-'}, {1, 0, "ri", '-'}, {2, 0, "e", ' '}, {0, 2, "\xc3\xa9t\xc3\xa9", '_'}});
    const QImage before = s.drawPage(0, 150);
    vl::test::TempDir folder;
    const std::string path = folder.file("lyrics.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
    // Declared before the score read into it, so at the end of the test the score is destroyed
    // first and the document after it.
    CVelmora4Doc loadedDocument;
    auto loaded = vl::readScoreFile(path.c_str(), &loadedDocument, message);
    ASSERT_TRUE(loaded) << message.c_str();
    CMeasure* measure = loaded->GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(0);
    ASSERT_NE(measure, nullptr);
    const std::vector<CVerticalEventChunk*> columns = columnsOf(measure);
    ASSERT_EQ(columns.size(), 4u);
    const CLyricEntry first = columns[0]->GetLyric(0);
    EXPECT_EQ(first.m_text, "Ky");
    EXPECT_EQ(first.m_separator, '-');
    // Asserted rather than expected, since the lines below index verses 1 and 2.
    ASSERT_EQ(columns[0]->GetLyricCount(), 3);
    EXPECT_TRUE(columns[0]->GetLyric(1).IsEmpty());
    EXPECT_EQ(columns[0]->GetLyric(2).m_text, "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(columns[0]->GetLyric(2).m_separator, '_');
    EXPECT_EQ(columns[3]->GetLyricCount(), 0);

    // Saved and loaded again, the loaded score gives the same bytes.
    const std::string second = folder.file("lyrics2.zar");
    ASSERT_TRUE(vl::writeScoreFile(*loaded, second.c_str(), message)) << message.c_str();
    CVelmora4Doc otherDocument;
    auto reloaded = vl::readScoreFile(second.c_str(), &otherDocument, message);
    ASSERT_TRUE(reloaded) << message.c_str();
    // The two loaded scores are written to memory and compared there, so the check is that a load
    // followed by a save and another load loses nothing more.
    CScoreWriteStream once, twice;
    ASSERT_TRUE(loaded->Write(once));
    ASSERT_TRUE(reloaded->Write(twice));
    EXPECT_EQ(std::vector<BYTE>(once.GetBuffer(), once.GetBuffer() + once.GetLength()),
              std::vector<BYTE>(twice.GetBuffer(), twice.GetBuffer() + twice.GetLength()));

    const QImage after = drawLoaded(*loaded, 150);
    after.save(QString::fromStdString(vl::test::picturePath("lyrics-loaded.png")));
    ASSERT_EQ(after.size(), before.size());
    // Only the amount of ink is compared, after the sizes match; the two pictures come from
    // separate drawing code and are not compared pixel by pixel.
    EXPECT_EQ(ink(after), ink(before));
}
