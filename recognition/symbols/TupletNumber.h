#pragma once
// Reads a tuplet's number in a search box (`TTupletNumberReader`): a digit word that the page's text
// reader found there is taken from the page's lines (the text pass must not read it again); otherwise the
// number's glyph is measured on the page from the middle of the box (rows, then widened, at most 1.7 line distances wide; staff-line runs
// are passed through), each candidate box is read by a text recognizer of its own, a second digit beside
// the first is joined, and a box cut by a staff line is tried again moved off it.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"

#include <vector>

class CRunLengthImage;
struct BITMAPINFOHEADER;
struct CGlyphRecord;
struct CTextLine;
struct TStaveContext;

class TTupletNumberReader
{
public:
    TTupletNumberReader(const CRunLengthImage& runs, const BITMAPINFOHEADER* bitmap, const TStaveContext& context);

    // The number in the box (its glyph box into `number`), or -1; `tried` (may be none) keeps the boxes
    // already read. A box moved off a staff line is tried once.
    int Read(TRect32& number, const TRect32& box, bool singleDigit, std::vector<TRect32>* tried = nullptr,
             bool moved = false) const;
    // The rows and columns the number's glyph takes from the box's middle; empty when none.
    TRect32 FindNumberRows(const TRect32& box) const;
    TRect32 ExtendNumberRows(const TRect32& box, TRect32 rows) const;
    TRect32 WidenNumberBox(TRect32 box) const;
    // The box moved just above the top line or below the fifth that runs through it; false when neither.
    bool MoveNumberBoxOffStaffLine(const TRect32& box, TRect32& moved) const;
    // A digit read in the box (its word box into `box`), or -1; boxes under one or over three line
    // distances tall are not read.
    int ReadDigitInBox(TRect32& box) const;
    // True when ink joined to the digit's runs on past its side for a third of its height and ends near it,
    // as a letter cut by the box does.
    bool CutFromWiderGlyph(const TRect32& digit) const;
    int ReadSecondDigit(TRect32& box, int digit) const;
    static int FirstDigitOfWords(const std::vector<CGlyphRecord>& words, TRect32& box);
    // The first word of the lines meeting the box that starts with a digit (or O, read as 0), with its middle
    // column in the box or the box's middle column on it: removed from its line (an emptied line from the
    // lines), its rectangle into `number`; -1 when none.
    static int TakeDigitFromPageWords(std::vector<CTextLine>& lines, const TRect32& box, TRect32& number);
    // The page's text lines, from which digit words are taken first (none: the page is only measured).
    void SetPageWords(std::vector<CTextLine>* lines) { m_words = lines; }

private:
    struct TBuild
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool hasLeft = false, hasRight = false;
    };
    bool nearestRun(int x, int y, int& s, int& e) const;
    bool addRun(TBuild& box, int s, int e, int y, int searchLeft, int searchRight) const;
    bool acceptsRow(TBuild& box, int y, const TRect32& search) const;

    const CRunLengthImage& m_runs;
    const BITMAPINFOHEADER* m_bitmap;
    const TStaveContext& m_context;
    std::vector<CTextLine>* m_words = nullptr;
    // The stave's lines at the middle of the box being read.
    mutable TStaveSlice m_slice;
    int m_distance = 0;
    int m_thickness = 0;
    int m_maxWidth = 0;
};
