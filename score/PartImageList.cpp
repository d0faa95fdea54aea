/*
 * Holds a part's scanned page pictures as a list of slots, each empty or naming a file and a page
 * in it counted from 0. Filling a slot loads its page at once into one-bit pixels, which copies of
 * the list share instead of decoding the file again. The bitmap to draw from is made out of those
 * pixels on the first render. A slot whose load failed keeps its name and page and renders as a
 * blank page with a message. Only names and pages are written to the score, so reading it loads
 * the pictures again from their files.
 */
#include "score/PartImageList.h"

#include "images/ImageFiles.h"
#include "platform/core/Log.h"
#include "platform/gdi/DC.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr double kLayoutUnitsPerInch = 9144.0;
// Below this the page is stretched to fit the page it stands for.
constexpr double kLowResolution = 200.0;
constexpr UINT kImageNotFoundText = 46035;

// Only plain files: a name read from a score file must not reach a device or a pipe.
bool canOpen(const CString& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.str(), error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// The part after the last slash or backslash.
CString lastComponent(const CString& path)
{
    const std::string& text = path.str();
    const size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? path : CString(text.substr(cut + 1).c_str());
}

// The pixels (white as set bits) of a bilevel page that holds ink as set bits.
std::shared_ptr<const CPartImagePixels> pixelsOf(const RasterImage* page, int width, int height)
{
    // Rows are padded to 16 bits, as CreateBitmap expects, while only the used bytes are taken
    // from the source row. A width of 17 uses 3 bytes of a 4-byte row; the last byte stays 0.
    const size_t rowBytes = (static_cast<size_t>(width) + 15) / 16 * 2;
    std::vector<BYTE> bits(rowBytes * static_cast<size_t>(height));
    const size_t used = (static_cast<size_t>(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = GetImageRow(page, y);
        BYTE* out = bits.data() + rowBytes * static_cast<size_t>(y);
        for (size_t i = 0; i < used; ++i)
            out[i] = static_cast<BYTE>(~row[i]);
    }
    return std::make_shared<const CPartImagePixels>(std::move(bits), width, height);
}

} // namespace

// The old result is dropped first, so a failure at any step leaves the image unloaded. The page
// count stays -1 until the file has been opened and counted.
bool CPartImage::Load(const CString& fallbackFolder)
{
    loaded = false;
    pageCount = -1;
    pixels.reset();
    if (fileName.IsEmpty())
        return false;
    if (!canOpen(fileName)) {
        if (fallbackFolder.IsEmpty())
            return false;
        // The folder is joined as it stands, so it must end in its separator, as the one passed by
        // Read does.
        const CString moved = fallbackFolder + lastComponent(fileName);
        if (!canOpen(moved))
            return false;
        // The place where the file was found replaces the stored name, so Write saves it and
        // comparisons use it, even if the page then fails to load.
        fileName = moved;
    }
    int count = 0;
    if (GetImageFilePageCount(fileName.c_str(), &count) != 0 || count <= 0)
        return false;
    pageCount = count;
    // Stored pages count from 0 and the loader's from 1: a file of 3 pages accepts 0 to 2 here and
    // is asked for 1 to 3.
    if (page < 0 || page >= pageCount)
        return false;
    RasterImage* copy = LoadImageFilePage(fileName.c_str(), page + 1, false, nullptr);
    if (!copy)
        return false;
    width = GetImageWidth(copy);
    height = GetImageHeight(copy);
    // A file that states no resolution keeps the default: the view divides by it.
    if (const int dpi = GetResolutionX(copy); dpi > 0)
        resolution = dpi;
    else
        VL_LOG_WARNING("page image %s states no resolution; %g dpi taken", fileName.c_str(), kDefaultResolution);
    if (CBitmap::CanHold(width, height))
        pixels = pixelsOf(copy, width, height);
    DeleteImage(copy);
    loaded = pixels != nullptr;
    return loaded;
}

CPartImagePixels::CPartImagePixels(std::vector<BYTE> bits, int width, int height)
    : m_bits(std::move(bits)), m_width(width), m_height(height)
{
}

CPartImagePixels::~CPartImagePixels() = default;

const CBitmap* CPartImagePixels::Bitmap() const
{
    // Images sharing these pixels share this bitmap too, and it is made once even when several
    // threads ask. A failed CreateBitmap is not tried again: later calls also return null.
    std::call_once(m_made, [this] {
        auto bitmap = std::make_unique<CBitmap>();
        if (bitmap->CreateBitmap(m_width, m_height, 1, 1, m_bits.data()))
            m_bitmap = std::move(bitmap);
    });
    return m_bitmap.get();
}

// The scale is a percentage of one pixel per layout unit. At scale 1, a picture 2550 pixels wide
// at 300 dpi spans 77724 units and comes out 777 pixels wide. Null means that the result bitmap
// could not be created.
std::unique_ptr<CBitmap> CPartImage::Render(double scale, LONG pageWidth, LONG pageHeight) const
{
    const double zoom = scale * 0.01;
    CDC target;
    target.CreateCompatibleDC(nullptr);
    auto result = std::make_unique<CBitmap>();
    const CBitmap* display = loaded && pixels ? pixels->Bitmap() : nullptr;
    if (display) {
        double factor = kLayoutUnitsPerInch / resolution;
        // The smaller ratio keeps the proportions and stays within both page edges. 500 by 1000
        // pixels at 100 dpi are 5 by 10 inches; on a page of 8 by 11 the ratios are 1.6 and 1.1,
        // so the picture becomes 5.5 by 11.
        if (resolution < kLowResolution)
            factor *= std::min((pageWidth / kLayoutUnitsPerInch) / (width / resolution),
                               (pageHeight / kLayoutUnitsPerInch) / (height / resolution));
        const int outWidth = static_cast<int>(width * factor * zoom);
        const int outHeight = static_cast<int>(height * factor * zoom);
        if (!result->CreateBitmap(std::max(outWidth, 1), std::max(outHeight, 1), 1, 1, nullptr))
            return nullptr;
        CDC source;
        source.CreateCompatibleDC(nullptr);
        CBitmap* oldSource = source.SelectObject(const_cast<CBitmap*>(display));
        CBitmap* oldTarget = target.SelectObject(result.get());
        target.StretchBlt(0, 0, outWidth, outHeight, &source, 0, 0, width, height, SRCCOPY);
        // A bitmap can be selected into only one DC at a time, so both are released here: the
        // result for the caller, the shared picture for the next render.
        target.SelectObject(oldTarget);
        source.SelectObject(oldSource);
        return result;
    }
    const int outWidth = std::max(static_cast<int>(pageWidth * zoom), 1);
    const int outHeight = std::max(static_cast<int>(pageHeight * zoom), 1);
    if (!result->CreateBitmap(outWidth, outHeight, 1, 1, nullptr))
        return nullptr;
    CBitmap* old = target.SelectObject(result.get());
    target.SelectStockObject(WHITE_BRUSH);
    target.Rectangle(0, 0, outWidth, outHeight);
    CString text;
    text.LoadString(kImageNotFoundText);
    // The page first: a file name may hold a percent sign.
    text.Replace("%i", std::to_string(page + 1).c_str());
    text.Replace("%s", fileName);
    const int lineHeight = target.GetTextExtent(CString("Ag")).cy;
    int y = 2;
    const std::string& lines = text.str();
    // TextOut does not break lines, so each is drawn separately. Without a further newline the end
    // is the text's size, and the next start lies past it, which ends the loop.
    for (size_t start = 0; start <= lines.size();) {
        const size_t end = std::min(lines.find('\n', start), lines.size());
        target.TextOut(2, y, CString(lines.substr(start, end - start).c_str()));
        y += lineHeight;
        start = end + 1;
    }
    target.SelectObject(old);
    return result;
}

CPartImageList::CPartImageList(const CPartImageList& other)
{
    *this = other;
}

CPartImageList& CPartImageList::operator=(const CPartImageList& other)
{
    // Clearing the list below would otherwise empty the source as well.
    if (this == &other)
        return *this;
    m_images.clear();
    for (const auto& image : other.m_images)
        m_images.push_back(image ? std::make_unique<CPartImage>(*image) : nullptr);
    return *this;
}

const CPartImage* CPartImageList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_images[static_cast<size_t>(index)].get() : nullptr;
}

// A list that is too short grows with empty slots: index 3 in an empty list makes four, the first
// three empty. False after a failed load still leaves the slot filled, so its name and page are
// saved again.
bool CPartImageList::SetImage(int index, const CString& fileName, std::int32_t page, const CString& fallbackFolder)
{
    if (index < 0)
        return false;
    if (index >= GetCount())
        m_images.resize(static_cast<size_t>(index) + 1);
    auto& slot = m_images[static_cast<size_t>(index)];
    slot.reset();
    if (fileName.IsEmpty())
        return true;
    slot = std::make_unique<CPartImage>();
    slot->fileName = fileName;
    slot->page = page;
    return slot->Load(fallbackFolder);
}

bool CPartImageList::GetImageInfo(int index, CString& fileName, std::int32_t& page) const
{
    const CPartImage* image = GetAt(index);
    if (!image)
        return false;
    fileName = image->fileName;
    page = image->page;
    return true;
}

bool CPartImageList::AllLoaded() const
{
    // Empty slots do not count as missing, so an empty list is fully loaded.
    return std::all_of(m_images.begin(), m_images.end(), [](const auto& image) { return !image || image->loaded; });
}

std::unique_ptr<CBitmap> CPartImageList::RenderPage(int index, double scale, LONG pageWidth,
                                                    LONG pageHeight) const
{
    const CPartImage* image = GetAt(index);
    return image ? image->Render(scale, pageWidth, pageHeight) : nullptr;
}

void CPartImageList::TakeAll(CPartImageList& other)
{
    // The other list keeps its length, but its slots are left empty.
    for (auto& image : other.m_images)
        m_images.push_back(std::move(image));
}

void CPartImageList::Read(CScoreReadStream& stream)
{
    m_images.clear();
    const int count = stream.ReadU16();
    // An empty slot takes four bytes.
    if (count > (stream.GetLimit() - stream.GetPosition()) / 4) {
        // Refused before the slots are allocated: 100 remaining bytes allow at most 25.
        stream.SetFailed();
        return;
    }
    const std::string& path = stream.GetFileName().str();
    const size_t cut = path.find_last_of("/\\");
    const CString folder = cut == std::string::npos ? CString() : CString(path.substr(0, cut + 1).c_str());
    m_images.resize(static_cast<size_t>(count));
    for (int i = 0; i < count && !stream.HasFailed(); ++i) {
        const CString name = stream.ReadString();
        const std::uint16_t page = stream.ReadU16();
        // The result is ignored because a missing picture must not fail the score.
        SetImage(i, name, page, folder);
    }
}

void CPartImageList::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_images.size()));
    for (const auto& image : m_images) {
        // An empty slot goes out as an empty name and page 0, which SetImage turns back into an
        // empty slot on reading.
        stream.WriteString(image ? image->fileName : CString());
        stream.Write(static_cast<std::uint16_t>(image ? image->page : 0));
    }
}

bool CPartImageList::operator==(const CPartImageList& other) const
{
    return std::equal(m_images.begin(), m_images.end(), other.m_images.begin(), other.m_images.end(),
                      [](const auto& a, const auto& b) {
                          return (!a && !b) || (a && b && a->fileName == b->fileName && a->page == b->page);
                      });
}
