#pragma once
// The program's music face as a virtual font: each byte code maps to a glyph of the Emmentaler
// font (found by glyph name through FreeType), with an optional offset in staff spaces where the
// program's placement expects other metrics. One em is four staff spaces.

#include "platform/core/Types.h"

#include <memory>
#include <span>
#include <string>

class QPainter;
class QPointF;
class QRectF;

namespace vl {

// One piece of a code's picture: an Emmentaler glyph, a shape that the font lacks ("#rect", or
// "#slant", a parallelogram whose right edge is `rise` higher than its left), or a capital of a bold
// serif face ("#letter:A", sized by scale in ems and centred in the code's advance).
struct MusicGlyphPart
{
    const char* glyph = nullptr;
    float dx = 0;    // offset from the pen position, staff spaces, right
    float dy = 0;    // ... and down; a shape's top left corner
    float scale = 1; // glyph size relative to the font's
    float w = 0;     // shapes: width and height, staff spaces
    float h = 0;
    float rise = 0;
};

struct MusicCode
{
    static constexpr int kMaxParts = 6;
    BYTE code;
    MusicGlyphPart parts[kMaxParts];
    float advance = 0; // staff spaces; 0: the first part's own advance
};

// The table of codes (MusicCodeTable.cpp).
std::span<const MusicCode> musicCodeTable();

class MusicFont
{
public:
    static constexpr const char* kFaceName = "Kadeno11";
    static constexpr const char* kVersion = "11.0";
    // Cell metrics of the virtual face in ems: a LOGFONT cell height is their sum.
    static constexpr double kAscentEm = 1.2;
    static constexpr double kDescentEm = 0.4;

    static bool isMusicFace(const char* faceName);
    // The one instance, loaded on first use; check isLoaded() for a missing font file.
    static const MusicFont& instance();
    // Where the Emmentaler file is found: the path found when the program was built, else the first
    // match under /usr/share.
    static std::string locateFontFile();
    // Whether the file is a font in which every glyph name of the code table resolves: an older or a
    // foreign font draws some codes wrongly or not at all.
    static bool coversCodeTable(const std::string& path);

    ~MusicFont();
    bool isLoaded() const;
    const std::string& fontPath() const { return m_path; }

    // Font glyph index of a code's first part, 0 when the code has no picture.
    unsigned glyphIndex(BYTE code) const;
    // Name of the code's first part, null when the code has no picture.
    const char* glyphName(BYTE code) const;
    // Black box (y down, relative to the pen position on the baseline) and advance at a size.
    bool glyphMetrics(BYTE code, double emPixels, QRectF* box, double* advance) const;
    // Total advance of a run of codes.
    double advance(const BYTE* codes, int count, double emPixels) const;
    // Draws a run of codes with its first pen position on the baseline at origin.
    void draw(QPainter& painter, const QPointF& origin, const BYTE* codes, int count, double emPixels) const;

private:
    MusicFont();
    struct Impl;
    std::unique_ptr<Impl> m_d;
    std::string m_path;
};

} // namespace vl
