#pragma once
// CMidiViewItemMap: an event's view items, one per view key. A copy of an event is shown by no view, so
// copying yields an empty map; destruction tells every item that its event is gone.

#include <utility>
#include <vector>

class IMidiViewItem;

class CMidiViewItemMap
{
public:
    CMidiViewItemMap() = default;
    CMidiViewItemMap(const CMidiViewItemMap&) {}
    CMidiViewItemMap& operator=(const CMidiViewItemMap&) { return *this; }
    ~CMidiViewItemMap();

    // Replaces the key's earlier item.
    void Register(const void* key, IMidiViewItem* item);
    IMidiViewItem* Find(const void* key) const;
    void Unregister(const void* key);

private:
    // Few views show one event at a time: a short list beats a map.
    std::vector<std::pair<const void*, IMidiViewItem*>> m_items;
};
