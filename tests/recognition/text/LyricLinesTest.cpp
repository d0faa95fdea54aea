// Lyrics of a recognized page: the syllables read under a stave go to the notes above them, so that the
// MusicXML export writes them as the notes' lyrics, joined by their hyphens.
#include "recognition/text/LyricLines.h"

#include "elements/StemChunk.h"
#include "elements/TextChunk.h"
#include "elements/VerticalEventChunk.h"
#include "interchange/musicxml/MusicXmlExporter.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogManager.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/text/TextRecognizer.h"
#include "score/Score.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The order lets syllables go into a multiset, where two match only if both the text and its place
// in the word agree.
struct TLyricSyllable
{
    std::string text, syllabic;
    bool operator<(const TLyricSyllable& other) const
    {
        return std::tie(text, syllabic) < std::tie(other.text, other.syllabic);
    }
};

// The first verse's syllables of the first part, by measure number.
std::map<std::string, std::vector<TLyricSyllable>> lyricsOfFile(const std::string& path)
{
    std::map<std::string, std::vector<TLyricSyllable>> measures;
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened gives an empty map, just like one without lyrics.
    if (!file.open(QIODevice::ReadOnly))
        return measures;
    QXmlStreamReader xml(&file);
    std::string measure;
    int parts = 0;
    // Stops at the start of the second part. readNextStartElement returns false at an end tag, and
    // carrying on from there visits the nested elements in document order without recursion.
    while (!xml.atEnd() && parts < 2) {
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == u"part")
            ++parts;
        else if (xml.name() == u"measure")
            measure = xml.attributes().value("number").toString().toStdString();
        else if (xml.name() == u"lyric" && xml.attributes().value("number") == u"1") {
            TLyricSyllable syllable;
            while (xml.readNextStartElement()) {
                // readElementText stops on the element's end tag, which has the same name, so
                // name() still tells which child was read.
                const std::string text = xml.readElementText().toStdString();
                (xml.name() == u"text" ? syllable.text : syllable.syllabic) = text;
            }
            measures[measure].push_back(syllable);
        }
    }
    return measures;
}

struct TLyricWord
{
    const char* text;
    int centre; // page x of the word's middle
};

// All words of a line share its top row and its italic flag.
struct TLyricLine
{
    int top;
    std::vector<TLyricWord> words;
    bool italic = false;
};

// One stave (lines at rows 400 to 480) with a quarter note headed at each of `heads` (page x of the head's
// middle), then the lines of words (characters 10 pixels wide, 2 apart) committed as a page's text. Each
// column's verses read "text/separator" (empty where it has none), then the texts made, as "|text".
std::vector<std::string> commitLyricPage(const std::vector<int>& heads, const std::vector<TLyricLine>& lines)
{
    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
    EXPECT_TRUE(vl::test::beginOneStavePage(result));
    std::vector<CVerticalEventChunk*> columns;
    for (int x : heads) {
        // The head reaches from x - 10 to x + 10 around the stave's middle line at row 440, and
        // the stem is placed at its right edge.
        CStemChunk* stem = result.AddChordStem(0, x + 10, 4, 0, true, nullptr);
        EXPECT_NE(stem, nullptr) << x;
        EXPECT_NE(result.AddNote(0, 0, 0, 0, x - 10, 433, x + 10, 447), nullptr) << x;
        // A function that returns a value cannot use ASSERT, so a failed stem leaves a null here.
        // This keeps one entry for each head, and the null column yields an empty string later.
        columns.push_back(stem ? stem->GetVerticalEvent() : nullptr);
    }

    CTextRecognizer reader(&result);
    CGlyphRecordList& glyphs = reader.GetCharRecognizer().GetGlyphs();
    for (const TLyricLine& line : lines)
        for (const TLyricWord& word : line.words) {
            const int n = int(std::string(word.text).size());
            // A word of n characters is 12 * n - 2 wide, as the last one has no gap after it.
            // "lantern" is 82 wide, so with its middle at 931 it starts at 890, the left edge of
            // the head at 900.
            const int left = word.centre - (12 * n - 2) / 2;
            for (int i = 0; i < n; ++i) {
                CGlyphRecord g;
                g.text = CString(word.text[i]);
                g.status = 1;
                g.italicVotes = line.italic ? 1 : 0;
                const bool dash = word.text[i] == '-';
                // A hyphen is 3 rows high and begins 8 rows below the line's top, while any other
                // character fills 20 rows.
                g.rect = RECT{left + 12 * i, line.top + (dash ? 8 : 0), left + 12 * i + 10,
                              line.top + (dash ? 11 : 20)};
                glyphs.push_back(g);
            }
        }
    // Orders the glyphs of all lines together by left edge before words are built. The sort is
    // stable, so where two lines have glyphs at the same x, as "la" and "do" at 600, the line
    // given first stays first.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const CGlyphRecord& a, const CGlyphRecord& b) { return a.rect.left < b.rect.left; });
    reader.GetCharRecognizer().BuildWords();
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    reader.CommitPageText(localizer);

    std::vector<std::string> made;
    for (const CVerticalEventChunk* column : columns) {
        std::string verses;
        for (int k = 0; column && k < column->GetLyricCount(); ++k) {
            const CLyricEntry entry = column->GetLyric(k);
            // A column that has only a second verse reads "/  mi/ ": an empty entry with a blank
            // separator keeps the first verse's place.
            verses += (k ? " " : "") + entry.m_text.str() + "/" + std::string(1, entry.m_separator);
        }
        made.push_back(verses);
    }
    std::vector<CMeasureChunk*> elements;
    result.SelectStave(0, 0);
    // Only the texts among the stave's elements are added, after the entries for the heads. A word
    // made into a lyric must not show up here again.
    result.CollectLineElements(0, elements);
    for (CMeasureChunk* element : elements)
        if (const auto* text = dynamic_cast<const CTextChunk*>(element))
            made.push_back("|" + text->GetText().GetLine(0).str());
    return made;
}

using LyricStrings = std::vector<std::string>;

} // namespace

TEST(LyricLines, SyllablesUnderHeadsBecomeTheirVerses)
{
    const std::vector<int> heads = {600, 900, 1200, 1500};
    struct Case
    {
        const char* name;
        std::vector<TLyricLine> lines;
        LyricStrings made;
    };
    // The first four strings of each result belong to the heads, the rest are texts. A hyphen,
    // whether it stands alone at 750 or is read as part of "ta-", becomes the separator of the
    // syllable before it. "lantern" has its middle 31 pixels right of the head at 900 but starts
    // at that head's left edge, and so belongs to it. A lone "wow" stays a text although it stands
    // right under a head.
    const Case cases[] = {
        {"centred syllables, a hyphen between two",
         {{520, {{"la", 600}, {"-", 750}, {"lo", 900}, {"sun", 1200}, {"ri", 1500}}}},
         {"la/-", "lo/ ", "sun/ ", "ri/ "}},
        {"a hyphen read onto its syllable, and a long syllable begun at its head",
         {{520, {{"ta-", 610}, {"lantern", 931}, {"el", 1200}}}},
         {"ta/-", "lantern/ ", "el/ ", ""}},
        {"two lines are two verses",
         {{520, {{"la", 600}, {"lo", 900}}}, {560, {{"do", 600}, {"re", 900}, {"mi", 1200}}}},
         {"la/  do/ ", "lo/  re/ ", "/  mi/ ", ""}},
        {"words between the heads are texts",
         {{520, {{"wow", 750}, {"xyz", 1350}}}},
         {"", "", "", "", "|wow", "|xyz"}},
        {"an italic line is texts",
         {{520, {{"la", 600}, {"lo", 900}}, true}},
         {"", "", "", "", "|la", "|lo"}},
        {"one syllable is no verse", {{520, {{"wow", 1500}}}}, {"", "", "", "", "|wow"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commitLyricPage(heads, c.lines), c.made) << c.name;
}

TEST(LyricLines, RecognizedSyllablesAreExportedAsTheLyricsOfTheirNotes)
{
    const std::string root = vl::test::omrDir();
    const std::string page = root + "/dev-l4-001/page-1.tif";
    if (root.empty() || !std::filesystem::exists(page))
        GTEST_SKIP() << "no corpus";
    vl::test::RecognitionSettings settings;
    // Set before the manager runs, since the test depends on the page's text being read.
    settings.program().SetSettingBool(CRecogManager::kTextSetting, true);
    CRecogList list;
    list.AddItem(std::make_unique<CRecogItem>("Part", 0, std::make_unique<CRecogList>()));
    list.AddItem(std::make_unique<CRecogItem>(page.c_str(), 1));
    list.MeasurePages();
    CScore score;
    CRecogManager manager(&list, &score, 0);
    ASSERT_TRUE(manager.Run(nullptr));
    vl::test::TempDir folder;
    const std::string out = folder.file("page.musicxml");
    CMusicXmlExporter exporter(&score, CString(out.c_str()));
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));

    // Each measure's syllables, in any order: the syllable read right, and then its hyphens too.
    const auto truth = lyricsOfFile(root + "/dev-l4-001/score.musicxml");
    const auto read = lyricsOfFile(out);
    int wanted = 0, found = 0, joined = 0;
    for (const auto& [measure, syllables] : truth) {
        // Counted before the lookup, so a measure missing from the export still weighs against the
        // result.
        wanted += int(syllables.size());
        const auto it = read.find(measure);
        if (it == read.end())
            continue;
        // Multisets, with each match erased, let a syllable count only as often as it was read: if
        // the truth has "la" twice and the export once, one is found.
        std::multiset<std::string> texts;
        std::multiset<TLyricSyllable> whole(it->second.begin(), it->second.end());
        for (const TLyricSyllable& syllable : it->second)
            texts.insert(syllable.text);
        for (const TLyricSyllable& syllable : syllables) {
            if (const auto text = texts.find(syllable.text); text != texts.end()) {
                texts.erase(text);
                ++found;
            }
            // Looked up apart from the text alone, so a syllable with the right letters but the
            // wrong hyphens counts as found and not as joined.
            if (const auto both = whole.find(syllable); both != whole.end()) {
                whole.erase(both);
                ++joined;
            }
        }
    }
    // Makes sure the truth was read and is large enough for the percentages below to mean
    // something.
    ASSERT_GT(wanted, 40);
    // What the reader measured when these floors were set: raise them as reading improves.
    EXPECT_GE(found, wanted * 85 / 100) << found << " of " << wanted;
    // The integer division rounds the floor down: 41 wanted syllables would need 30 joined.
    EXPECT_GE(joined, wanted * 75 / 100) << joined << " of " << wanted;
}
