#include "score/Score.h"

#include "score/Part.h"
#include "score/TypeTag.h"

#include <algorithm>

CScore::CScore() : CScoreObject(vl::makeTag("scor"), 0) {}

CScore::~CScore() = default;

CPart* CScore::GetPart(int index) const
{
    return index >= 0 && index < GetPartCount() ? m_parts[static_cast<size_t>(index)].get() : nullptr;
}

CPart* CScore::FindPartById(std::uint32_t id) const
{
    for (const auto& part : m_parts)
        if (part->GetId() == id)
            return part.get();
    return nullptr;
}

int CScore::IndexOfPart(const CPart* part) const
{
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].get() == part)
            return static_cast<int>(i);
    return -1;
}

void CScore::InsertPart(int index, CPart* part)
{
    if (!part)
        return;
    const size_t at = std::clamp<size_t>(static_cast<size_t>(std::max(index, 0)), 0, m_parts.size());
    m_parts.insert(m_parts.begin() + static_cast<std::ptrdiff_t>(at), std::unique_ptr<CPart>(part));
    part->SetScore(this);
    RenumberParts();
}

CPart* CScore::TakePart(const CPart* part)
{
    const int index = IndexOfPart(part);
    if (index < 0)
        return nullptr;
    CPart* taken = m_parts[static_cast<size_t>(index)].release();
    m_parts.erase(m_parts.begin() + index);
    taken->SetScore(nullptr);
    RenumberParts();
    return taken;
}

void CScore::RenumberParts()
{
    for (size_t i = 0; i < m_parts.size(); ++i)
        m_parts[i]->SetIndex(static_cast<std::uint32_t>(i));
}
