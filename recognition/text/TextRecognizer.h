#pragma once
// Reads the printed words of a page. As the page's text reader it reads the bands above, between and
// below the staves before the symbol passes, and at the end of the page's symbol stage makes the lines
// into chord symbols, marks the word table knows (dynamics, crescendo and tempo words, tempo marks,
// jumps, trills, octave lines), lyrics of the notes above them and text elements through the page
// result's converters. As a region reader (no page result) it reads the characters of one rectangle: a
// number, a label, a fret.

#include "platform/core/Dib.h"
#include "platform/core/Geometry.h"
#include "recognition/text/CharRecognizer.h"
#include "recognition/text/ComponentGrouper.h"

#include <memory>
#include <vector>

class CLyricLines;
class CPageLocalizer;
class CRecogPageResult;
class IProgressSink;
struct RasterImage;
struct TRecogPageJob;
struct TStaveBlock;

class CTextRecognizer
{
public:
    explicit CTextRecognizer(CRecogPageResult* owner);
    ~CTextRecognizer();
    CTextRecognizer(const CTextRecognizer&) = delete;
    CTextRecognizer& operator=(const CTextRecognizer&) = delete;

    CRecogPageResult* Owner() const { return m_owner; }

    // The bands above the first stave, between neighbouring staves and below the last one.
    void BuildTextBands(const TStaveBlock& block, int pageWidth, int pageHeight);
    void RecognizePageText(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress);
    // The same on a page image (a packed one-bit DIB, paper as set bits) of the given size.
    void RecognizePageText(const BITMAPINFOHEADER* page, const TStaveBlock& block, IProgressSink* progress);
    // The page image as the readers take it, converted once for many reads of one page; null for any page
    // that is no one-bit image.
    static std::shared_ptr<RasterImage> PageRaster(const BITMAPINFOHEADER* page);
    // Region readers. Rectangles are page pixels, right and bottom exclusive, clipped to the page.
    void RecognizeRect(const BITMAPINFOHEADER* page, int left, int top, int right, int bottom);
    void RecognizeRect(const RasterImage* page, int left, int top, int right, int bottom);
    void RecognizeGlyph(const BITMAPINFOHEADER* page, int left, int top, int right, int bottom);
    // The rectangle read as one digit: 0 to 9, or -1; `nearest`, when given, names the digit that a glyph
    // the reader refuses is nearest to (-1 for none).
    int ReadNumber(const BITMAPINFOHEADER* page, const RECT& rect, int* nearest = nullptr);
    int ReadNumber(const RasterImage* page, const RECT& rect, int* nearest = nullptr);
    // The rectangle read as one digit with its ink thickened by a pixel on every side (a blurred, thinned or
    // coarse scan breaks a serif digit's hairlines, and the pieces read as none), when the thickened ink is
    // mostly one piece (specks beside a string line stay apart); else -1.
    int ReadThickenedNumber(const RasterImage* page, const RECT& rect);

    // The end-of-page pass over the line list.
    void CommitPageText(CPageLocalizer& localizer);
    void CommitLine(CTextLine& line, CPageLocalizer& localizer);
    void CommitChordLine(CTextLine& line, int referenceY, CPageLocalizer& localizer);
    bool CommitTablePhrases(CTextLine& line, int referenceY, CPageLocalizer& localizer);
    bool CommitTableWord(const CString& text, const RECT& rect, CPageLocalizer& localizer);

    const CGlyphRecordList& GetResultList() const { return m_recognizer->GetGlyphs(); }
    const std::vector<CTextLine>& GetLineList() const { return m_recognizer->GetLines(); }
    std::vector<CTextLine>& GetLineList() { return m_recognizer->GetLines(); }
    CCharRecognizer& GetCharRecognizer() { return *m_recognizer; }
    const std::vector<TComponentBand>& GetBands() const { return m_bands; }

private:
    enum class ERead { Text, Glyph, Digit };
    // Reads the box of the page through the grouper (Text) or as one component.
    int read(const BITMAPINFOHEADER* page, RECT box, ERead how, IProgressSink* progress, bool pageReader);
    int read(const RasterImage* page, RECT box, ERead how, IProgressSink* progress, bool pageReader);
    void flushPhrase(CString& text, RECT& rect, int size, bool italic, bool lastOfLine,
                     CPageLocalizer& localizer);
    // Joins each word that is no chord to the chord word just before it when together they are one.
    static void joinChordParts(CTextLine& line);
    bool isChordFrame(const CGlyphRecord& word, CPageLocalizer& localizer) const;

    CRecogPageResult* m_owner;
    std::unique_ptr<CCharRecognizer> m_recognizer;
    std::vector<TComponentBand> m_bands;
    std::unique_ptr<CLyricLines> m_lyrics; // a page reader's verses under each stave
    CString m_digit;                       // the reading of the last number
    CString m_digitNearest;                // the digit it is nearest to when refused
};
