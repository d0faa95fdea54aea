/*
 * Finds components by flood fill and joins two of them into one record. ExtractConnectedComponents
 * scans the page row by row, and each ink pixel it meets starts a fill that clears pixels from the
 * input as it queues them, so the input doubles as the record of what was visited. The finished
 * queue is then drawn as clear pixels on a set ground, the polarity that Merge also keeps for the
 * space between two joined pictures.
 */
#include "recognition/text/ConnectedComponent.h"

#include "recognition/text/ImageIterator.h"

#include <algorithm>
#include <new>

namespace {

struct Point {
    int x, y;
};

std::shared_ptr<CImage> blankImage(int width, int height)
{
    auto image = std::make_shared<CImage>(width, height);
    if (image->IsEmpty())
        throw std::bad_alloc();
    image->Fill(1);
    return image;
}

} // namespace

void CConnectedComponent::Merge(const CConnectedComponent& other)
{
    if (&other == this)
        return;
    // The union is worked out before any field changes, since Right() and Bottom() depend on them
    // and the paste offsets need the old x and y. Columns 10 to 14 joined with 12 to 20 give left
    // 10 and width 11.
    const int left = std::min(x, other.x), top = std::min(y, other.y);
    const int right = std::max(Right(), other.Right()), bottom = std::max(Bottom(), other.Bottom());
    auto merged = blankImage(right - left + 1, bottom - top + 1);
    if (image)
        merged->Paste(x - left, y - top, *image);
    if (other.image)
        merged->Paste(other.x - left, other.y - top, *other.image);
    // A new picture replaces the old one instead of being drawn into it, so copies of this record
    // that share the old picture keep it unchanged.
    ReplaceImage(std::move(merged));
    pixelCount += other.pixelCount;
    x = left;
    y = top;
    width = right - left + 1;
    height = bottom - top + 1;
}

std::vector<CConnectedComponent> ExtractConnectedComponents(CImage& image)
{
    std::vector<CConnectedComponent> result;
    const int width = image.GetWidth(), height = image.GetHeight();
    // This test must precede the iterator, whose constructor asks for the row step and row 0 at
    // once.
    if (image.IsEmpty())
        return result;
    CBilevelImageIterator look(&image);
    // Breadth first: the queue, read from `next` on, is also the component's pixel list in order.
    std::vector<Point> queue;
    for (int y = 0; y < height; ++y) {
        BYTE* row = image.GetRow(y);
        for (int x = 0; x < width; ++x) {
            // Whole blank bytes are passed over at once.
            if ((x & 7) == 0 && row[x >> 3] == 0) {
                // Seven here and one from the loop make eight: from x = 8 the scan goes on at 16.
                x += 7;
                continue;
            }
            const BYTE mask = BYTE(0x80 >> (x & 7));
            if (!(row[x >> 3] & mask))
                continue;
            // The seed is cleared before its neighbourhood is searched, or it would find itself
            // and be queued twice.
            row[x >> 3] = BYTE(row[x >> 3] & ~mask);
            queue.assign(1, Point{x, y});
            int left = x, right = x, top = y, bottom = y;
            for (std::size_t next = 0; next < queue.size(); ++next) {
                const Point p = queue[next];
                // The 3 by 3 window is clipped to the image because the cursor checks no bounds.
                const int x0 = std::max(p.x - 1, 0), x1 = std::min(p.x + 1, width - 1);
                const int y0 = std::max(p.y - 1, 0), y1 = std::min(p.y + 1, height - 1);
                look.SetPos(x0, y0);
                for (int ny = y0; ny <= y1; ++ny, look.NextY(), look.SetX(x0)) {
                    for (int nx = x0; nx <= x1; ++nx, look.NextX()) {
                        if (!look.IsSet())
                            continue;
                        // 255 clears the bit at the moment of queueing, so a pixel enters the
                        // queue once and the queue's size is the pixel count.
                        look.SetValue(255);
                        left = std::min(left, nx);
                        right = std::max(right, nx);
                        top = std::min(top, ny);
                        bottom = std::max(bottom, ny);
                        queue.push_back(Point{nx, ny});
                    }
                }
            }
            const int boxWidth = right - left + 1, boxHeight = bottom - top + 1;
            // An oversized component is left out of the result, but its pixels are already gone
            // from the image. A width of 350 stays, 351 is dropped.
            if (boxWidth > kMaxComponentWidth || boxHeight > kMaxComponentHeight)
                continue;
            CConnectedComponent component;
            component.x = left;
            component.y = top;
            component.width = boxWidth;
            component.height = boxHeight;
            auto picture = blankImage(boxWidth, boxHeight);
            for (const Point& p : queue)
                picture->SetPixel(p.x - left, p.y - top, 0);
            component.ReplaceImage(std::move(picture));
            component.pixelCount = int(queue.size());
            result.push_back(component);
        }
    }
    return result;
}
