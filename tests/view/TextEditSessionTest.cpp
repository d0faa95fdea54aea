// Texts and lyrics typed on the page without a window: the text session turns what its editor holds into
// one edit of its target, and the lyric session moves from column to column syllable by syllable, each
// syllable one step. Undone, the score saves the bytes it saved before.

#include "view/TextEditSession.h"

#include "edit/TextCommands.h"
#include "elements/LyricEntry.h"
#include "elements/TextChunk.h"
#include "platform/msg/Messages.h"
#include "score/layout/LayoutArea.h"
#include "tests/render/EngravedScore.h"
#include "view/InPlaceTextEditor.h"
#include "view/LyricEditSession.h"
#include "view/ScoreCursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vl::test::EngravedScore;

// One treble bar of four quarter notes and an empty bar, laid out, with a cursor (no view) on its row.
struct TextSessionScore
{
    TextSessionScore()
    {
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        s.time(0, 4, 4);
        for (int i = 0; i < 4; ++i)
            s.note(0, 0, 72, i * 0.25, vl::test::kQuarterMask);
        s.end();
        s.layOut();
        cursor.ResetPosition();
    }

    CScore& score() { return *s.document.GetScore(); }
    int steps() { return s.document.GetUndoList().GetUndoCount(); }
    std::vector<CTextChunk*> texts(int system)
    {
        std::vector<CTextChunk*> out;
        for (CMeasureChunk* chunk : s.measure(0, system)->GetChunks())
            if (auto* text = dynamic_cast<CTextChunk*>(chunk))
                out.push_back(text);
        return out;
    }
    std::vector<CVerticalEventChunk*> columns()
    {
        std::vector<CVerticalEventChunk*> out;
        for (CMeasureChunk* chunk : s.measure(0, 0)->GetChunks())
            if (auto* column = dynamic_cast<CVerticalEventChunk*>(chunk))
                out.push_back(column);
        return out;
    }
    void undoAll(int to)
    {
        while (steps() > to)
            ASSERT_TRUE(s.document.GetUndoList().Undo());
    }

    EngravedScore s{1, 2};
    CScoreCursor cursor{s.document.GetScore(), &s.document.GetTransaction()};
};

void typeInto(vl::view::TextEditSession& session, const std::u32string& text)
{
    for (char32_t c : text)
        session.character(c);
}

} // namespace

// A new text at the second bar's time, and an existing text retyped or emptied: each close is one step
// (none for a blank new text) that undo takes back to the saved bytes.
TEST(TextEditSession, TheEditorsTextBecomesOneEditOfItsTarget)
{
    struct Case
    {
        const char* name;
        bool existing;
        int backspaces;
        std::u32string typed;
        std::vector<std::string> want; // the bar's texts after the close
        int steps;
    };
    const Case cases[] = {
        {"a new text", false, 0, U"Dolce", {"Dolce"}, 1},
        {"a blank new text", false, 0, U"  ", {}, 0},
        {"an existing text retyped", true, 4, U"Coda", {"Coda"}, 1},
        {"an existing text emptied", true, 4, U"", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSessionScore f;
        const vl::view::MeasureHit hit{f.s.measure(0, 1), vl::edit::MeasureTime(8192)};
        const vl::edit::PitchPosition above(0x8800E);
        CTextChunk* existing = c.existing
                                   ? vl::edit::insertText(f.cursor.editContext(), *hit.measure, hit.time,
                                                          above, CTextLines(CString("Fine"), 0))
                                   : nullptr;
        const std::string saved = vl::test::bytesOf(f.score());
        const int before = f.steps();
        vl::view::TextEditSession session(&f.score(), f.cursor.GetDrawContext(), nullptr);
        CLayoutArea area{};
        if (existing) {
            ASSERT_NE(f.cursor.GetRow(), nullptr);
            session.openText(*f.cursor.GetRow(), *existing, area);
            EXPECT_TRUE(existing->IsEditing());
        } else {
            EXPECT_FALSE(session.openNew({}, above, CPoint(40, 40))) << "no measure under the click";
            EXPECT_FALSE(session.isOpen());
            EXPECT_TRUE(session.openNew(hit, above, CPoint(40, 40)));
        }
        ASSERT_TRUE(session.isOpen());
        for (int i = 0; i < c.backspaces; ++i)
            session.key(VK_BACK, false);
        typeInto(session, c.typed);
        ASSERT_TRUE(session.close(f.cursor.editContext()));
        EXPECT_FALSE(session.isOpen());
        EXPECT_FALSE(session.close(f.cursor.editContext()));

        std::vector<std::string> texts;
        for (CTextChunk* text : f.texts(1)) {
            texts.emplace_back(text->GetText().GetLine(0).c_str());
            EXPECT_FALSE(text->IsEditing());
        }
        EXPECT_EQ(texts, c.want);
        EXPECT_EQ(f.steps(), before + c.steps);
        f.undoAll(before);
        EXPECT_EQ(vl::test::bytesOf(f.score()), saved);
    }
}

// Through the cursor's entry points with no view: "-" and " " end a syllable and the editor moves on to the
// next note; Enter goes to the next line from the row's first note; Escape commits the last one.
TEST(LyricEditSession, SyllablesMoveFromColumnToColumnWithoutAWindow)
{
    TextSessionScore f;
    const auto columns = f.columns();
    ASSERT_EQ(columns.size(), 4u);
    const std::string saved = vl::test::bytesOf(f.score());
    const int before = f.steps();
    const auto syllable = [&](int column, int line) {
        const CLyricEntry entry = columns[static_cast<size_t>(column)]->GetLyric(line);
        return std::string(entry.m_text.c_str()) + "|" + entry.m_separator;
    };

    CLayoutArea area{};
    area.m_owner = columns[0];
    ASSERT_TRUE(f.cursor.EditLyricLine(area, 3));
    ASSERT_TRUE(f.cursor.IsEditingLyric());
    for (char32_t c : std::u32string(U"Hel-lo day"))
        EXPECT_TRUE(f.cursor.OnEditorChar(c));
    EXPECT_EQ(syllable(0, 0), "Hel|-");
    EXPECT_EQ(syllable(1, 0), "lo| ");
    EXPECT_EQ(f.cursor.GetEditedLyricLine(), 0);
    EXPECT_EQ(f.cursor.GetTextEditor()->GetLines().GetLine(0), CString("day"));
    EXPECT_EQ(f.steps(), before + 2);

    EXPECT_TRUE(f.cursor.OnEditorKey(VK_RETURN, false));
    EXPECT_EQ(syllable(2, 0), "day| ");
    EXPECT_EQ(f.cursor.GetEditedLyricLine(), 1);
    EXPECT_EQ(f.cursor.GetTextEditor()->GetLines().GetLine(0), CString(""));
    for (char32_t c : std::u32string(U"la"))
        f.cursor.OnEditorChar(c);
    EXPECT_TRUE(f.cursor.OnEditorKey(VK_ESCAPE, false));
    EXPECT_FALSE(f.cursor.IsEditingText());
    EXPECT_FALSE(f.cursor.OnEditorKey(VK_ESCAPE, false));
    EXPECT_EQ(syllable(0, 1), "la| ");
    EXPECT_EQ(f.steps(), before + 4);

    f.undoAll(before);
    EXPECT_EQ(vl::test::bytesOf(f.score()), saved);
}
