/*
 * Turns a picture on a 64 by 64 grid into the 183 numbers that the linear classifiers weigh.
 * Compute copies the pixels and measures ink, edge distances and runs on that copy; Collect lays
 * the results out in a fixed order and adds the aspect ratio from the picture's own size. Compute
 * must therefore run first, and again whenever the picture changes. One picture of either kind is
 * attached at a time, by pointer, so it must still exist at both calls.
 */
#include "recognition/classify/GlyphFeatures.h"

#include "recognition/classify/Vector.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int kSize = kGlyphGridSize;

// Walks the line from (x, y) by (dx, dy) run by run and writes each run of set pixels' length at its
// pixels; every pixel is visited once.
void walkRuns(const unsigned char* pixels, int* plane, int x, int y, int dx, int dy)
{
    auto inside = [](int px, int py) { return px >= 0 && py >= 0 && px < kSize && py < kSize; };
    while (inside(x, y)) {
        const unsigned char value = pixels[y * kSize + x];
        int ex = x, ey = y, length = 0;
        while (inside(ex, ey) && pixels[ey * kSize + ex] == value) {
            ex += dx;
            ey += dy;
            ++length;
        }
        // Clear runs are stepped over without writing, so the plane must be zeroed beforehand. In
        // the pixels 0 1 1 1 0 the three set ones each get 3.
        if (value)
            for (int i = 0; i < length; ++i)
                plane[(y + i * dy) * kSize + x + i * dx] = length;
        x = ex;
        y = ey;
    }
}

// The number of clear pixels from the edge pixel along the line (64 for a line without ink); 0 when
// the edge pixel is set.
int edgeDistance(const unsigned char* pixels, int x, int y, int dx, int dy)
{
    int length = 0;
    while (x >= 0 && y >= 0 && x < kSize && y < kSize && !pixels[y * kSize + x]) {
        ++length;
        x += dx;
        y += dy;
    }
    return length;
}

int countRuns(const unsigned char* pixels, int x, int y, int dx, int dy)
{
    int runs = 0;
    // Starting as clear lets ink at the very edge open a run: 1 1 0 1 counts 2. The loop has no
    // bounds check, so the line must start at an edge and follow an axis.
    unsigned char previous = 0;
    for (int i = 0; i < kSize; ++i, x += dx, y += dy) {
        const unsigned char value = pixels[y * kSize + x];
        if (value && !previous)
            ++runs;
        previous = value;
    }
    return runs;
}
} // namespace

void CStrokeDirectionMap::Compute(const unsigned char* pixels)
{
    for (auto& plane : m_runs)
        std::fill(std::begin(plane), std::end(plane), 0);
    std::fill(std::begin(m_maxRun), std::end(m_maxRun), 0);
    for (int x = 0; x < kSize; ++x)
        walkRuns(pixels, m_runs[0], x, 0, 0, 1);
    for (int y = 0; y < kSize; ++y)
        walkRuns(pixels, m_runs[1], 0, y, 1, 0);
    // Starts at 1 because the next loop walks the diagonal from the shared corner (0, 0).
    for (int y = 1; y < kSize; ++y)
        walkRuns(pixels, m_runs[2], 0, y, 1, 1);
    for (int x = 0; x < kSize; ++x)
        walkRuns(pixels, m_runs[2], x, 0, 1, 1);
    for (int y = 0; y < kSize; ++y)
        walkRuns(pixels, m_runs[3], 0, y, 1, -1);
    for (int x = 1; x < kSize; ++x)
        walkRuns(pixels, m_runs[3], x, kSize - 1, 1, -1);
    for (int i = 0; i < kPixels; ++i) {
        if (!pixels[i]) {
            m_code[i] = 0;
            continue;
        }
        int longest = 0;
        for (int d = 0; d < 4; ++d) {
            longest = std::max(longest, m_runs[d][i]);
            m_maxRun[d] = std::max(m_maxRun[d], m_runs[d][i]);
        }
        int d = 0;
        // Ties go to the lowest direction: a lone pixel has runs of 1 in all four and gets code 1.
        // The search ends because `longest` is one of the four values.
        while (m_runs[d][i] != longest)
            ++d;
        m_code[i] = d + 1;
    }
}

void CGlyphFeatures::SetPicture(CNormalizedPictureInterface* picture)
{
    m_picture = picture;
    m_oldPicture = nullptr;
}

void CGlyphFeatures::SetPicture(CNormalizedPictureInterfaceOld* picture)
{
    m_oldPicture = picture;
    m_picture = nullptr;
}

const CPictureInterface* CGlyphFeatures::picture() const
{
    return m_picture ? static_cast<const CPictureInterface*>(m_picture) : m_oldPicture;
}

void CGlyphFeatures::setMode(bool normalized)
{
    if (m_picture)
        m_picture->SetNormalizedMode(normalized);
    else if (m_oldPicture)
        m_oldPicture->SetNormalizedMode(normalized);
}

void CGlyphFeatures::Compute()
{
    const CPictureInterface* source = picture();
    // Only the value 1 counts as ink, and without a picture the grid is blank.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            m_pixels[y * kSize + x] = source && source->GetPixel(x, y) == 1 ? 1 : 0;
    const unsigned char* p = m_pixels;

    int columnInk[kSize]{}, rowInk[kSize]{};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (p[y * kSize + x]) {
                ++columnInk[x];
                ++rowInk[y];
            }
    for (int g = 0; g < 16; ++g) {
        // Integer division drops the fraction: columns with 10, 11, 11 and 11 set pixels give 43 /
        // 4 = 10.
        m_columnProjection[g] =
            (columnInk[4 * g] + columnInk[4 * g + 1] + columnInk[4 * g + 2] + columnInk[4 * g + 3]) / 4;
        m_rowProjection[g] = (rowInk[4 * g] + rowInk[4 * g + 1] + rowInk[4 * g + 2] + rowInk[4 * g + 3]) / 4;
    }

    for (int g = 0; g < 8; ++g) {
        // Each band keeps the distance to the nearest ink on its eight lines; 64 means that none
        // of them meets any.
        int top = kSize, bottom = kSize, left = kSize, right = kSize;
        for (int i = 8 * g; i < 8 * g + 8; ++i) {
            top = std::min(top, edgeDistance(p, i, 0, 0, 1));
            bottom = std::min(bottom, edgeDistance(p, i, kSize - 1, 0, -1));
            left = std::min(left, edgeDistance(p, 0, i, 1, 0));
            right = std::min(right, edgeDistance(p, kSize - 1, i, -1, 0));
        }
        m_topProfile[g] = top;
        m_bottomProfile[g] = bottom;
        m_leftProfile[g] = left;
        m_rightProfile[g] = right;
    }

    m_directions.Compute(p);

    m_columnRunTotal = 0;
    m_rowRunTotal = 0;
    for (int i = 0; i < kSize; ++i) {
        m_columnRunTotal += countRuns(p, i, 0, 0, 1);
        m_rowRunTotal += countRuns(p, 0, i, 1, 0);
    }

    int cells[16]{};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            cells[(y / 16) * 4 + x / 16] += p[y * kSize + x];
    for (int c = 0; c < 16; ++c)
        m_zoneDensity[c] = cells[c] / 256.0;
}

void CGlyphFeatures::Collect(int count, CVector& vector, int& width, int& height)
{
    const int n = std::max(0, std::min({count, kGlyphFeatureCount, vector.GetSize()}));
    width = 1;
    height = 1;
    if (const CPictureInterface* source = picture()) {
        // The size is asked for with normalized mode off; the mode is on afterwards, whatever it
        // was before.
        setMode(false);
        width = std::max(1, source->GetWidth());
        height = std::max(1, source->GetHeight());
        setMode(true);
    }
    double values[kGlyphFeatureCount];
    int k = 0;
    // A glyph 30 high and 20 wide gives 15, and one 50 high and 5 wide is capped from 100 to 99.
    // The long long factor keeps the product from overflowing an int.
    values[k++] = double(std::min(99LL, 10LL * height / width));
    for (int d = 0; d < 4; ++d)
        values[k++] = RoundFeature(m_directions.GetMaxRun(d));
    // Zones go column by column here, while the densities further down go row by row. The model
    // tables are indexed by position, so this order must not change.
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int d = 0; d < 4; ++d) {
                long long sum = 0;
                for (int y = 16 * b; y < 16 * b + 16; ++y)
                    for (int x = 16 * a; x < 16 * a + 16; ++x)
                        sum += m_directions.GetRun(d, x, y);
                // The divisor is the cell's 256 pixels, not its ink, and runs may reach beyond the
                // cell: a bar two pixels wide over the grid's full height gives 2 * 16 * 64 / 256
                // = 8 in direction 0.
                values[k++] = RoundFeature(double(sum) / 256.0);
            }
    for (int vertical = 0; vertical < 2; ++vertical)
        for (int band = 0; band < 4; ++band) {
            int codes[5]{};
            for (int i = 16 * band; i < 16 * band + 16; ++i)
                for (int j = 0; j < kSize; ++j)
                    ++codes[vertical ? m_directions.GetCode(i, j) : m_directions.GetCode(j, i)];
            // Clear pixels, counted in codes[0], are left out, so the shares are percentages of
            // the band's ink: 50 of 200 set pixels give 25. A blank band gives 0 instead of
            // dividing by zero.
            const int coded = codes[1] + codes[2] + codes[3] + codes[4];
            for (int d = 1; d <= 4; ++d)
                values[k++] = coded ? RoundFeature(100.0 * codes[d] / coded) : 0;
        }
    for (int c = 0; c < 16; ++c)
        values[k++] = RoundFeature(100.0 * m_zoneDensity[c]);
    values[k++] = m_rowRunTotal;
    values[k++] = m_columnRunTotal;
    for (const int* profile : {m_topProfile, m_bottomProfile, m_leftProfile, m_rightProfile})
        for (int g = 0; g < 8; ++g)
            values[k++] = profile[g];
    for (int g = 0; g < 16; ++g)
        values[k++] = m_columnProjection[g];
    for (int g = 0; g < 16; ++g)
        values[k++] = m_rowProjection[g];
    // Elements of a longer vector beyond n keep what they held.
    for (int i = 0; i < n; ++i)
        vector.SetAt(i, values[i]);
}
