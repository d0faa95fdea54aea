#include "score/PartImageList.h"

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>

CPartImageList::CPartImageList(const CPartImageList& other)
{
    *this = other;
}

CPartImageList& CPartImageList::operator=(const CPartImageList& other)
{
    if (this == &other)
        return *this;
    m_images.clear();
    for (const auto& image : other.m_images)
        m_images.push_back(image ? std::make_unique<CPartImage>(*image) : nullptr);
    return *this;
}

const CPartImage* CPartImageList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_images[static_cast<size_t>(index)].get() : nullptr;
}

void CPartImageList::SetImage(int index, const CString& fileName, std::int32_t page)
{
    if (index < 0)
        return;
    if (index >= GetCount())
        m_images.resize(static_cast<size_t>(index) + 1);
    auto& slot = m_images[static_cast<size_t>(index)];
    slot.reset();
    if (!fileName.IsEmpty())
        slot = std::make_unique<CPartImage>(CPartImage{fileName, page});
}

void CPartImageList::Read(CScoreReadStream& stream)
{
    m_images.clear();
    const int count = stream.ReadU16();
    // An empty slot takes four bytes.
    if (count > (stream.GetLimit() - stream.GetPosition()) / 4) {
        stream.SetFailed();
        return;
    }
    m_images.resize(static_cast<size_t>(count));
    for (int i = 0; i < count && !stream.HasFailed(); ++i) {
        const CString name = stream.ReadString();
        const std::uint16_t page = stream.ReadU16();
        SetImage(i, name, page);
    }
}

void CPartImageList::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_images.size()));
    for (const auto& image : m_images) {
        stream.WriteString(image ? image->fileName : CString());
        stream.Write(static_cast<std::uint16_t>(image ? image->page : 0));
    }
}

bool CPartImageList::operator==(const CPartImageList& other) const
{
    return std::equal(m_images.begin(), m_images.end(), other.m_images.begin(), other.m_images.end(),
                      [](const auto& a, const auto& b) {
                          return (!a && !b) || (a && b && a->fileName == b->fileName && a->page == b->page);
                      });
}
