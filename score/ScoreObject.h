#pragma once
// CScoreObject: base of every object of the score model. It carries the four-character type tag, the
// object id by which files, undo operations, the clipboard and the MIDI link refer to the object, three
// state bytes, and the link ids that a record reader met and that are resolved once a whole file exists.

#include "midi/SyncObject.h"
#include "platform/core/Types.h"
#include "score/LinkIdLists.h"
#include "score/ScoreIdMap.h"

#include <atomic>
#include <cstdint>
#include <span>

class CScoreObject;
class CScoreObjectList;
class CScoreReadStream;
class CUndoTransaction;

class CScoreObject : public CScoreSyncObject
{
public:
    CScoreObject(std::uint32_t tag, std::uint32_t id);
    ~CScoreObject() override;

    std::uint32_t GetTag() const { return m_tag; }
    std::uint32_t GetId() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }

    virtual DWORD GetAuxValue() const { return 0; }
    virtual BOOL IsSelected() const { return m_selected; }
    virtual void Select() { m_selected = 1; }
    virtual void Deselect() { m_selected = 0; }
    virtual BOOL IsHighlighted() const { return m_highlighted; }
    virtual void Highlight();
    virtual void Unhighlight();
    // How many objects anywhere carry the highlight mark, and the one that carries it when it is the only
    // one and was the last marked (else null): clearing marks need not walk a score to find them.
    static int HighlightedCount();
    static CScoreObject* SoleHighlighted();
    virtual BOOL IsShownSelected() const { return m_shownSelected; }
    virtual BOOL SetShownSelected(BOOL shown);
    virtual BOOL UpdateShownSelected();
    // Reads the record body. A reader that meets bytes it cannot accept marks the stream as failed.
    virtual void Read(CScoreReadStream& stream);
    // Offered one loaded object whose id stands in a pending list.
    virtual void ResolveLinks(CScoreObject* object);
    // The same, told where the id stands (`index` of pending list `list`).
    virtual void ResolveLinkAt(int /*list*/, size_t /*index*/, CScoreObject* object) { ResolveLinks(object); }
    // True when the object found itself empty and removed itself.
    virtual bool RemoveIfEmpty(CUndoTransaction* transaction);
    virtual void AfterLoad() {}
    // Whether another object of the tree owns it (a measure its elements, a staff its spanner data), so
    // that deleting that owner deletes it too.
    virtual bool HasOwner() const { return false; }
    virtual void AppendToList(CScoreObjectList& list);

    // Offers every object named in the pending lists, in list order, to ResolveLinks; unknown ids are
    // passed over.
    void ResolvePendingLinks(const vl::ScoreIdMap& map);
    bool HasLinkId(int list, std::uint32_t id) const;
    int GetLinkListCount() const { return m_linkIds.count(); }
    std::span<const std::uint32_t> GetLinkList(int list) const { return m_linkIds.get(list); }

    void SetLinkId0(std::uint32_t id);
    void SetLinkId1(std::uint32_t id);
    void AddLinkId2(std::uint32_t id);

protected:
    // Three pending lists when they are not three already.
    void SizeLinkLists();
    vl::LinkIdLists m_linkIds;

private:
    std::uint32_t m_tag;
    std::uint32_t m_id;
    BYTE m_selected = 0;
    BYTE m_highlighted = 0;
    BYTE m_shownSelected = 0;
    static std::atomic<int> s_highlightedCount;
    static std::atomic<CScoreObject*> s_lastHighlighted;

    void dropMark();
};

// The rank by which lists of loaded objects are ordered by kind (containers before contents); a tag
// that is not in the table ranks after all but the last entry, with the number of entries (77).
int GetTagRank(std::uint32_t tag);
