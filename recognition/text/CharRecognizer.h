#pragma once
// Turns the connected components of a text region into characters: each glyph is narrowed to its ink,
// measured and classified; a doubted glyph is read again over the whole area when its box holds ink of
// other components, or cut in two at its deepest notch; small dots and dashes are told by their shape.
// Characters are filed in page coordinates, ordered by left edge. BuildWords (TextWords.cpp) then makes
// lines and words of them.

#include "recognition/classify/GlyphFeatures.h"
#include "recognition/classify/PictureInterface.h"
#include "recognition/classify/SVM.h"
#include "recognition/classify/Vector.h"
#include "recognition/text/GlyphRecord.h"
#include "recognition/text/TextLineModel.h"

#include <optional>
#include <vector>

class CImage;

// The character of a classifier label: "_B" is "B", "sc" is ",", other labels are their character.
CString MapClassLabel(const CString& label);

class CCharRecognizer
{
public:
    CCharRecognizer();
    CCharRecognizer(const CCharRecognizer&) = delete;
    CCharRecognizer& operator=(const CCharRecognizer&) = delete;

    // The image the component rectangles refer to (its set pixels are ink), and its page position.
    void SetSource(const CImage* image, int originX, int originY);
    // Classifies one component (its set pixels are ink; `rect` in source coordinates) and files its
    // characters. Answers the reading's score; -1 for a pair of dots, which belongs to the letter below.
    double AddComponent(const CImage& image, const RECT& rect, CGlyphRecord& record, bool retry);
    // The same through the digit classifier.
    double AddDigitComponent(const CImage& image, const RECT& rect, CGlyphRecord& record, bool retry);

    // The steps of a reading, usable on their own. `rect` is in source coordinates; the glyph's box lies
    // at (x0, y0) of `image`.
    double ReadGlyph(const CImage& image, RECT rect, CGlyphRecord& record, bool retry, bool collect,
                     int& counter, int x0, int y0);
    void ClassifyShape(const RECT& rect);
    double SplitGlyph(const CImage& image, const RECT& rect, CGlyphRecord& record, int& counter, int x0,
                      int y0);
    // The column (from the picture's left) with the deepest notch from the top or the bottom.
    int FindSplitColumn() const;
    bool TestDot(const RECT& rect, const CImage& image, int x0, int y0);
    bool TestDash(const RECT& rect);
    static int CountInk(const CImage& image, const RECT& rect, int x, int y);
    // Whether a component's reading stands: one character, or up to six with a fair score; otherwise the
    // component is filed alone as unreadable.
    static bool IsConfident(int count, double score);

    // Lines and words of the filed characters (TextWords.cpp): the glyph list ends in reading order.
    void BuildWords();
    void AssignLines();
    void RejectSymbolLines();
    void RejoinSplitGlyphs();
    void AssembleWords();
    void GroupLines();

    CGlyphRecordList& GetGlyphs() { return m_glyphs; }
    const CGlyphRecordList& GetGlyphs() const { return m_glyphs; }
    const CGlyphRecordList& GetCandidates() const { return m_candidates; }
    const CGlyphRecordList& GetWords() const { return m_words; }
    const std::vector<CTextLine>& GetLines() const { return m_lines; }
    std::vector<CTextLine>& GetLines() { return m_lines; }
    const std::vector<CTextLineModel>& GetLineModels() const { return m_models; }
    // The model of a line id, or null.
    const CTextLineModel* FindLineModel(int id) const;
    const CGlyphRecord& GetCurrentResult() const { return m_current; }

private:
    void fileCandidates(bool confident, CGlyphRecord& record);
    // Narrows the rectangle to the rows the picture kept; answers the narrowed top offset.
    void attach(const CImage& image, RECT& rect, int x0, int& y0);
    // The guards and small-mark rules both readers begin with: the score when they settle the glyph.
    std::optional<double> settleGlyph(const CImage& image, RECT& rect, CGlyphRecord& record, int& counter,
                                      int x0, int& y0, bool digits);
    // Whether the pieces a split filed from `firstPiece` on cut through one letter, which the whole
    // component's doubted reading names.
    bool cutThroughALetter(const CGlyphRecord& whole, std::size_t firstPiece) const;
    double readDigitGlyph(const CImage& image, RECT rect, CGlyphRecord& record, int& counter, int x0, int y0);
    // Reads a rectangle of the source again; the score, and the reading in `record`.
    double rereadFromSource(const RECT& pageRect, CGlyphRecord& record);
    // Steps of BuildWords.
    bool fitsLine(const CGlyphRecord& g, const CTextLineModel& model) const;
    bool isRaisedMark(const CGlyphRecord& g, const CTextLineModel& model) const;
    double tryJoin(CGlyphRecord& g, const CGlyphRecord& n);
    void resolveGlyph(CTextLineModel& model, CGlyphRecord& g);
    void commitWord(CGlyphRecord& word);
    CTextLineModel* modelOf(int id);

    CSVM66 m_root;
    CVector m_features{kGlyphFeatureCount};
    CGlyphRecord m_current;
    CGlyphRecordList m_candidates;
    const CImage* m_source = nullptr;
    int m_originX = 0;
    int m_originY = 0;
    CNormalizedPictureInterface m_picture;
    CGlyphFeatures m_measure;
    CGlyphRecordList m_words;
    std::vector<CTextLine> m_lines;
    CGlyphRecordList m_glyphs;
    std::vector<CTextLineModel> m_models;
};
