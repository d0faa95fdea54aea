#pragma once
// The 183 glyph features: aspect ratio of the raw box, then run lengths, stroke directions, zone
// densities, run counts, edge profiles and projections of the 64 x 64 normalized picture.

#include "recognition/classify/PictureInterface.h"

class CVector;

constexpr int kGlyphFeatureCount = 183;
// Raised whenever a feature's definition changes: models trained on other features are refused.
constexpr int kGlyphFeatureVersion = 1;

// Per-pixel run lengths in the four directions (vertical, horizontal, falling and rising diagonal) and
// the direction of the longest one (1 to 4; 0 at clear pixels).
class CStrokeDirectionMap
{
public:
    static constexpr int kSize = kGlyphGridSize;
    static constexpr int kPixels = kSize * kSize;

    // `pixels` holds 0 or 1, row by row.
    void Compute(const unsigned char* pixels);
    int GetCode(int x, int y) const { return m_code[y * kSize + x]; }
    int GetRun(int direction, int x, int y) const { return m_runs[direction][y * kSize + x]; }
    int GetMaxRun(int direction) const { return m_maxRun[direction]; }

private:
    int m_code[kPixels];
    int m_runs[4][kPixels];
    int m_maxRun[4];
};

class CGlyphFeatures
{
public:
    CGlyphFeatures() = default;
    CGlyphFeatures(const CGlyphFeatures&) = delete;
    CGlyphFeatures& operator=(const CGlyphFeatures&) = delete;

    void SetPicture(CNormalizedPictureInterface* picture);
    void SetPicture(CNormalizedPictureInterfaceOld* picture);
    // Measures the picture in normalized mode.
    void Compute();
    // Writes features 0 to count - 1 (at most 183, never past the vector's end) and the raw box size.
    void Collect(int count, CVector& vector, int& width, int& height);

private:
    static constexpr int kSize = kGlyphGridSize;

    void setMode(bool normalized);
    const CPictureInterface* picture() const;

    CNormalizedPictureInterface* m_picture = nullptr;
    CNormalizedPictureInterfaceOld* m_oldPicture = nullptr;
    unsigned char m_pixels[kSize * kSize]{}; // row by row
    int m_columnProjection[16]{};
    int m_rowProjection[16]{};
    int m_topProfile[8]{};
    int m_bottomProfile[8]{};
    int m_leftProfile[8]{};
    int m_rightProfile[8]{};
    CStrokeDirectionMap m_directions;
    int m_rowRunTotal = 0;
    int m_columnRunTotal = 0;
    double m_zoneDensity[16]{};
};
