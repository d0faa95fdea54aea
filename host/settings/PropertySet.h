#pragma once
// A property set: typed items addressed by id, and the pages and groups in which the preferences dialog
// shows them. The set owns its items; a group only refers to the items registered in it.

#include "host/settings/PropertyItem.h"
#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <map>
#include <memory>

class CScoreReadStream;
class CScoreWriteStream;

class CPropertyGroup
{
public:
    CPropertyGroup(UINT caption, const CRect& rect) : m_caption(caption), m_rect(rect) {}

    UINT GetCaption() const { return m_caption; }
    // In pixels relative to the origin of the dialog's page area.
    const CRect& GetRect() const { return m_rect; }
    const std::map<UINT, CPropertyItem*>& GetItems() const { return m_items; }
    void AddItem(CPropertyItem* item) { m_items[item->GetId()] = item; }

private:
    UINT m_caption;
    CRect m_rect;
    std::map<UINT, CPropertyItem*> m_items;
};

class CPropertySetPage
{
public:
    explicit CPropertySetPage(UINT caption) : m_caption(caption) {}

    UINT GetCaption() const { return m_caption; }
    // Keyed by the registration counter, so iteration follows registration order.
    const std::map<int, std::unique_ptr<CPropertyGroup>>& GetGroups() const { return m_groups; }
    CPropertyGroup* AddGroup(int key, UINT caption, const CRect& rect);

private:
    UINT m_caption;
    std::map<int, std::unique_ptr<CPropertyGroup>> m_groups;
};

class CPropertySet
{
public:
    // persist 1: setters and the dialog's commits write the settings store at once; 0: never.
    explicit CPropertySet(BYTE persist) : m_persist(persist) {}
    CPropertySet(const CPropertySet&) = delete;
    CPropertySet& operator=(const CPropertySet&) = delete;

    BYTE GetPersist() const { return m_persist; }
    const CString& GetTitle() const { return m_title; }
    void SetTitle(const CString& title) { m_title = title; }

    const std::map<int, std::unique_ptr<CPropertySetPage>>& GetPages() const { return m_pages; }
    CPropertySetPage* AddPage(int index, UINT caption);

    // In ascending id.
    const std::map<UINT, std::unique_ptr<CPropertyItem>>& GetItems() const { return m_items; }
    CPropertyItem* Find(UINT id) const;
    // The item of that id when it has exactly that type letter, else null.
    CPropertyItem* Find(UINT id, int type) const;
    // Takes the item; false (and the item is dropped) when the id is already registered.
    bool AddItem(std::unique_ptr<CPropertyItem> item);

    // What the preferences dialog does with the whole set.
    void ExchangeAll(BOOL commit);
    // Writes every item when the set persists.
    void SaveAll() const;
    void ResetAllEdits();
    void LoadAllEdits();

    // The set inside a score file: per item in ascending id its u32 id and record, then u32 0. Reading
    // applies the records of known ids and skips the others by their type letter; false (and the stream
    // marked as failed) when the data is damaged.
    bool Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

private:
    BYTE m_persist;
    CString m_title;
    std::map<int, std::unique_ptr<CPropertySetPage>> m_pages;
    std::map<UINT, std::unique_ptr<CPropertyItem>> m_items;
};
