#pragma once
// The page list of a recognition run: one item per page of an image file, in the order the user gave,
// and group markers (an item with a sub-list and no image) that start a new part of the score. The list
// owns its items; an item owns its page holder, which keeps the page image once it is loaded.

#include "images/Gear.h"
#include "platform/core/String.h"

#include <memory>
#include <vector>

class CRecogList;

class CRecogItem
{
public:
    // A page (page counted from 1, no sub-list) or a group marker (its name, page 0, a sub-list).
    CRecogItem(const CString& path, int page, std::unique_ptr<CRecogList> subList = nullptr);
    ~CRecogItem();
    CRecogItem(const CRecogItem&) = delete;
    CRecogItem& operator=(const CRecogItem&) = delete;

    const CString& GetPath() const { return m_path; }
    int GetPageNumber() const { return m_page; }
    CRecogList* GetSubList() const { return m_subList.get(); }
    bool IsGroupMarker() const { return m_subList != nullptr; }
    // Loads the page into the holder when it holds none yet; the holder may still be empty after.
    CGear& GetPageHolder();
    CGear& GetHolder() { return m_holder; }

private:
    CString m_path;
    int m_page = 0;
    std::unique_ptr<CRecogList> m_subList;
    CGear m_holder;
};

class CRecogList
{
public:
    CRecogList() = default;
    ~CRecogList();
    CRecogList(const CRecogList&) = delete;
    CRecogList& operator=(const CRecogList&) = delete;

    void AddItem(std::unique_ptr<CRecogItem> item);
    void RemoveAllItems();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CRecogItem* GetAt(int i) const;
    // Iteration: GetFirst restarts it; GetNext gives null after the last item.
    bool ResetIteration();
    CRecogItem* GetFirst();
    CRecogItem* GetNext();
    CRecogItem* GetLast() const { return m_last; }

    // The largest page size among the pages, in inches (0 until the pages are measured).
    double m_pageWidth = 0.0;
    double m_pageHeight = 0.0;
    // Widens the page size to every page whose image loads at 200..1200 dpi in both directions.
    void MeasurePages();

private:
    std::vector<std::unique_ptr<CRecogItem>> m_items;
    std::size_t m_next = 0;
    CRecogItem* m_last = nullptr;
};
