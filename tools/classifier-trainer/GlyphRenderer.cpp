/*
 * Draws font glyphs and straight rules as grey ink and turns the result into one-bit pictures that
 * look scanned. CFontFace::Draw and DrawRule add ink to a shared Coverage canvas, Degrade turns
 * that canvas into a CImage, and CropToInk trims the image to its ink. Randomness comes only from
 * the generator the caller passes in, so its state decides the picture.
 */
#include "tools/classifier-trainer/GlyphRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trainer {
namespace {
// One FreeType library, made on first use and shared by all faces. It is not released before the
// process ends, so a face can still be closed late. It is null if FreeType fails to start, which
// the constructor below checks.
FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}
} // namespace

// A font that cannot be opened does not throw: m_face stays null, and lookups and Draw then return
// 0. Callers must ask IsOpen to tell.
CFontFace::CFontFace(const std::string& path)
{
    FT_Face face = nullptr;
    if (library() && FT_New_Face(library(), path.c_str(), 0, &face) == 0)
        m_face = face;
}

CFontFace::~CFontFace()
{
    if (m_face)
        FT_Done_Face(static_cast<FT_Face>(m_face));
}

// 0 is also the index of the font's "missing character" glyph, so passing an unchecked 0 on to
// Draw may put a box on the canvas.
unsigned CFontFace::CharGlyph(unsigned codePoint) const
{
    return m_face ? FT_Get_Char_Index(static_cast<FT_Face>(m_face), codePoint) : 0;
}

unsigned CFontFace::NamedGlyph(const char* name) const
{
    return m_face ? FT_Get_Name_Index(static_cast<FT_Face>(m_face), name) : 0;
}

int CFontFace::Draw(Coverage& canvas, unsigned glyph, int emPixels, double x, double y) const
{
    FT_Face face = static_cast<FT_Face>(m_face);
    // The size is set on every call because the face keeps it between calls. Without hinting the
    // outline keeps its designed shape instead of snapping to the pixel grid.
    if (!face || FT_Set_Pixel_Sizes(face, 0, FT_UInt(emPixels)) != 0 ||
        FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
        return 0;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType measures bitmap_top upwards from the baseline while canvas rows run downwards,
    // hence the minus: a baseline at 50 and a bitmap_top of 12 put the first row at 38.
    const int left = int(std::lround(x)) + slot->bitmap_left, top = int(std::lround(y)) - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int cx = left + int(column), cy = top + int(row);
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height)
                continue;
            const float value = bitmap.buffer[row * unsigned(std::abs(bitmap.pitch)) + column] / 255.0f;
            // The larger value wins instead of the sum, so overlapping glyphs and rules never
            // exceed 1.
            canvas.at(cx, cy) = std::max(canvas.at(cx, cy), value);
        }
    // FreeType gives the advance in 1/64 pixel: 704 becomes 11, and fractions are cut off. Ink
    // clipped at the canvas edge does not shorten it.
    return int(slot->advance.x >> 6);
}

void DrawRule(Coverage& canvas, double left, double top, double right, double bottom)
{
    for (int y = std::max(0, int(std::floor(top))); y < std::min(canvas.height, int(std::ceil(bottom))); ++y)
        for (int x = std::max(0, int(std::floor(left))); x < std::min(canvas.width, int(std::ceil(right)));
             ++x) {
            const double cover = std::clamp(std::min(x + 1.0, right) - std::max(double(x), left), 0.0, 1.0) *
                                 std::clamp(std::min(y + 1.0, bottom) - std::max(double(y), top), 0.0, 1.0);
            canvas.at(x, y) = std::max(canvas.at(x, y), float(cover));
        }
}

// The tilt is at least half a degree to either side, so no picture stays straight. Two in three
// get noise, and blur keeps its default of on.
Degradation randomDegradation(std::mt19937& random)
{
    std::uniform_real_distribution<double> angle(0.5, 3.0), threshold(0.35, 0.65), noise(0.0, 0.01);
    Degradation d;
    d.angleDegrees = angle(random) * (random() % 2 ? 1.0 : -1.0);
    d.threshold = threshold(random);
    d.saltAndPepper = random() % 3 ? noise(random) : 0.0;
    return d;
}

std::unique_ptr<CImage> Degrade(const Coverage& coverage, const Degradation& degradation,
                                std::mt19937& random)
{
    const double a = degradation.angleDegrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    const double cx = coverage.width / 2.0, cy = coverage.height / 2.0;
    Coverage rotated(coverage.width, coverage.height);
    for (int y = 0; y < rotated.height; ++y)
        for (int x = 0; x < rotated.width; ++x) {
            // Works backwards from each target pixel to its source point, so the rotation leaves
            // no holes. The canvas keeps its size: ink turned past its edge is lost, and glyphs
            // need room around them.
            const double sx = c * (x - cx) + s * (y - cy) + cx, sy = -s * (x - cx) + c * (y - cy) + cy;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            // Blends the four neighbours by distance: fx = 0.25 and fy = 0.5 give weights 0.375,
            // 0.125, 0.375 and 0.125. Neighbours outside the canvas count as paper.
            const float fx = float(sx - x0), fy = float(sy - y0);
            rotated.at(x, y) =
                (1 - fx) * (1 - fy) * coverage.get(x0, y0) + fx * (1 - fy) * coverage.get(x0 + 1, y0) +
                (1 - fx) * fy * coverage.get(x0, y0 + 1) + fx * fy * coverage.get(x0 + 1, y0 + 1);
        }
    // The blur reads from one canvas and writes to another; in place, pixels already blurred would
    // feed into their neighbours.
    Coverage blurred = rotated;
    if (degradation.blur)
        for (int y = 0; y < rotated.height; ++y)
            for (int x = 0; x < rotated.width; ++x) {
                float sum = 0.0f;
                // The weights are 4 in the middle, 2 at the sides and 1 at the corners, 16 in all.
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        sum += float((2 - std::abs(i)) * (2 - std::abs(j))) * rotated.get(x + i, y + j);
                blurred.at(x, y) = sum / 16.0f;
            }
    auto image = std::make_unique<CImage>(coverage.width, coverage.height);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int y = 0; y < coverage.height; ++y)
        for (int x = 0; x < coverage.width; ++x) {
            int ink = blurred.get(x, y) > degradation.threshold ? 1 : 0;
            // Noise flips ink and paper alike. At zero noise no random number is drawn, so the
            // generator is left as it was.
            if (degradation.saltAndPepper > 0 && unit(random) < degradation.saltAndPepper)
                ink = 1 - ink;
            image->SetPixel(x, y, ink);
        }
    return image;
}

std::unique_ptr<CImage> CropToInk(const CImage& image, int margin)
{
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetPixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right is still -1 only if no pixel was set.
    if (right < 0)
        return nullptr;
    // The margin stops at the image border, so ink near an edge gets less of it on that side.
    left = std::max(0, left - margin);
    top = std::max(0, top - margin);
    right = std::min(image.GetWidth() - 1, right + margin);
    bottom = std::min(image.GetHeight() - 1, bottom + margin);
    auto out = std::make_unique<CImage>(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            out->SetPixel(x - left, y - top, image.GetPixel(x, y));
    return out;
}

} // namespace trainer
