#pragma once
// A glyph as the feature extractor sees it: a box on a one-bit image read pixel by pixel (raw mode) or
// resampled to a 64 x 64 grid (normalized mode). Pixels answer 1 (set), 0 (clear) or -1 (outside).

#include "platform/core/Geometry.h"

#include <cstdint>

class CImage;

constexpr int kGlyphGridSize = 64;

// Integer rounding of measurements shared by the glyph features, the picture normalization and the
// image moments: the trained models hold values rounded this way, so it must not change.
int RoundFeature(double x);

class CPictureInterface
{
public:
    CPictureInterface() = default;
    virtual ~CPictureInterface() = default;
    CPictureInterface(const CPictureInterface&) = delete;
    CPictureInterface& operator=(const CPictureInterface&) = delete;

    virtual bool Probe(int, int) const { return true; }
    virtual int GetPixel(int x, int y) const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;

    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetRight() const { return m_right; }
    int GetBottom() const { return m_bottom; }

protected:
    // The image pixel at (x, y) in image coordinates: -1 off the image or without one.
    int imagePixel(int x, int y) const;

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_right = 0;
    std::int32_t m_bottom = 0;
    const CImage* m_image = nullptr;
};

// The picture of the character classifier: crops nearly empty rows, centres the glyph on its centre of
// mass and scales it by its farthest ink pixel.
class CNormalizedPictureInterface : public CPictureInterface
{
public:
    CNormalizedPictureInterface();

    int GetPixel(int x, int y) const override;
    int GetWidth() const override;
    int GetHeight() const override;
    // The box is rectangle-sized with its top left at (x0, y0) on `image`.
    virtual void AttachAndNormalize(const CImage* image, const RECT& rect, int x0, int y0);
    virtual void Normalize();
    virtual void AttachAndScale(const CImage* image, const RECT& rect, int x0, int y0);

    void SetNormalizedMode(bool normalized) { m_normalized = normalized; }
    bool IsNormalizedMode() const { return m_normalized; }
    double GetInkDensity() const { return m_inkDensity; }
    double GetScale() const { return m_scale; }
    double GetAngle() const { return m_angle; }
    POINT GetCentroid() const { return m_centroid; }
    POINT GetFarthestPoint() const { return m_farthest; }
    POINT GetHalfSizePoint() const { return m_halfSize; }

private:
    void attach(const CImage* image, const RECT& rect, int x0, int y0);
    void crop();
    void fillByScaling();

    POINT m_halfSize{0, 0};
    POINT m_farthest{0, 0};
    POINT m_centroid{0, 0};
    POINT m_centroidCopy{0, 0};
    int m_grid[kGlyphGridSize * kGlyphGridSize]; // column by column: x * 64 + y
    bool m_normalized = true;
    double m_angle = 0.0;
    double m_scale = 1.0;
    double m_inkDensity = 0.0;
};

class CPictureInterfaceOld : public CPictureInterface
{
};

// The picture of the small symbol classifiers: a whole small image stretched to the grid.
class CNormalizedPictureInterfaceOld : public CPictureInterfaceOld
{
public:
    CNormalizedPictureInterfaceOld();

    int GetPixel(int x, int y) const override;
    int GetWidth() const override;
    int GetHeight() const override;
    virtual bool Scale();
    virtual void AttachImage(const CImage* image);

    void SetNormalizedMode(bool normalized) { m_normalized = normalized; }
    bool IsNormalizedMode() const { return m_normalized; }

private:
    int m_grid[kGlyphGridSize * kGlyphGridSize];
    bool m_normalized = true;
};
