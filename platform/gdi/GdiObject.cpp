/*
 * Keeps the table that turns GDI handles into shared data and builds on it the wrapper base class,
 * pens, brushes and regions. A Create call fills a data record and passes it to adopt, which keeps
 * a reference in the wrapper and registers the record under its own address. Deleting an ordinary
 * object ends the handle at once, while the data lives on for whoever still holds a reference.
 * Stock objects are built on first request and stay registered. The table's mutex covers the map,
 * not the contents of the records.
 */
#include "platform/gdi/GdiObject.h"

#include "platform/gdi/GdiData.h"

#include <QPolygon>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vl {

namespace {

struct ObjectTable
{
    std::mutex lock;
    std::unordered_map<HGDIOBJ, std::shared_ptr<GdiData>> objects;
};

ObjectTable& table()
{
    static ObjectTable* t = new ObjectTable; // outlives every static wrapper that deletes at exit
    return *t;
}

std::shared_ptr<GdiData> makeStock(int index)
{
    auto pen = [](int style, COLORREF c) {
        auto d = std::make_shared<PenData>();
        d->style = style;
        d->color = c;
        return std::shared_ptr<GdiData>(d);
    };
    auto brush = [](UINT style, COLORREF c) {
        auto d = std::make_shared<BrushData>();
        d->style = style;
        d->color = c;
        return std::shared_ptr<GdiData>(d);
    };
    auto font = [](LONG height, const char* face) {
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        // lf starts zeroed and at most 31 characters are copied, so the last byte of the name
        // stays a terminator.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        return std::shared_ptr<GdiData>(makeFontData(lf));
    };
    switch (index) {
    case WHITE_BRUSH:
        return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH:
        return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH:
        return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH:
        return brush(BS_NULL, 0);
    case WHITE_PEN:
        return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
        return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
        return font(16, "Arial");
    case DEFAULT_GUI_FONT:
        return font(-11, "Arial");
    default:
        return nullptr;
    }
}

} // namespace

HGDIOBJ registerObject(std::shared_ptr<GdiData> data)
{
    if (!data)
        return nullptr;
    auto handle = reinterpret_cast<HGDIOBJ>(data.get());
    std::lock_guard<std::mutex> g(table().lock);
    table().objects[handle] = std::move(data);
    return handle;
}

// The reference is copied under the lock, so the data outlives a DeleteObject that another thread
// runs right afterwards.
std::shared_ptr<GdiData> lookupObject(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> g(table().lock);
    auto it = table().objects.find(handle);
    return it == table().objects.end() ? nullptr : it->second;
}

bool unregisterObject(HGDIOBJ handle)
{
    // Declared before the guard because locals are destroyed in reverse order: the mutex is
    // unlocked first, then the record's destructor runs.
    std::shared_ptr<GdiData> doomed; // released outside the lock
    std::lock_guard<std::mutex> g(table().lock);
    auto it = table().objects.find(handle);
    if (it == table().objects.end())
        return false;
    // Deleting a stock object reports success but leaves it registered, so the handles cached by
    // GetStockObject stay valid.
    if (it->second->stock)
        return true;
    doomed = std::move(it->second);
    table().objects.erase(it);
    return true;
}

// visit runs with the table locked and std::mutex is not recursive, so a callback must not
// register, look up or delete objects. The visiting order is unspecified.
void forEachObject(const std::function<void(GdiData&)>& visit)
{
    std::lock_guard<std::mutex> g(table().lock);
    for (auto& entry : table().objects)
        visit(*entry.second);
}

} // namespace vl

// The local lock is held across creation, so two threads asking for one index cannot build it
// twice. registerObject takes the table's lock inside it, so code holding the table's lock must
// not call here. An index without a stock object, such as 9, gives null.
HGDIOBJ GetStockObject(int index)
{
    static std::mutex lock;
    static HGDIOBJ handles[DEFAULT_GUI_FONT + 1] = {};
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    std::lock_guard<std::mutex> g(lock);
    if (!handles[index]) {
        auto d = vl::makeStock(index);
        if (!d)
            return nullptr;
        // Marked before registering, so that the handle is never in the table as a deletable
        // object.
        d->stock = true;
        handles[index] = vl::registerObject(std::move(d));
    }
    return handles[index];
}

BOOL DeleteObject(HGDIOBJ handle)
{
    return vl::unregisterObject(handle) ? TRUE : FALSE;
}

// Destruction deletes the object even when it came through Attach; call Detach first to let the
// handle outlive the wrapper.
CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    m_data.reset();
    return TRUE;
}

BOOL CGdiObject::adopt(std::shared_ptr<vl::GdiData> data)
{
    if (m_hObject || !data)
        return FALSE; // like GDI wrappers: delete the old object before creating another
    m_data = data;
    m_hObject = vl::registerObject(std::move(data));
    return TRUE;
}

// Accepts only a handle that is still in the table, and only into an empty wrapper. The wrapper
// then deletes the object like one it created itself.
BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (m_hObject || !handle)
        return FALSE;
    auto d = vl::lookupObject(handle);
    if (!d)
        return FALSE;
    m_data = std::move(d);
    m_hObject = handle;
    return TRUE;
}

// The object stays registered, so the caller must delete the returned handle or attach it
// elsewhere.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    m_data.reset();
    return h;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    HGDIOBJ h = GetStockObject(index);
    return h ? Attach(h) : FALSE;
}

int CGdiObject::GetObject(int size, LPVOID buffer) const
{
    if (!m_data || !buffer)
        return 0;
    auto put = [&](const auto& value) {
        if (size < static_cast<int>(sizeof(value)))
            return 0;
        std::memcpy(buffer, &value, sizeof(value));
        return static_cast<int>(sizeof(value));
    };
    switch (m_data->kind) {
    case vl::GdiKind::Pen: {
        auto& p = static_cast<const vl::PenData&>(*m_data);
        return put(LOGPEN{static_cast<UINT>(p.style), POINT{p.width, 0}, p.color});
    }
    case vl::GdiKind::Brush: {
        auto& b = static_cast<const vl::BrushData&>(*m_data);
        return put(LOGBRUSH{b.style, b.color, static_cast<ULONG_PTR>(b.hatch)});
    }
    case vl::GdiKind::Font:
        return put(static_cast<const vl::FontData&>(*m_data).lf);
    case vl::GdiKind::Bitmap: {
        auto& b = static_cast<const vl::BitmapData&>(*m_data);
        // Bytes per row, rounded up to whole 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16
        // = 2 words, so 4 bytes.
        LONG stride = ((b.image.width() * b.bitsPixel + 15) / 16) * 2;
        // Only a DIB section exposes its pixels; bmBits points into the record's own buffer and is
        // valid no longer than the record.
        return put(BITMAP{0, b.image.width(), b.image.height(), stride, 1, static_cast<WORD>(b.bitsPixel),
                          b.isDibSection ? const_cast<unsigned char*>(b.dibBits.data()) : nullptr});
    }
    case vl::GdiKind::Region:
        return 0;
    }
    return 0;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    auto d = std::make_shared<vl::PenData>();
    d->style = style & PS_STYLE_MASK;
    d->width = width < 0 ? 0 : width;
    d->color = color;
    return adopt(std::move(d));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* logPen)
{
    return logPen ? CreatePen(static_cast<int>(logPen->lopnStyle), logPen->lopnWidth.x, logPen->lopnColor)
                  : FALSE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
    LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush)
{
    if (!logBrush || logBrush->lbStyle > BS_HATCHED)
        return FALSE;
    // lbHatch is unsigned, so a negative hatch given to CreateHatchBrush arrives as a huge value
    // and is refused here too.
    if (logBrush->lbStyle == BS_HATCHED && logBrush->lbHatch > HS_DIAGCROSS)
        return FALSE;
    auto d = std::make_shared<vl::BrushData>();
    d->style = logBrush->lbStyle;
    d->color = logBrush->lbColor;
    d->hatch = static_cast<int>(logBrush->lbHatch);
    return adopt(std::move(d));
}

namespace {

int regionType(const QRegion& r)
{
    const int n = r.rectCount();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The kind check is needed because Attach takes a handle of any kind: a CRgn holding a pen counts
// as having no region.
vl::RegionData* regionOf(const CGdiObject* o)
{
    return o && o->data() && o->data()->kind == vl::GdiKind::Region
               ? static_cast<vl::RegionData*>(o->data().get())
               : nullptr;
}

// Turns Win32 edges, with right and bottom excluded, into a QRect, whose corner points are both
// included. (10, 5, 0, 0) is reordered to corners (0, 0) and (9, 4), 10 by 5 pixels; equal left
// and right edges give an empty rectangle.
QRect normalized(int l, int t, int r, int b)
{
    return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1));
}

} // namespace

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b)
{
    auto d = std::make_shared<vl::RegionData>();
    d->region = QRegion(normalized(l, t, r, b));
    return adopt(std::move(d));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b)
{
    auto d = std::make_shared<vl::RegionData>();
    d->region = QRegion(normalized(l, t, r, b), QRegion::Ellipse);
    return adopt(std::move(d));
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 2)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    auto d = std::make_shared<vl::RegionData>();
    d->region = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return adopt(std::move(d));
}

// Replaces the area in place and keeps the handle; without an existing region nothing happens.
void CRgn::SetRectRgn(int l, int t, int r, int b)
{
    if (auto* d = regionOf(this))
        d->region = QRegion(normalized(l, t, r, b));
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    auto* d = regionOf(this);
    auto* ra = regionOf(a);
    auto* rb = regionOf(b);
    // RGN_COPY ignores b, so only the other modes require it. Either source may be this region
    // itself, since each result is complete before it is assigned.
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return RGN_ERROR;
    switch (mode) {
    case RGN_AND:
        d->region = ra->region.intersected(rb->region);
        break;
    case RGN_OR:
        d->region = ra->region.united(rb->region);
        break;
    case RGN_XOR:
        d->region = ra->region.xored(rb->region);
        break;
    case RGN_DIFF:
        d->region = ra->region.subtracted(rb->region);
        break;
    case RGN_COPY:
        d->region = ra->region;
        break;
    default:
        return RGN_ERROR;
    }
    return regionType(d->region);
}

int CRgn::CopyRgn(const CRgn* src)
{
    return CombineRgn(src, nullptr, RGN_COPY);
}

int CRgn::OffsetRgn(int dx, int dy)
{
    auto* d = regionOf(this);
    if (!d)
        return RGN_ERROR;
    d->region.translate(dx, dy);
    return regionType(d->region);
}

int CRgn::GetRgnBox(LPRECT rect) const
{
    auto* d = regionOf(this);
    if (!d || !rect)
        return RGN_ERROR;
    // boundingRect names the last included pixel, so 1 is added to get excluded edges back: a
    // region made from (0, 0, 10, 5) has right() 9 and reports 10.
    const QRect b = d->region.boundingRect();
    *rect = d->region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return regionType(d->region);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    auto* d = regionOf(this);
    return d && d->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(LPCRECT rect) const
{
    auto* d = regionOf(this);
    return d && rect && d->region.intersects(normalized(rect->left, rect->top, rect->right, rect->bottom));
}

// Compares the covered areas, not the handles; a side without a region makes the result false.
BOOL CRgn::EqualRgn(const CRgn* other) const
{
    auto* a = regionOf(this);
    auto* b = regionOf(other);
    return a && b && a->region == b->region;
}
