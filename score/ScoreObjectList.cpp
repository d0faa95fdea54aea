/*
 * Turns a run of records into objects, links them by id and deletes those that are not kept. A
 * load needs ReadRecords, BuildIdMap and ResolveLinks in that order, since the map must hold the
 * objects before links can find them. BuildIdMap and both delete calls take the pointers out of
 * the list before they delete, so that the list is not left with freed objects.
 */
#include "score/ScoreObjectList.h"

#include "platform/core/Log.h"
#include "score/ChunkFactory.h"
#include "score/ScoreReadStream.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace {
// Four bytes of tag, two of length and four of id; the length counts these ten as well.
constexpr int kRecordHeaderSize = 10;
}

bool CScoreObjectList::ReadRecords(CScoreReadStream& stream)
{
    return ReadRecords(stream, CChunkFactory::Standard());
}

bool CScoreObjectList::ReadRecords(CScoreReadStream& stream, const CChunkFactory& factory)
{
    while (!stream.AtEnd() && !stream.HasFailed()) {
        const int start = stream.GetPosition();
        if (stream.GetLimit() - start < kRecordHeaderSize) {
            VL_LOG_WARNING("score records: %d stray bytes at the end", stream.GetLimit() - start);
            stream.SetFailed();
            break;
        }
        const std::uint32_t tag = stream.ReadU32();
        const int length = stream.ReadU16();
        const std::uint32_t id = stream.ReadU32();
        // The length must cover its own header and end within the limit: at position 100 with a
        // limit of 130, lengths from 10 to 30 are accepted and 40 fails the stream.
        if (length < kRecordHeaderSize || length > stream.GetLimit() - start) {
            VL_LOG_WARNING("score records: '%s' at %d has a damaged length %d", vl::tagText(tag).c_str(), start,
                           length);
            stream.SetFailed();
            break;
        }
        const int end = start + length;
        CScoreObject* object = factory.Create(tag, id);
        if (!object) {
            stream.SetPosition(end);
            continue;
        }
        // The body reader cannot see past its own record.
        const int outer = stream.LimitTo(end);
        object->Read(stream);
        // Put back before the failure check, so that the outer limit is in force again on either
        // way out.
        stream.RestoreLimit(outer);
        if (stream.HasFailed()) {
            VL_LOG_WARNING("score records: body of '%s' at %d is damaged", vl::tagText(tag).c_str(), start);
            delete object;
            break;
        }
        m_objects.push_back(object);
        stream.SetPosition(end);
    }
    return !stream.HasFailed();
}

void CScoreObjectList::SortByTagRank()
{
    std::stable_sort(m_objects.begin(), m_objects.end(), [](const CScoreObject* a, const CScoreObject* b) {
        return GetTagRank(a->GetTag()) < GetTagRank(b->GetTag());
    });
}

void CScoreObjectList::BuildIdMap(vl::ScoreIdMap& map)
{
    // An empty range to begin with: when no object has an id, last stays below first and
    // reserveRange leaves the map empty and without a table.
    std::uint32_t first = UINT32_MAX, last = 0;
    std::size_t count = 0;
    for (const CScoreObject* object : m_objects)
        if (const std::uint32_t id = object->GetId()) {
            first = std::min(first, id);
            last = std::max(last, id);
            ++count;
        }
    // Ten ids from 1 to 10 need 10 places, within 2 * 10 + 64 = 84, and get a table; the two ids 1
    // and 1000 need 1000 places against 68 and go to the hash map.
    map.reserveRange(first, last, count);
    std::unordered_set<CScoreObject*> replaced;
    for (CScoreObject* object : m_objects) {
        if (object->GetId() == 0)
            continue;
        CScoreObject*& slot = map[object->GetId()];
        if (slot) {
            VL_LOG_WARNING("score records: id %u repeats; '%s' replaces '%s'", object->GetId(),
                           vl::tagText(object->GetTag()).c_str(), vl::tagText(slot->GetTag()).c_str());
            // Deleting waits until the loop is over. With three objects of one id, the first and
            // second end up here and the third keeps the slot.
            replaced.insert(slot);
        }
        slot = object;
    }
    if (replaced.empty())
        return;
    std::erase_if(m_objects, [&](CScoreObject* object) { return replaced.count(object) != 0; });
    for (CScoreObject* object : replaced)
        delete object;
}

void CScoreObjectList::ResolveLinks(const vl::ScoreIdMap& map)
{
    for (CScoreObject* object : m_objects)
        object->ResolvePendingLinks(map);
}

void CScoreObjectList::Remove(CScoreObject* object)
{
    std::erase(m_objects, object);
}

std::vector<CScoreObject*> CScoreObjectList::roots() const
{
    std::vector<CScoreObject*> found;
    for (CScoreObject* object : m_objects)
        if (!object->HasOwner())
            found.push_back(object);
    return found;
}

void CScoreObjectList::DeleteAll()
{
    // The owners are found before anything goes: a deleted owner takes its contents along.
    const std::vector<CScoreObject*> owners = roots();
    m_objects.clear();
    for (CScoreObject* object : owners)
        delete object;
}

void CScoreObjectList::DeleteLoose()
{
    const std::vector<CScoreObject*> owners = roots();
    if (owners.empty())
        return;
    CScoreObjectList contents;
    for (CScoreObject* owner : owners)
        owner->AppendToList(contents);
    std::unordered_set<CScoreObject*> gone(contents.begin(), contents.end());
    // An override of AppendToList need not list the owner itself, so the owners are added too; the
    // set absorbs doubles.
    gone.insert(owners.begin(), owners.end());
    contents.Clear();
    std::erase_if(m_objects, [&](CScoreObject* object) { return gone.contains(object); });
    for (CScoreObject* object : owners)
        delete object;
}

void CIdAssigner::AssignNewIds(const CScoreObjectList& list)
{
    if (!m_counter)
        return;
    for (CScoreObject* object : list) {
        // 0 names no object: a counter that wraps skips it.
        if (++*m_counter == 0)
            ++*m_counter;
        // A counter at 41 gives 42 to the first object and 43 to the second. Pending link ids that
        // name the old numbers are not changed here.
        object->SetId(*m_counter);
    }
}
