#pragma once
// Records with which the NIFF importer matches the nodes of multi-node symbols. NIFF writes a tie, slur or
// tuplet as one chunk at each node, all with the same id, the first also carrying the node count; the
// importer meets them one by one while it walks a staff and makes the score's spanner once both ends are
// known.

#include <cstdint>
#include <map>
#include <vector>

class CNoteChunk;
class CStemChunk;

// Tie starts of the whole import, tied to the next note of the same pitch once every staff is converted.
class CTieBegs
{
public:
    struct tie_beg
    {
        CNoteChunk* note = nullptr;
        int direction = 0; // -1 above, +1 below, 0 unspecified
        bool hidden = false;
    };
    void Add(const tie_beg& record) { m_records.push_back(record); }
    const std::vector<tie_beg>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }

private:
    std::vector<tie_beg> m_records;
};

// Slur nodes of one staff by slur id: the first node gives the begin, the last node met the end.
class CSlurData
{
public:
    struct data
    {
        CStemChunk* begin = nullptr;
        CStemChunk* end = nullptr;
        int placement = 0; // -1 above, +1 below
        bool hidden = false;
    };
    void Begin(std::uint16_t id, CStemChunk* stem, int placement, bool hidden);
    void End(std::uint16_t id, CStemChunk* stem);
    const std::map<std::uint16_t, data>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }

private:
    std::map<std::uint16_t, data> m_records;
};

// Tuplet nodes of one pass over a staff: the ids met since the last stem, and the progress of each tuplet.
class CTuplData
{
public:
    struct data
    {
        std::uint16_t id = 0;
        std::uint8_t nodes = 0;
        std::uint8_t used = 0;
        std::uint8_t actual = 0;
        std::uint8_t normal = 0;
    };
    void Start(std::uint16_t id, std::uint8_t nodes, std::uint8_t actual, std::uint8_t normal);
    // A later node: pushed while the tuplet has nodes left, its record dropped once it is complete.
    void Continue(std::uint16_t id);
    // The ids pushed since the last stem, last pushed first, with their records; the stack is emptied.
    std::vector<data> TakePending();
    void Clear();

private:
    std::vector<std::uint16_t> m_stack;
    std::map<std::uint16_t, data> m_records;
};

// Trill nodes of one staff: a trill with a width is whole at once, one with an id waits for its later
// node; open trills are dropped at the end of the staff.
class CTrilData
{
public:
    struct data
    {
        std::int64_t beginX = 0, beginY = 0, endX = -1, endY = -1;
        std::uint8_t accidental = 0;
        int id = -1;
        bool hidden = false;
    };
    void Add(const data& record) { m_records.push_back(record); }
    const data* FindById(int id) const;
    const std::vector<data>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }

private:
    std::vector<data> m_records;
};
