#pragma once
// CScore: the root of a document's score model. It owns the parts in score order; every part knows its
// score and its index among them.

#include "score/ScoreObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPart;
class CVelmora4Doc;

class CScore : public CScoreObject
{
public:
    CScore();
    ~CScore() override;

    CVelmora4Doc* GetDocument() const { return m_document; }
    void SetDocument(CVelmora4Doc* document) { m_document = document; }

    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    // Null for an index outside the parts.
    CPart* GetPart(int index) const;
    CPart* FindPartById(std::uint32_t id) const;
    // -1 when the part is not this score's.
    int IndexOfPart(const CPart* part) const;
    // Takes ownership and places the part at the index (appending when past the end).
    void InsertPart(int index, CPart* part);
    void AddPart(CPart* part) { InsertPart(GetPartCount(), part); }
    // Hands the part back to the caller; it then has no score. Null when the part is not this score's.
    CPart* TakePart(const CPart* part);

    // The counter from which objects made without a document draw their ids.
    std::uint32_t* GetIdCounter() { return &m_idCounter; }

private:
    void RenumberParts();

    CVelmora4Doc* m_document = nullptr;
    std::vector<std::unique_ptr<CPart>> m_parts;
    std::uint32_t m_idCounter = 0;
};
