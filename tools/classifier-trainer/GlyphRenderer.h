#pragma once
// Training pictures: glyphs of a font file rendered by FreeType as ink coverage, then degraded the way
// scanned pages are (rotation, blur then threshold, salt and pepper) into one-bit images.

#include "recognition/text/Image.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace trainer {

// Ink coverage 0..1, row by row.
struct Coverage
{
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Coverage() = default;
    Coverage(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 0.0f) {}
    float& at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float get(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f
                                                           : values[size_t(y) * size_t(width) + size_t(x)];
    }
};

class CFontFace
{
public:
    CFontFace(const std::string& path);
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    bool IsOpen() const { return m_face != nullptr; }
    // 0 when the face has no such character or glyph name.
    unsigned CharGlyph(unsigned codePoint) const;
    unsigned NamedGlyph(const char* name) const;
    // Draws a glyph with its origin at (x, y) of the canvas, at the given em size in pixels; returns the
    // advance in pixels.
    int Draw(Coverage& canvas, unsigned glyph, int emPixels, double x, double y) const;

private:
    void* m_face = nullptr;
};

struct Degradation
{
    double angleDegrees = 0.0;
    double threshold = 0.5;
    double saltAndPepper = 0.0;
    bool blur = true;
};

Degradation randomDegradation(std::mt19937& random);
// Rotates, blurs, thresholds and sprinkles the coverage into a one-bit image (ink set).
std::unique_ptr<CImage> Degrade(const Coverage& coverage, const Degradation& degradation,
                                std::mt19937& random);
// The smallest image holding every set pixel (null for a blank image).
std::unique_ptr<CImage> CropToInk(const CImage& image, int margin = 0);

void DrawRule(Coverage& canvas, double left, double top, double right, double bottom);

} // namespace trainer
