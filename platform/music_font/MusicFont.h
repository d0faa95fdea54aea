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

struct MusicCode
{
    BYTE code;
    const char* glyph; // Emmentaler glyph name
    float dx;          // offset of the glyph from the pen position, staff spaces, right
    float dy;          // ... and down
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

    ~MusicFont();
    bool isLoaded() const;
    const std::string& fontPath() const { return m_path; }

    // Font glyph index of a code, 0 when the code has no glyph.
    unsigned glyphIndex(BYTE code) const;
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
