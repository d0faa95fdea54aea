/*
 * Gathers the scattered nodes of slurs, tuplets and trills by id, so that the importer can join
 * them as it meets them.
 */
#include "interchange/niff/NiffMatching.h"

void CSlurData::Begin(std::uint16_t id, CStemChunk* stem, int placement, bool hidden)
{
    data& record = m_records[id];
    record.begin = stem;
    record.placement = placement;
    record.hidden = hidden;
}

void CSlurData::End(std::uint16_t id, CStemChunk* stem)
{
    // An end met without a begin still makes a record, with its begin left null.
    m_records[id].end = stem;
}

void CTuplData::Start(std::uint16_t id, std::uint8_t nodes, std::uint8_t actual, std::uint8_t normal)
{
    m_records[id] = data{id, nodes, 0, actual, normal};
    m_stack.push_back(id);
}

void CTuplData::Continue(std::uint16_t id)
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return;
    // With nodes = 3, Start and two Continue calls each push the id; one more call erases the
    // record.
    if (found->second.used + 1 < found->second.nodes) {
        ++found->second.used;
        m_stack.push_back(id);
    } else {
        m_records.erase(found);
    }
}

std::vector<CTuplData::data> CTuplData::TakePending()
{
    std::vector<data> pending;
    while (!m_stack.empty()) {
        const auto found = m_records.find(m_stack.back());
        // An id whose record was erased in the meantime is skipped.
        if (found != m_records.end())
            pending.push_back(found->second);
        m_stack.pop_back();
    }
    return pending;
}

void CTuplData::Clear()
{
    m_stack.clear();
    m_records.clear();
}

const CTrilData::data* CTrilData::FindById(int id) const
{
    for (const data& record : m_records)
        if (record.id == id)
            return &record;
    return nullptr;
}
