#pragma once
// CScoreObjectList: the objects of a run of score records (a file, a part clone, clipboard material) in
// record order. Until they are linked into the score tree the list owns them: a load that fails calls
// DeleteAll.

#include "score/ScoreObject.h"

#include <cstdint>
#include <vector>

class CChunkFactory;

class CScoreObjectList
{
public:
    CScoreObjectList() = default;
    CScoreObjectList(const CScoreObjectList&) = delete;
    CScoreObjectList& operator=(const CScoreObjectList&) = delete;

    // Reads records from the stream's position to its end, creating the object of each known tag and
    // letting it read its body; unknown tags are skipped by their length. Record lengths win over what a
    // body reader consumed. False when the records are damaged (a length below the header, a record
    // running past the end, a body shorter than its reader needs): reading stops there and the objects
    // read so far stay in the list.
    bool ReadRecords(CScoreReadStream& stream);
    bool ReadRecords(CScoreReadStream& stream, const CChunkFactory& factory);

    // Stable: objects of equal rank keep their order.
    void SortByTagRank();
    // Maps every object under its id. When ids repeat, the later object stands for the id and the earlier
    // ones are deleted and leave the list, so that nothing links to or from them half way. Call it before
    // any object of the list is handed to the score tree.
    void BuildIdMap(vl::ScoreIdMap& map);
    // Every object offers its pending ids to the map.
    void ResolveLinks(const vl::ScoreIdMap& map);

    void Append(CScoreObject* object) { m_objects.push_back(object); }
    void Remove(CScoreObject* object);
    // Deletes every object that no other object owns; owned ones go with their owners.
    void DeleteAll();
    // Deletes the objects that no other object owns, with their contents, and takes them all out of the
    // list; the owned objects stay listed.
    void DeleteLoose();
    void Clear() { m_objects.clear(); }

    int GetCount() const { return static_cast<int>(m_objects.size()); }
    CScoreObject* GetAt(int i) const { return m_objects[static_cast<size_t>(i)]; }
    auto begin() const { return m_objects.begin(); }
    auto end() const { return m_objects.end(); }

private:
    std::vector<CScoreObject*> roots() const;

    std::vector<CScoreObject*> m_objects;
};

// Gives the objects of a list fresh ids from a counter: each takes the pre-incremented value.
class CIdAssigner
{
public:
    void SetCounter(std::uint32_t* counter) { m_counter = counter; }
    void AssignNewIds(const CScoreObjectList& list);

private:
    std::uint32_t* m_counter = nullptr;
};
