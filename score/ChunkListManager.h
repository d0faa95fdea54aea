#pragma once
// Chunk list managers: short-lived collectors that turn an editing selection into the elements of one
// kind on one staff (or one vertical event), in score order, and answer where the result begins and ends
// and how far it reaches up and down. They refer to the elements and own none of them.

#include <cstdint>
#include <initializer_list>
#include <list>

class CChunk;
class CStaff;
class CVerticalEventChunk;

class CChunkListManager
{
public:
    CChunkListManager() = default;
    CChunkListManager(const CChunkListManager&) = delete;
    CChunkListManager& operator=(const CChunkListManager&) = delete;
    virtual ~CChunkListManager() = default;

    // Appends the elements of the kind's tags, front to back; returns how many this call appended.
    virtual int Collect(const std::list<CChunk*>& elements) = 0;
    // Keeps, in order, the elements on the staff; returns how many are left.
    virtual int FilterByStaff(const CStaff* staff) = 0;
    // Ascending by the kind's key; equal keys keep their collection order.
    virtual void Sort() = 0;

    int GetCount() const { return static_cast<int>(m_elements.size()); }
    const std::list<CChunk*>& GetChunks() const { return m_elements; }
    // Only on a collection that is not empty.
    CChunk* GetFirstChunk() const { return m_elements.front(); }
    CChunk* GetLastChunk() const { return m_elements.back(); }
    // Over the vertical events of the collected stems and rests: the largest upper extent (0 when there
    // are none) and the smallest lower extent (0x7FFFFFFF when there are none).
    std::int32_t GetUpperExtent() const;
    std::int32_t GetLowerExtent() const;

protected:
    // The vertical event whose extents an element stands for.
    virtual const CVerticalEventChunk* GetEventOf(const CChunk* element) const;
    int CollectTags(const std::list<CChunk*>& elements, std::initializer_list<std::uint32_t> tags);
    // By the vertical event each element stands for.
    int KeepEventsOnStaff(const CStaff* staff);
    void SortByPlace();
    template <class Keep> int KeepIf(Keep keep)
    {
        std::list<CChunk*> old;
        old.swap(m_elements);
        for (CChunk* element : old)
            if (keep(element))
                m_elements.push_back(element);
        return GetCount();
    }

    std::list<CChunk*> m_elements;
};

// Stems, rests and tablature stems, by the place of their vertical events.
class CDurationChunkListManager : public CChunkListManager
{
public:
    int Collect(const std::list<CChunk*>& elements) override;
    int FilterByStaff(const CStaff* staff) override;
    void Sort() override;
};

// Stems only.
class CStemListManager : public CDurationChunkListManager
{
public:
    int Collect(const std::list<CChunk*>& elements) override;
};

// Note heads, by the place of their stems' vertical events, then by their packed pitch word.
class CNoteChunkListManager : public CChunkListManager
{
public:
    int Collect(const std::list<CChunk*>& elements) override;
    int FilterByStaff(const CStaff* staff) override;
    void Sort() override;
    // Keeps the heads whose stem stands in the event; returns how many are left.
    virtual int FilterByVerticalEvent(const CVerticalEventChunk* event);
    // The smallest and largest packed pitch word (0x7FFFFFFF and 0 for an empty collection).
    void GetPitchRange(std::int32_t& lowest, std::int32_t& highest) const;

protected:
    const CVerticalEventChunk* GetEventOf(const CChunk* element) const override;
};

// Vertical events themselves.
class CVeListManager : public CChunkListManager
{
public:
    int Collect(const std::list<CChunk*>& elements) override;
    int FilterByStaff(const CStaff* staff) override;
    void Sort() override;

protected:
    const CVerticalEventChunk* GetEventOf(const CChunk* element) const override;
};
