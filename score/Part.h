#pragma once
// CPart: one part of the score: the grid of systems and staves held by its system manager, and its name.

#include "platform/core/String.h"
#include "score/ScoreObject.h"
#include "score/SystemManager.h"

#include <cstdint>

class CScore;
class CStaff;
class CSystem;

class CPart : public CScoreObject
{
public:
    explicit CPart(std::uint32_t id);
    ~CPart() override;

    CScore* GetScore() const { return m_score; }
    // Set by the score that takes the part; null while the part is cloned or loaded.
    void SetScore(CScore* score) { m_score = score; }
    std::uint32_t GetIndex() const { return m_index; }
    void SetIndex(std::uint32_t index) { m_index = index; }
    // The grid's staff records name the part by this id, so both change together.
    void SetPartId(std::uint32_t id);

    CSystemManager& GetSystemManager() { return m_manager; }
    const CSystemManager& GetSystemManager() const { return m_manager; }
    CStaff* FindStaffById(std::uint32_t id) const { return m_manager.FindStaffById(id); }
    CSystem* FindSystemById(std::uint32_t id) const;

    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }

private:
    CScore* m_score = nullptr;
    CSystemManager m_manager;
    std::uint32_t m_index = 0;
    CString m_name;
};
