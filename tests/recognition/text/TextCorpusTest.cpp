// The text of the engraved corpus pages: titles and composers, bar numbers, lyric syllables and chord
// names, read by the page reader over bands taken from each page's truth staff lines (clean pages) or
// from the staff finder (degraded pages, whose truth lines do not fit the turned or rescaled image).
#include "recognition/text/TextRecognizer.h"

#include "recognition/text/ChordSymbolParser.h"
#include "score/records/GuitarChunkData.h"
#include "tests/recognition/text/TextCorpusSupport.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

using namespace vl::test;

namespace {

struct Tally
{
    int right = 0, total = 0;
    void add(bool ok, int n = 1)
    {
        right += ok ? n : 0;
        total += n;
    }
    double share() const { return total ? double(right) / total : 1.0; }
};

struct Figures
{
    Tally titles, composers, barNumbers, syllables, chords;
    // Characters of the lyric syllables: each syllable's length, less its edit distance to the word read
    // for it (the nearest word not matched exactly; a syllable with no word counts all its letters wrong).
    Tally syllableCharacters;
};

std::string lineText(const CTextLine& line)
{
    std::string text;
    for (const CGlyphRecord& word : line.words)
        text += (text.empty() ? "" : " ") + word.text.str();
    return text;
}

// How many of the wanted items the found ones hold, each found item counted once. The items not found
// are left in `missed`, the found items no wanted one took in `found`.
int matches(std::multiset<std::string>& found, const std::vector<std::string>& wanted,
            std::vector<std::string>* missed = nullptr)
{
    int n = 0;
    for (const std::string& w : wanted)
        if (const auto it = found.find(w); it != found.end()) {
            found.erase(it);
            ++n;
        } else if (missed) {
            missed->push_back(w);
        }
    return n;
}

// Edits (insertions, deletions, replacements of characters) between two texts.
int editDistance(const QString& a, const QString& b)
{
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The characters of the missed syllables read right in the nearest of the words left.
int charactersRight(std::multiset<std::string>& words, const std::vector<std::string>& missed)
{
    int right = 0;
    for (const std::string& syllable : missed) {
        const QString wanted = QString::fromStdString(syllable);
        auto nearest = words.end();
        int distance = int(wanted.size());
        for (auto it = words.begin(); it != words.end(); ++it)
            if (const int d = editDistance(wanted, QString::fromStdString(*it)); d < distance) {
                distance = d;
                nearest = it;
            }
        if (nearest != words.end())
            words.erase(nearest);
        right += int(wanted.size()) - distance;
    }
    return right;
}

int characterCount(const std::vector<std::string>& texts)
{
    int n = 0;
    for (const std::string& text : texts)
        n += int(QString::fromStdString(text).size());
    return n;
}

std::string chordKey(const CGuitarChunkData& chord)
{
    return std::to_string(chord.root) + chord.tonality.data() + chord.extension.data();
}

void measure(const CTextRecognizer& reader, const QJsonObject& truth, Figures& figures)
{
    const std::vector<CTextLine>& lines = reader.GetLineList();
    const QJsonObject header = truth["header"].toObject();
    if (!header.isEmpty()) {
        bool title = false, composer = false;
        for (const CTextLine& line : lines) {
            title = title || lineText(line) == header["title"].toString().toStdString();
            composer = composer || lineText(line) == header["composer"].toString().toStdString();
        }
        figures.titles.add(title);
        figures.composers.add(composer);
    }
    std::multiset<std::string> words, chords;
    for (const CTextLine& line : lines)
        for (const CGlyphRecord& word : line.words) {
            words.insert(word.text.str());
            CGuitarChunkData chord;
            if (ParseChordSymbol(word.text, chord))
                chords.insert(chordKey(chord));
        }
    std::vector<std::string> numbers, syllables, names;
    bool first = true;
    for (const QJsonValue& systemValue : truth["systems"].toArray()) {
        const QJsonObject system = systemValue.toObject();
        if (!first || system["first_measure"].toInt() > 1)
            numbers.push_back(std::to_string(system["first_measure"].toInt()));
        first = false;
        for (const QJsonValue& staff : system["staves"].toArray())
            for (const QJsonValue& measureValue : staff.toObject()["measures"].toArray()) {
                const QJsonObject m = measureValue.toObject();
                for (const QJsonValue& event : m["events"].toArray())
                    if (const QJsonObject lyric = event.toObject()["lyric"].toObject(); !lyric.isEmpty())
                        syllables.push_back(lyric["text"].toString().toStdString());
                for (const QJsonValue& symbol : m["chord_symbols"].toArray()) {
                    CGuitarChunkData chord;
                    ParseChordSymbol(symbol.toObject()["text"].toString().toStdString(), chord);
                    names.push_back(chordKey(chord));
                }
            }
    }
    figures.barNumbers.right += matches(words, numbers);
    figures.barNumbers.total += int(numbers.size());
    std::vector<std::string> missedSyllables;
    const int syllablesRead = matches(words, syllables, &missedSyllables);
    figures.syllables.right += syllablesRead;
    figures.syllables.total += int(syllables.size());
    figures.syllableCharacters.right +=
        characterCount(syllables) - characterCount(missedSyllables) + charactersRight(words, missedSyllables);
    figures.syllableCharacters.total += characterCount(syllables);
    figures.chords.right += matches(chords, names);
    figures.chords.total += int(names.size());
}

void print(const char* kind, const Figures& f)
{
    std::printf("%s: titles %d/%d, composers %d/%d, bar numbers %d/%d, syllables %d/%d (characters %d/%d), "
                "chords %d/%d\n",
                kind, f.titles.right, f.titles.total, f.composers.right, f.composers.total, f.barNumbers.right,
                f.barNumbers.total, f.syllables.right, f.syllables.total, f.syllableCharacters.right,
                f.syllableCharacters.total, f.chords.right, f.chords.total);
}

// The page with the boxes of the words read, in colour by line.
void drawLines(const text_corpus::Page& page, const CTextRecognizer& reader, const QString& file)
{
    const RasterImage* image = page.image.get();
    const int width = GetImageWidth(image), height = GetImageHeight(image);
    CImage ink(image);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = ink.GetPixel(x, y) ? qRgb(255, 255, 255) : qRgb(120, 120, 120);
    }
    QPainter painter(&picture);
    const QColor colours[] = {Qt::red, Qt::blue, QColor(0, 150, 0), QColor(200, 0, 200)};
    int n = 0;
    for (const CTextLine& line : reader.GetLineList()) {
        painter.setPen(QPen(colours[n++ % 4], 2));
        for (const CGlyphRecord& word : line.words)
            painter.drawRect(
                QRect(QPoint(word.rect.left, word.rect.top), QPoint(word.rect.right, word.rect.bottom)));
    }
    painter.end();
    EXPECT_TRUE(picture.save(file));
}

// Every clean one-bit page over its truth staves, or every degraded page over the staves found in it.
Figures readCorpus(const std::vector<staff_truth::PageFile>& files, bool degraded)
{
    Figures figures;
    for (const auto& file : files) {
        if (file.image.ends_with(".grey.tif") && !degraded)
            continue; // the same page as its one-bit image
        auto page = degraded ? text_corpus::loadFoundPage(file.dir, file.json, file.image)
                             : text_corpus::loadPage(file.dir, file.json, file.image);
        EXPECT_TRUE(page) << file.image;
        if (!page)
            continue;
        CTextRecognizer reader(nullptr);
        reader.RecognizePageText(page->Dib(), page->block, nullptr);
        measure(reader, page->truth, figures);
        if (file.dir.ends_with("dev-l4-001") && file.image == "page-1.tif")
            drawLines(*page, reader, QString::fromStdString(vl::test::programDir()) + "/text-lines-l4-001.png");
    }
    print(degraded ? "degraded" : "clean", figures);
    return figures;
}

} // namespace

// What the reader measured when these floors were set: raise them as reading improves.
TEST(TextCorpus, CleanPagesReadTheirTitlesNumbersLyricsAndChords)
{
    const auto files = staff_truth::corpusPages(false);
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    const Figures figures = readCorpus(files, false);
    EXPECT_EQ(figures.titles.right, figures.titles.total);
    EXPECT_EQ(figures.composers.right, figures.composers.total);
    EXPECT_EQ(figures.barNumbers.right, figures.barNumbers.total);
    EXPECT_GE(figures.syllables.share(), 0.95);
    EXPECT_GE(figures.syllableCharacters.share(), 0.98);
    EXPECT_GE(figures.chords.share(), 0.86);
}

// Noise makes specks of letters' size in the title lines; turned pages have no staves (the staff finder
// finds none) and read nothing. Models that read the music font's digits read 9 more bar numbers and one
// title fewer (the run-together "ll" of a noisy "Ballad" reads as n).
TEST(TextCorpus, DegradedPagesReadWhatTheirStavesLeave)
{
    const auto files = staff_truth::corpusPages(true);
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    const Figures figures = readCorpus(files, true);
    EXPECT_GE(figures.titles.share(), 0.41);
    EXPECT_GE(figures.barNumbers.share(), 0.6);
    EXPECT_GE(figures.syllables.share(), 0.9);
    EXPECT_GE(figures.syllableCharacters.share(), 0.96);
    EXPECT_GE(figures.chords.share(), 0.5);
}
