#pragma once
// CPartImageList: the scanned page images a part was recognized from, one slot per page; a slot may be
// empty. Each image names its file and the page inside it, and once loaded keeps that page's pixels for
// the view, which makes its display bitmap of them when it first draws the page.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CBitmap;
class CScoreReadStream;
class CScoreWriteStream;

// A page's pixels, one bit each (white as set bits, rows padded to 16 bits). Recognition loads every
// page it reads but the view draws few of them: the full-colour bitmap the view draws from is made on
// first use, once, for every copy of the record that shares these pixels.
class CPartImagePixels
{
public:
    CPartImagePixels(std::vector<BYTE> bits, int width, int height);
    ~CPartImagePixels();
    CPartImagePixels(const CPartImagePixels&) = delete;
    CPartImagePixels& operator=(const CPartImagePixels&) = delete;
    // Null when the bitmap cannot be made.
    const CBitmap* Bitmap() const;

private:
    std::vector<BYTE> m_bits;
    int m_width;
    int m_height;
    mutable std::once_flag m_made;
    mutable std::unique_ptr<CBitmap> m_bitmap;
};

struct CPartImage
{
    static constexpr double kDefaultResolution = 300.0;

    // Opens the file (or, when that fails, a file of the same name in the fallback folder, whose path
    // then becomes the file name) and takes the page's pixels. False, not loaded, for a missing or
    // unreadable file, a page beyond the file's pages or one too large to show.
    bool Load(const CString& fallbackFolder);
    // For the view at scale percent of a page of that size (layout units); the caller owns the result.
    // An image below 200 dpi is stretched to fit the page; an image not loaded gives a framed
    // placeholder that names the file and page.
    std::unique_ptr<CBitmap> Render(double scale, LONG pageWidth, LONG pageHeight) const;
    CString GetName() const { return fileName; }

    CString fileName;
    std::int32_t page = 0;
    std::int32_t pageCount = -1;
    double resolution = kDefaultResolution;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool loaded = false;
    // Shared by copies of the record, never changed once made.
    std::shared_ptr<const CPartImagePixels> pixels;
};

// The image pane's pictures of one part's page images, one slot per image, each made at the pane's zoom on
// first use (null until then); the pane empties them when its zoom changes.
using CPartImageSlots = std::vector<std::unique_ptr<CBitmap>>;

class CPartImageList
{
public:
    CPartImageList() = default;
    CPartImageList(const CPartImageList& other);
    CPartImageList& operator=(const CPartImageList& other);

    int GetCount() const { return static_cast<int>(m_images.size()); }
    // Null for an empty slot or an index out of range.
    const CPartImage* GetAt(int index) const;
    // Grows the list to the index and replaces the slot's record; an empty file name leaves the slot
    // empty (true). Otherwise whether the new record loaded.
    bool SetImage(int index, const CString& fileName, std::int32_t page, const CString& fallbackFolder = CString());
    // False for an index out of range or an empty slot.
    bool GetImageInfo(int index, CString& fileName, std::int32_t& page) const;
    // Every record there is has loaded (also for an empty list).
    bool AllLoaded() const;
    // Null for an index out of range or an empty slot.
    std::unique_ptr<CBitmap> RenderPage(int index, double scale, LONG pageWidth, LONG pageHeight) const;
    // Appends the other list's records; its slots are left empty.
    void TakeAll(CPartImageList& other);
    void Clear() { m_images.clear(); }

    // Slots whose name is not empty load as they are read, with the score file's folder as the fallback.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    bool operator==(const CPartImageList& other) const;

private:
    std::vector<std::unique_ptr<CPartImage>> m_images;
};
