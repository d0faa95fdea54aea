// The end-of-page pass: lines of words made into chord symbols, marks of the word table and texts through
// a page result of two systems of two staves each (tops 400, 600 and 1000, 1200).
#include "recognition/text/TextRecognizer.h"

#include "elements/BarlineChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/TextChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/run/RecogTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Word
{
    const char* text;
    int x;
};

struct Line
{
    int top;
    std::vector<Word> words;
};

struct Committed
{
    std::vector<std::string> chords, texts;
    int jumps = 0;
};

// Characters 10 pixels wide and 20 high, 2 apart, read by the word builder into lines of words. A chord
// is written as its root and the quality and extension the chord element keeps ("57", "6min").
Committed commit(const std::vector<Line>& lines)
{
    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
    TStaveBlock block;
    block.count = 4;
    const int tops[4] = {400, 600, 1000, 1200};
    for (int i = 0; i < 4; ++i)
        block.records[i] = vl::test::makeStave(300, 2300, tops[i], 20, 5, i % 2 == 0 ? kStaveJoinedBelow : 0);
    vl::test::beginPage(result, block);
    EXPECT_EQ(result.GetLineCount(), 2);
    for (int line = 0; line < 2; ++line) {
        EXPECT_TRUE(result.SelectSystem(0, line));
        EXPECT_TRUE(result.SelectStaveInSystem(0, 0));
        EXPECT_NE(result.AddBarline(0, 1300), nullptr);
    }

    CTextRecognizer reader(&result);
    CGlyphRecordList& glyphs = reader.GetCharRecognizer().GetGlyphs();
    for (const Line& line : lines)
        for (const Word& word : line.words)
            for (int i = 0; word.text[i]; ++i) {
                // Small letters are shorter; points sit on the baseline.
                const char c = word.text[i];
                const bool small = std::string("acemnoprsuvwxz").find(c) != std::string::npos;
                const int top = small ? line.top + 6 : c == '.' ? line.top + 16 : line.top;
                const int bottom = line.top + (c == 'p' ? 26 : 20);
                CGlyphRecord g;
                g.text = CString(c);
                g.status = 1;
                g.rect = RECT{word.x + 12 * i, top, word.x + 12 * i + (c == '.' ? 4 : 10), bottom};
                glyphs.push_back(g);
            }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const CGlyphRecord& a, const CGlyphRecord& b) { return a.rect.left < b.rect.left; });
    reader.GetCharRecognizer().BuildWords();
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    reader.CommitPageText(localizer);

    Committed committed;
    for (int line = 0; line < 2; ++line)
        for (int stave = 0; stave < 2; ++stave) {
            result.SelectSystem(0, line);
            result.SelectStaveInSystem(0, stave);
            std::vector<CMeasureChunk*> elements;
            result.CollectLineElements(0, elements);
            const std::string where = "@" + std::to_string(line) + "." + std::to_string(stave);
            for (CMeasureChunk* element : elements) {
                if (auto* chord = dynamic_cast<CGuitarChordChunk*>(element))
                    committed.chords.push_back(std::to_string(chord->GetChord().root) +
                                               chord->GetChord().tonality.data() +
                                               chord->GetChord().extension.data() + where);
                if (auto* text = dynamic_cast<CTextChunk*>(element))
                    committed.texts.push_back(text->GetText().GetLine(0).str() + where);
            }
        }
    std::set<const CBarlineChunk*> barlines; // neighbouring columns share a barline
    for (int i = 0; i < 4; ++i) {
        const CSystem* column = result.GetPart()->GetSystemManager().GetSystem(i);
        barlines.insert({column->GetStartBarline(), column->GetEndBarline()});
    }
    for (const CBarlineChunk* barline : barlines)
        committed.jumps += int(barline->GetJumps().size());
    return committed;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(TextCommit, ChordLinesStandOnlyAboveASystem)
{
    const Committed above = commit({{340, {{"C", 500}, {"G7", 700}, {"Am", 1500}, {"F", 1800}}}});
    EXPECT_EQ(above.chords, (Strings{"1maj@0.0", "57@0.0", "6min@0.0", "4maj@0.0"}));
    EXPECT_TRUE(above.texts.empty());
    // The same line above the system's lower stave: a text of four words.
    const Committed lower = commit({{530, {{"C", 500}, {"G7", 540}, {"Am", 580}, {"F", 620}}}});
    EXPECT_TRUE(lower.chords.empty());
    EXPECT_EQ(lower.texts, Strings{"C G7 Am F@0.1"});
    // Two of four words are no majority; three of four are, and the fourth becomes a text.
    const Committed two = commit({{340, {{"C", 500}, {"G7", 540}, {"xyz", 580}, {"wow", 640}}}});
    EXPECT_TRUE(two.chords.empty());
    EXPECT_EQ(two.texts, Strings{"C G7 xyz wow@0.0"});
    const Committed three = commit({{940, {{"C", 500}, {"G7", 700}, {"Am", 1500}, {"wow", 1800}}}});
    EXPECT_EQ(three.chords, (Strings{"1maj@1.0", "57@1.0", "6min@1.0"}));
    EXPECT_EQ(three.texts, Strings{"wow@1.0"});
}

TEST(TextCommit, BarNumbersHaveNoVoteInAChordLine)
{
    // The system's bar number stands at the stave's start on the chord line: one chord of two words.
    const Committed numbered = commit({{340, {{"13", 300}, {"Eb", 700}}}});
    EXPECT_EQ(numbered.chords, Strings{"131maj@0.0"});
    EXPECT_TRUE(numbered.texts.empty());
    const Committed lower = commit({{940, {{"9", 300}, {"Gm", 700}, {"wow", 1500}}}});
    EXPECT_TRUE(lower.chords.empty()) << "one chord of two words is still no chord line";
}

TEST(TextCommit, AQualitySetApartFromItsLetterIsOneChord)
{
    // "C m": the gap after the letter ends a word on a line of one gap; "G" then a raised 7 read apart.
    const Committed apart = commit({{340, {{"C", 500}, {"m", 516}}}});
    EXPECT_EQ(apart.chords, Strings{"1min@0.0"});
    EXPECT_TRUE(apart.texts.empty());
    const Committed seventh = commit({{940, {{"G", 500}, {"7", 518}, {"Am", 1500}, {"F", 1800}}}});
    EXPECT_EQ(seventh.chords, (Strings{"57@1.0", "6min@1.0", "4maj@1.0"}));
    // Chords far apart stay apart.
    EXPECT_EQ(commit({{340, {{"C", 500}, {"G", 540}}}}).chords, (Strings{"1maj@0.0", "5maj@0.0"}));
}

TEST(TextCommit, TablePhrasesAndTexts)
{
    // Three words of one jump are one jump mark and no text. (A capital A before a small l would be read
    // as "AI": a word of capitals.)
    const Committed jump = commit({{340, {{"D.S.", 1700}, {"al", 1760}, {"Coda", 1800}}}});
    EXPECT_EQ(jump.jumps, 1);
    EXPECT_TRUE(jump.texts.empty());
    EXPECT_TRUE(jump.chords.empty());
    // A single letter from A to H is a text only at the end of its line; digits are never a text.
    EXPECT_EQ(commit({{530, {{"Tempo", 500}, {"B", 700}}}}).texts, (Strings{"Tempo@0.1", "B@0.1"}));
    EXPECT_EQ(commit({{530, {{"B", 500}, {"Tempo", 700}}}}).texts, Strings{"Tempo@0.1"});
    EXPECT_TRUE(commit({{530, {{"Z", 500}}}}).texts.empty());
    EXPECT_TRUE(commit({{530, {{"12", 500}, {"34", 540}}}}).texts.empty());
    // A gap wider than twice the tallest word parts two texts; a narrower one joins them.
    EXPECT_EQ(commit({{530, {{"one", 500}, {"two", 590}}}}).texts, (Strings{"one@0.1", "two@0.1"}));
    EXPECT_EQ(commit({{530, {{"one", 500}, {"two", 560}}}}).texts, Strings{"one two@0.1"});
}
