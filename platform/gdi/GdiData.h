#pragma once
// The data behind GDI handles (Qt side, private to the platform's drawing code). A handle is the
// address of its data; the object table keeps the data alive until DeleteObject, and a device
// context holds its own references to what is selected into it.

#include "platform/gdi/GdiDefs.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>
#include <vector>

namespace vl {

class MusicFont;

enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

struct GdiData
{
    explicit GdiData(GdiKind k) : kind(k) {}
    virtual ~GdiData() = default;
    const GdiKind kind;
    bool stock = false; // stock objects are never deleted
};

struct PenData : GdiData
{
    PenData() : GdiData(GdiKind::Pen) {}
    int style = PS_SOLID;
    int width = 0;
    COLORREF color = 0;
};

struct BrushData : GdiData
{
    BrushData() : GdiData(GdiKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
};

struct FontData : GdiData
{
    FontData() : GdiData(GdiKind::Font) {}
    LOGFONT lf{};
    QFont font;                       // text faces: the resolved face at its pixel size
    const MusicFont* music = nullptr; // the music face: drawn from the virtual font instead
    double emPixels = 0;              // size of one em in device pixels
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

struct BitmapData : GdiData
{
    BitmapData() : GdiData(GdiKind::Bitmap) {}
    QImage image;              // always 32 bits per pixel so that it can be painted on
    int bitsPixel = 32;        // what the program asked for: 1 makes a monochrome bitmap
    std::vector<QRgb> palette; // colour table of a DIB section of 8 bits or fewer
    // DIB sections: the pixels in DIB layout, handed to the caller; copied into the image when the
    // bitmap is selected into a device context and back when it leaves it or on GdiFlush.
    std::vector<unsigned char> dibBits;
    BITMAPINFOHEADER dibHeader{};
    bool isDibSection = false;
    int selectedCount = 0;

    // A monochrome device-dependent bitmap; DIB sections keep colours and meet their palette when
    // written to their memory.
    bool monochrome() const { return bitsPixel == 1 && !isDibSection; }
    void dibToImage();
    void imageToDib();
};

struct RegionData : GdiData
{
    RegionData() : GdiData(GdiKind::Region) {}
    QRegion region;
};

// The object table.
HGDIOBJ registerObject(std::shared_ptr<GdiData> data);
std::shared_ptr<GdiData> lookupObject(HGDIOBJ handle);
template <class T> std::shared_ptr<T> lookupAs(HGDIOBJ handle, GdiKind kind)
{
    auto d = lookupObject(handle);
    return d && d->kind == kind ? std::static_pointer_cast<T>(d) : nullptr;
}
bool unregisterObject(HGDIOBJ handle);
void forEachObject(const std::function<void(GdiData&)>& visit);

inline QRgb toQRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF fromQRgb(QRgb c)
{
    return RGB(qRed(c), qGreen(c), qBlue(c));
}
// Monochrome targets keep black and white only: a colour becomes the nearer of the two.
inline QRgb monoColor(QRgb c)
{
    return qGray(c) >= 128 ? 0xffffffffu : 0xff000000u;
}

// A font's data resolved from its LOGFONT (face mapping, height rules, metrics).
std::shared_ptr<FontData> makeFontData(const LOGFONT& lf);

} // namespace vl
