#pragma once
// CSystemManager: the grid of a part. It owns the systems (measure columns) and the staves (rows through
// all systems) and keeps their index words current.

#include <cstdint>
#include <memory>
#include <vector>

class CPart;
class CStaff;
class CSystem;

class CSystemManager
{
public:
    static constexpr int kNotFound = 0x7FFFFFFF;

    CSystemManager();
    CSystemManager(const CSystemManager&) = delete;
    CSystemManager& operator=(const CSystemManager&) = delete;
    // Systems go first: their measures leave the staves' rows before the staves are destroyed.
    ~CSystemManager();

    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    CSystem* GetSystem(int index) const;
    int IndexOfSystem(const CSystem* system) const;
    int GetStaffCount() const { return static_cast<int>(m_staves.size()); }
    CStaff* GetStaff(int index) const;
    CStaff* FindStaffById(std::uint32_t id) const;
    // The index among all staves, or kNotFound.
    int IndexOfStaff(const CStaff* staff) const;
    int GetMainStaffCount() const;
    // The n-th staff that is not an ossia staff.
    CStaff* GetMainStaff(int n) const;
    // The index among the staves that are not ossia staves, or kNotFound.
    int MainIndexOfStaff(const CStaff* staff) const;

    // Takes ownership and places the column or row at the index (appending when past the end).
    void InsertSystem(int index, CSystem* system);
    void InsertStaff(int index, CStaff* staff);
    // Hands the staff back to the caller and closes its row in every system; measures still in the row
    // are deleted with it.
    CStaff* TakeStaff(const CStaff* staff);
    // Renumbers the index words of systems and staves.
    void Renumber();
    // The id of the part the grid belongs to, which staff records name.
    std::uint32_t GetPartId() const { return m_partId; }
    void SetPartId(std::uint32_t id) { m_partId = id; }
    // The part that owns the grid; null for a grid on its own.
    CPart* GetPart() const { return m_part; }
    void SetPart(CPart* part) { m_part = part; }

private:
    std::vector<std::unique_ptr<CSystem>> m_systems;
    std::vector<std::unique_ptr<CStaff>> m_staves;
    std::uint32_t m_partId = 0;
    CPart* m_part = nullptr;
};
