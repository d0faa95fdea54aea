/*
 * Supplies the pages a staff test runs on, from two sources: a bit buffer drawn pixel by pixel, or
 * an image file that is read, normalised in polarity and optionally levelled. Each source has its
 * own prepare overload, which gives the recognizer a resolution and page size before PreparePage
 * gets the bits. Drawing and overlay share one convention: a cleared bit is ink, and the leftmost
 * pixel is a byte's high bit.
 */
#include "tests/recognition/driver/StaffPageSupport.h"

#include "images/Gear.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/run/PageLevelling.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace vl::test {

// Rows are padded to four bytes, so a width of 33 gives (33 + 31) / 32 * 4 = 8 bytes. All bits
// start set, which is blank paper.
DrawnPage::DrawnPage(int width, int height)
    : m_width(width), m_height(height), m_stride((width + 31) / 32 * 4),
      m_bits(std::size_t(m_stride) * std::size_t(height), BYTE(0xff))
{
}

// Pixels off the page are dropped, so a line may run past an edge. Callers count rows from the top
// but the top row is stored last, hence m_height - 1 - y; x = 10 clears mask 0x20 in the row's
// second byte.
void DrawnPage::ink(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    BYTE& byte = m_bits[std::size_t(m_height - 1 - y) * std::size_t(m_stride) + std::size_t(x / 8)];
    byte = BYTE(byte & ~(0x80 >> (x % 8)));
}

std::vector<BYTE> DrawnPage::packedDib() const
{
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 + m_bits.size(), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = m_width;
    header.biHeight = m_height;
    header.biPlanes = 1;
    header.biBitCount = 1;
    std::memcpy(dib.data(), &header, sizeof header);
    std::memcpy(dib.data() + sizeof header + 8, m_bits.data(), m_bits.size());
    return dib;
}

void DrawnPage::fill(int left, int top, int right, int bottom)
{
    for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, m_width); ++x)
            ink(x, y);
}

void DrawnPage::erase(int left, int top, int right, int bottom)
{
    for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, m_width); ++x) {
            BYTE& byte = m_bits[std::size_t(m_height - 1 - y) * std::size_t(m_stride) + std::size_t(x / 8)];
            byte = BYTE(byte | (0x80 >> (x % 8)));
        }
}

void DrawnPage::line(int x0, int x1, int y, int thickness, int drop)
{
    for (int x = x0; x < x1; ++x) {
        // Integer division spreads the drop and x1 is excluded: a drop of 3 over 100 columns puts
        // the last column 3 * 99 / 100 = 2 rows down, not 3.
        const int row = y + (x1 > x0 ? drop * (x - x0) / (x1 - x0) : 0);
        for (int t = 0; t < thickness; ++t)
            ink(x, row + t);
    }
}

std::vector<int> DrawnPage::stave(int x0, int x1, int top, int distance, int thickness, int lines, int drop)
{
    std::vector<int> rows;
    for (int l = 0; l < lines; ++l) {
        line(x0, x1, top + l * distance, thickness, drop);
        rows.push_back(top + l * distance);
    }
    return rows;
}

int RecordingQuestions::AskQuestion(const CString& text, const CString& caption, UINT type)
{
    texts.emplace_back(text.c_str());
    captions.emplace_back(caption.c_str());
    // The mask strips icon and default-button bits, so MB_YESNO combined with an icon still
    // answers IDYES.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

int prepare(CPageRecognizer& recognizer, const DrawnPage& page, int dpi)
{
    recognizer.SetDpi(dpi);
    recognizer.SetPageSize(page.width(), page.height());
    return recognizer.PreparePage(page.bits());
}

RasterImage* loadPage(const std::string& file)
{
    RasterImage* page = LoadImageFilePage(file.c_str(), 1, false, nullptr);
    if (page)
        NormalizeBilevelPolarity(&page, nullptr);
    return page;
}

QImage overlayOf(const RasterImage* page)
{
    const int width = GetImageWidth(page), height = GetImageHeight(page);
    QImage overlay(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = GetImageRow(page, y);
        for (int x = 0; x < width; ++x)
            overlay.setPixel(x, y, (row[x >> 3] & (0x80 >> (x & 7))) == 0 ? qRgb(150, 150, 150) : qRgb(255, 255, 255));
    }
    return overlay;
}

int prepare(CPageRecognizer& recognizer, const RasterImage* page)
{
    const BITMAPINFOHEADER* header = GetImageDib(page);
    recognizer.SetResolution(header->biXPelsPerMeter, header->biYPelsPerMeter);
    recognizer.SetPageSize(GetImageWidth(page), GetImageHeight(page));
    return recognizer.PreparePage(GetImageBits(page));
}

bool loadLevelled(CGear& holder, const std::string& file, vl::TPageLevelling& done)
{
    RasterImage* raw = loadPage(file);
    if (!raw)
        return false;
    const bool held = holder.SetImageFrom(&raw) == 0;
    // The outcome is stored first so that this runs on refusal too, not only on success.
    DeleteImage(raw);
    return held && vl::LevelAndScalePage(holder, done) == 0;
}

SegmentFinderChosen::SegmentFinderChosen()
{
    m_program.CreateSettingsSet(0);
    m_program.GetBuilder().AddBool(531, 0, TRUE);
    IPropertiesOwner::SetProgramSettings(&m_program);
}

SegmentFinderChosen::~SegmentFinderChosen()
{
    // The settings pointer refers to a member, so it is cleared before m_program is destroyed. It
    // becomes null rather than an earlier pointer, so lifetimes of these objects must not overlap.
    IPropertiesOwner::SetProgramSettings(nullptr);
}

} // namespace vl::test
