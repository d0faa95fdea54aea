/*
 * Keeps view items in a small list searched from the front, without owning them.
 */
#include "midi/MidiViewItemMap.h"

#include "midi/MidiViewItem.h"

// Items are told while the list is being walked, so OnEventDestroyed must not register or
// unregister here.
CMidiViewItemMap::~CMidiViewItemMap()
{
    for (auto& entry : m_items)
        entry.second->OnEventDestroyed();
}

void CMidiViewItemMap::Register(const void* key, IMidiViewItem* item)
{
    for (auto& entry : m_items)
        if (entry.first == key) {
            // The replaced item is not notified.
            entry.second = item;
            return;
        }
    m_items.emplace_back(key, item);
}

IMidiViewItem* CMidiViewItemMap::Find(const void* key) const
{
    for (const auto& entry : m_items)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

void CMidiViewItemMap::Unregister(const void* key)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->first == key) {
            m_items.erase(it);
            return;
        }
}
