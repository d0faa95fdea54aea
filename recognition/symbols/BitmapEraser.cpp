/*
 * Paints areas of a one-bit page to paper, row by row. Begin binds the bitmap and lays strips
 * along the staff lines; EraseRect and EraseQuad cut their area into row spans, EraseSpan decides
 * what the strips keep, and PaintSpan changes the bits. Without a successful Begin, or after
 * Release, no pixels are bound and erasing does nothing. The run-length page changes only in
 * Rebuild, so in mode 1 RestoreStrips has to come before it.
 */
#include "recognition/symbols/BitmapEraser.h"

#include "recognition/driver/StaveBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kMaxLevel = 6;
constexpr int kStripLines = 5;

// Plain division truncates toward zero: -7 / 2 gives -3, this gives -4. EraseQuad needs the lower
// value for rows above the start of an edge.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -floorDiv(-a, b);
}

BYTE* pixelsOf(BITMAPINFOHEADER* header)
{
    return reinterpret_cast<BYTE*>(header) + header->biSize + 8;
}

} // namespace

CBitmapEraser::CBitmapEraser(CRunLengthImage& runs) : m_runs(runs) {}

// The earlier binding is dropped first, so a refused header leaves the eraser idle. Success sets
// the mode back to 0, so SetMode must follow Begin.
bool CBitmapEraser::Begin(BITMAPINFOHEADER*& image, const TStaveBlock& staves, int level)
{
    Release();
    const TPageBitmapInfo& info = m_runs.GetInfo();
    BITMAPINFOHEADER* header = image;
    if (!header || header->biBitCount != 1 || header->biSize < sizeof(BITMAPINFOHEADER) || info.width == 0 ||
        std::labs(long(header->biWidth)) != long(info.width) ||
        std::labs(long(header->biHeight)) != long(info.height))
        return false;
    m_image = &image;
    m_info = info;
    m_bits = pixelsOf(header);
    m_mode = 0;
    AddStrips(staves, std::clamp(level, 0, kMaxLevel));
    return true;
}

void CBitmapEraser::AddStrips(const TStaveBlock& staves, int level)
{
    const int pieces = 1 << level;
    int step = 65535;
    int total = 0;
    const int count = std::min(staves.ValidCount(), kMaxStaves);
    for (int s = 0; s < count; ++s)
        total += std::max(staves.records[s].ValidSliceCount() - 1, 0) * pieces * kStripLines;
    // The total is an upper bound, as slices with fewer lines are skipped below. If memory runs
    // out it becomes 0 and no strip is added.
    try {
        m_strips.reserve(std::size_t(total));
    } catch (const std::bad_alloc&) {
        total = 0;
    }
    struct Point
    {
        int x, y;
    };
    Point points[(1 << kMaxLevel) + 1];
    // Fills points[a+1..b-1] by halving, each point the integer mean of its neighbours.
    const auto halve = [&](auto&& self, int a, int b) -> void {
        if (b - a < 2)
            return;
        const int mid = (a + b) / 2;
        points[mid] = Point{(points[a].x + points[b].x) >> 1, (points[a].y + points[b].y) >> 1};
        self(self, a, mid);
        self(self, mid, b);
    };
    for (int s = 0; s < count && int(m_strips.size()) < total; ++s) {
        const TStaveRecord& record = staves.records[s];
        // The record's thickness is the five lines' together: a tenth of it is half a line either side of
        // the line's middle row.
        const int margin = std::max(record.lineThickness, 0) / 10;
        const int slices = record.ValidSliceCount();
        for (int line = 0; line < kStripLines; ++line)
            for (int k = 0; k + 1 < slices; ++k) {
                const TStaveSlice& a = record.slices[k];
                const TStaveSlice& b = record.slices[k + 1];
                if (line >= TStaveRecord::ValidLineCount(a) || line >= TStaveRecord::ValidLineCount(b))
                    continue;
                // At level 2, ends at x 100 and 140 give points at 100, 110, 120, 130 and 140,
                // hence four strips.
                points[0] = Point{a.x, a.lineY[line]};
                points[pieces] = Point{b.x, b.lineY[line]};
                halve(halve, 0, pieces);
                for (int p = 0; p < pieces && int(m_strips.size()) < total; ++p) {
                    const Point& l = points[p];
                    const Point& r = points[p + 1];
                    // Both ends' rows are taken in, so a sloping piece stays inside: ends at y 50
                    // and 52 with margin 1 give rows 49 to 53.
                    m_strips.push_back(
                        TRect32{l.x, std::min(l.y, r.y) - margin, r.x, std::max(l.y, r.y) + margin});
                    step = std::min(step, r.x - l.x);
                }
            }
    }
    // EraseSpan works in pieces of this length and trims them only at their ends, so a strip lying
    // strictly inside a piece would be erased. Keeping the piece shorter than the narrowest strip
    // rules that out: a narrowest width of 10 gives 8. The floor of 1 keeps the loop there
    // advancing.
    m_step = std::max(step - 2, 1);
}

BYTE* CBitmapEraser::Row(int y) const
{
    return m_bits + std::size_t(m_info.height - 1 - y) * m_info.bytesPerRow;
}

// Pixels a..b-1 of the row to paper, or to ink.
void CBitmapEraser::PaintSpan(BYTE* row, int a, int b, bool ink) const
{
    if (a >= b)
        return;
    // Where black is stored as 0, ink clears bits and paper sets them.
    const bool setBits = ink != m_info.blackIsZero;
    const auto apply = [&](BYTE& byte, unsigned mask) {
        byte = setBits ? BYTE(byte | mask) : BYTE(byte & ~mask);
    };
    const int first = a >> 3, last = (b - 1) >> 3;
    // The leftmost pixel is the byte's highest bit. For a = 3 and b = 14, head is 0x1f (pixels 3
    // to 7) and tail is 0xfc (pixels 8 to 13); within a single byte the two masks are intersected.
    const unsigned head = 0xffu >> (a & 7);
    const unsigned tail = (0xffu << (7 - ((b - 1) & 7))) & 0xffu;
    if (first == last) {
        apply(row[first], head & tail);
        return;
    }
    apply(row[first], head);
    if (last > first + 1)
        std::memset(row + first + 1, setBits ? 0xff : 0x00, std::size_t(last - first - 1));
    apply(row[last], tail);
}

void CBitmapEraser::EraseSpan(int y, int x0, int x1)
{
    if (!m_bits || y < 0 || y >= m_info.height || x1 < 0)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, int(m_info.width));
    if (x0 >= m_info.width || x0 >= x1)
        return;
    BYTE* row = Row(y);
    if (m_mode != 0) {
        PaintSpan(row, x0, x1, false);
        return;
    }
    // One pass over the strips picks those that cross this row.
    const TRect32* crossing[64];
    std::vector<const TRect32*> many;
    int n = 0;
    for (const TRect32& strip : m_strips)
        if (strip.top <= y && y <= strip.bottom && strip.right > x0 && strip.left < x1) {
            if (n < 64)
                crossing[n++] = &strip;
            else
                many.push_back(&strip);
        }
    // Pulls the ends of piece a..b-1 out of a strip. With a strip 20..30, piece 16..24 becomes
    // 16..20 and piece 24..32 becomes 30..32; piece 22..28 turns into 30..20, which PaintSpan
    // ignores.
    const auto spare = [](const TRect32& strip, int& a, int& b) {
        if (strip.left <= a && a < strip.right)
            a = strip.right;
        if (strip.left < b && b <= strip.right)
            b = strip.left;
    };
    for (int start = x0; start < x1; start += m_step) {
        int a = start, b = std::min(start + m_step, x1);
        for (int i = 0; i < n; ++i)
            spare(*crossing[i], a, b);
        for (const TRect32* strip : many)
            spare(*strip, a, b);
        PaintSpan(row, a, b, false);
    }
}

void CBitmapEraser::EraseRect(const TRect32& rect)
{
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top < 1)
        return;
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, int(m_info.height));
    for (int y = top; y < bottom; ++y)
        EraseSpan(y, rect.left, rect.right);
}

void CBitmapEraser::EraseQuad(int x1, int top1, int bottom1, int x2, int top2, int bottom2)
{
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(top1, top2);
        std::swap(bottom1, bottom2);
    }
    // A side of no width covers no pixel column; it is also never divided by.
    if (x1 == x2)
        return;
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dt = std::int64_t(top2) - top1, db = std::int64_t(bottom2) - bottom1;
    const int first = std::max(std::min(top1, top2), 0);
    const int end = std::min(std::max(bottom1, bottom2), int(m_info.height));
    for (int y = first; y < end; ++y) {
        // The columns x1..x2-1 whose top edge lies at or above the row and whose bottom edge below it.
        std::int64_t lo = x1, hi = std::int64_t(x2) - 1;
        // A top edge that falls to the right limits the columns on the right: from (10, 0) to (20,
        // 5), row 2 gives hi = 10 + 20 / 5 = 14. Above top1 the floored quotient is negative, so
        // hi drops below x1 and the row stays empty.
        if (dt > 0)
            hi = std::min(hi, x1 + floorDiv((std::int64_t(y) - top1) * dx, dt));
        else if (dt < 0)
            lo = std::max(lo, x1 + ceilDiv((std::int64_t(top1) - y) * dx, -dt));
        else if (y < top1)
            continue;
        // The bottom row is exclusive, so a column whose bottom edge lies exactly on y is left
        // out; hence the + 1 here and the - 1 below.
        if (db > 0)
            lo = std::max(lo, x1 + floorDiv((std::int64_t(y) - bottom1) * dx, db) + 1);
        else if (db < 0)
            hi = std::min(hi, x1 + ceilDiv((std::int64_t(bottom1) - y) * dx, -db) - 1);
        else if (y >= bottom1)
            continue;
        if (lo <= hi)
            EraseSpan(y, int(lo), int(hi + 1));
    }
}

void CBitmapEraser::RestoreStrips()
{
    if (!m_bits)
        return;
    for (const TRect32& strip : m_strips) {
        const int a = std::max(strip.left, 0), b = std::min(strip.right, int(m_info.width));
        if (a >= b)
            continue;
        for (int y = std::max(strip.top, 0); y <= std::min(strip.bottom, int(m_info.height) - 1); ++y)
            PaintSpan(Row(y), a, b, true);
    }
}

bool CBitmapEraser::Rebuild()
{
    return m_bits && m_runs.Rebuild(m_info, m_bits);
}

// The copy belongs to the caller and has the layout SwapBitmap expects, so it can be bound in
// place of the page.
std::unique_ptr<BYTE[]> CBitmapEraser::Snapshot() const
{
    if (!m_image || !*m_image)
        return nullptr;
    const std::size_t size = (*m_image)->biSize + 8 + std::size_t(m_info.imageSize);
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
    if (copy)
        std::memcpy(copy.get(), *m_image, size);
    return copy;
}

// Null means refused, with nothing changed. On success the caller's own pointer is overwritten
// too, while strips and mode stay. No bitmap is freed here, so the one bound must outlive its use.
BITMAPINFOHEADER* CBitmapEraser::SwapBitmap(BITMAPINFOHEADER* other)
{
    if (!m_image || !other || other->biBitCount != 1 ||
        std::labs(long(other->biWidth)) != long(m_info.width) ||
        std::labs(long(other->biHeight)) != long(m_info.height))
        return nullptr;
    BITMAPINFOHEADER* previous = *m_image;
    *m_image = other;
    m_bits = pixelsOf(other);
    return previous;
}

// Only the strips are given up; the bitmap stays in the caller's slot with its erasures.
void CBitmapEraser::Release()
{
    m_strips.clear();
    m_strips.shrink_to_fit();
    m_image = nullptr;
    m_bits = nullptr;
    m_step = 1;
}
