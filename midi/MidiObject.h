#pragma once
// CMidiObject: base of every object of the MIDI song: the object id and the selected, in-range and marked
// flags that the MIDI views draw and edit. CMidiRangeSelectionObject: the four levels a user selects by
// time (song, part, track, measure), with a selected tick range and the operations that pass a selection
// down the tree to the events.

#include "midi/SyncObject.h"

#include <cstdint>
#include <functional>

class CMidiObject : public CMidiSyncObject
{
public:
    // The id of an object that has not been given one yet.
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    explicit CMidiObject(std::uint32_t id = kNoId) : m_id(id) {}

    std::uint32_t GetId() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }

    virtual bool IsSelected() const { return m_selected; }
    virtual void Select() { m_selected = true; }
    virtual void Deselect() { m_selected = false; }
    virtual bool IsInRange() const { return m_inRange; }
    virtual void SetInRange() { m_inRange = true; }
    virtual void ClearInRange() { m_inRange = false; }
    virtual bool IsMarked() const { return m_marked; }
    virtual bool SetMarked(bool value)
    {
        m_marked = value;
        return m_marked;
    }
    virtual bool MarkFromRange()
    {
        SetMarked(IsInRange());
        return IsMarked();
    }

private:
    std::uint32_t m_id;
    bool m_selected = false;
    bool m_inRange = false;
    bool m_marked = false;
};

class CMidiRangeSelectionObject : public CMidiObject
{
public:
    using CMidiObject::CMidiObject;

    virtual void SelectAll(bool self);
    virtual void DeselectAll(bool self);
    // Selects the events between two ticks of this level's time frame (-1: no bound; an event at `to` is
    // taken), filtered by channel or voice for channel events.
    virtual void SelectRange(int from, int to, std::uint32_t filterMask);
    virtual void SelectWholeRange(bool self);
    virtual void ClearRange(bool self);
    virtual void SetMarkedAll(bool value, bool self);
    virtual void MarkAllFromRange(bool self);

    int GetRangeStart() const { return m_rangeStart; }
    int GetRangeEnd() const { return m_rangeEnd; }

protected:
    // The children in the selection protocol (parts, tracks or measures); a measure, whose children are
    // events, overrides the operations instead.
    virtual void forEachChild(const std::function<void(CMidiRangeSelectionObject&)>&) {}
    // The end of this level in its own time frame; a start at or after it selects the whole level.
    virtual int rangeLimit() const = 0;
    // Passes the stored range down; song and part hand it to every child unchanged.
    virtual void selectRangeInChildren(std::uint32_t filterMask);
    void setRange(int from, int to)
    {
        m_rangeStart = from;
        m_rangeEnd = to;
    }

private:
    int m_rangeStart = -1;
    int m_rangeEnd = -1;
};
