/*
 * Hands out a run's pages one at a time, loads page images on demand and measures the largest
 * page. Each list has a single cursor, which nothing here locks. MeasurePages leaves the cursor
 * alone and can only raise the stored size, never lower it.
 */
#include "recognition/run/RecogList.h"

#include "images/RasterImage.h"

#include <algorithm>
#include <cmath>

CRecogItem::CRecogItem(const CString& path, int page, std::unique_ptr<CRecogList> subList)
    : m_path(path), m_page(page), m_subList(std::move(subList))
{
}

CRecogItem::~CRecogItem()
{
    m_holder.ClearImages();
}

CGear& CRecogItem::GetPageHolder()
{
    // A group marker never loads. A load that left no bits is tried again at the next call.
    if (!m_subList && !m_holder.GetImageBits())
        m_holder.LoadPageAsIs(m_path.c_str(), m_page);
    return m_holder;
}

CRecogList::~CRecogList() = default;

void CRecogList::AddItem(std::unique_ptr<CRecogItem> item)
{
    if (item)
        m_items.push_back(std::move(item));
}

void CRecogList::RemoveAllItems()
{
    m_items.clear();
    // The items are gone, so m_last would dangle if it kept its value.
    m_next = 0;
    m_last = nullptr;
}

CRecogItem* CRecogList::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_items[static_cast<std::size_t>(i)].get() : nullptr;
}

bool CRecogList::ResetIteration()
{
    m_next = 0;
    m_last = nullptr;
    return true;
}

CRecogItem* CRecogList::GetFirst()
{
    ResetIteration();
    return GetNext();
}

CRecogItem* CRecogList::GetNext()
{
    if (m_next >= m_items.size())
        return nullptr;
    // Once the end is reached m_last stays on the last item, as the return above leaves it alone.
    m_last = m_items[m_next++].get();
    return m_last;
}

void CRecogList::MeasurePages()
{
    for (const auto& item : m_items) {
        if (item->IsGroupMarker())
            continue;
        // Pages loaded only to be measured go again: the run loads each when it takes it.
        const bool wasLoaded = item->GetHolder().GetImageBits() != nullptr;
        CGear& holder = item->GetPageHolder();
        const BITMAPINFOHEADER* header = holder.GetImageHeader();
        // A destructor does the unloading, so that the continue statements below release the image
        // too.
        struct Unload
        {
            CGear& holder;
            bool keep;
            ~Unload()
            {
                if (!keep)
                    holder.ClearImages();
            }
        } unload{holder, wasLoaded};
        if (!header)
            continue;
        const int x = DpiFromPelsPerMeter(header->biXPelsPerMeter);
        const int y = DpiFromPelsPerMeter(header->biYPelsPerMeter);
        if (x < 200 || x > 1200 || y < 200 || y > 1200)
            continue;
        // 2550 pixels at 300 dpi give 8.5 inches. A top-down bitmap has a negative height, hence
        // the abs below.
        m_pageWidth = std::max(m_pageWidth, double(header->biWidth) / double(x));
        m_pageHeight = std::max(m_pageHeight, double(std::abs(header->biHeight)) / double(y));
    }
}
