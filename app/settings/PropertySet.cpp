/*
 * Owns the pages, groups and items of a settings set and runs the operations that cover the whole
 * set. Items are held by id, which must be unique in the set, and pages and groups by a key that
 * the caller picks. The pointers handed out stay the property of the set.
 */
#include "app/settings/PropertySet.h"

#include "platform/core/Log.h"

CPropertyGroup* CPropertySetPage::AddGroup(int key, UINT caption, const CRect& rect)
{
    // A second group under the same key destroys the first, so pointers to that one become
    // invalid. AddPage does the same with pages.
    auto& slot = m_groups[key];
    slot = std::make_unique<CPropertyGroup>(caption, rect);
    return slot.get();
}

CPropertySetPage* CPropertySet::AddPage(int index, UINT caption)
{
    auto& slot = m_pages[index];
    slot = std::make_unique<CPropertySetPage>(caption);
    return slot.get();
}

CPropertyItem* CPropertySet::Find(UINT id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

CPropertyItem* CPropertySet::Find(UINT id, int type) const
{
    CPropertyItem* item = Find(id);
    // A type mismatch gives null just as an unknown id does, so a caller may cast the result to
    // the class of that type.
    return item && item->GetType() == type ? item : nullptr;
}

bool CPropertySet::AddItem(std::unique_ptr<CPropertyItem> item)
{
    // Read before the item is moved from. A rejected duplicate is destroyed here and the first
    // item stays.
    const UINT id = item->GetId();
    if (!m_items.emplace(id, std::move(item)).second) {
        VL_LOG_ERROR("setting %u is registered twice; the second registration is ignored", id);
        return false;
    }
    return true;
}

void CPropertySet::ExchangeAll(BOOL commit)
{
    for (auto& [id, item] : m_items)
        item->Exchange(commit);
}

void CPropertySet::SaveAll() const
{
    if (m_persist != 1)
        return;
    for (const auto& [id, item] : m_items)
        item->SaveToRegistry();
}

void CPropertySet::ResetAllEdits()
{
    for (auto& [id, item] : m_items)
        item->ResetEdit();
}

void CPropertySet::LoadAllEdits()
{
    for (auto& [id, item] : m_items)
        item->LoadFromRegistry(TRUE);
}
