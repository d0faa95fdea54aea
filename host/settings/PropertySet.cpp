#include "host/settings/PropertySet.h"

#include "platform/core/Log.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

CPropertyGroup* CPropertySetPage::AddGroup(int key, UINT caption, const CRect& rect)
{
    auto& slot = m_groups[key];
    slot = std::make_unique<CPropertyGroup>(caption, rect);
    return slot.get();
}

CPropertySetPage* CPropertySet::AddPage(int index, UINT caption)
{
    auto& slot = m_pages[index];
    slot = std::make_unique<CPropertySetPage>(caption);
    return slot.get();
}

CPropertyItem* CPropertySet::Find(UINT id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

CPropertyItem* CPropertySet::Find(UINT id, int type) const
{
    CPropertyItem* item = Find(id);
    return item && item->GetType() == type ? item : nullptr;
}

bool CPropertySet::AddItem(std::unique_ptr<CPropertyItem> item)
{
    const UINT id = item->GetId();
    if (!m_items.emplace(id, std::move(item)).second) {
        VL_LOG_ERROR("setting %u is registered twice; the second registration is ignored", id);
        return false;
    }
    return true;
}

void CPropertySet::ExchangeAll(BOOL commit)
{
    for (auto& [id, item] : m_items)
        item->Exchange(commit);
}

void CPropertySet::SaveAll() const
{
    if (m_persist != 1)
        return;
    for (const auto& [id, item] : m_items)
        item->SaveToRegistry();
}

void CPropertySet::ResetAllEdits()
{
    for (auto& [id, item] : m_items)
        item->ResetEdit();
}

void CPropertySet::LoadAllEdits()
{
    for (auto& [id, item] : m_items)
        item->LoadFromRegistry(TRUE);
}

namespace {

// String and file-path records have one form.
int recordForm(int type)
{
    return type == kPropertyFilePath ? kPropertyString : type;
}

} // namespace

void CPropertySet::Write(CScoreWriteStream& stream) const
{
    for (const auto& [id, item] : m_items) {
        // A command has no record: its id alone would leave a reader that lacks it nothing to skip by.
        if (item->GetType() == kPropertyCommand)
            continue;
        stream.Write(static_cast<std::uint32_t>(id));
        item->WriteTo(stream);
    }
    stream.Write(std::uint32_t{0});
}

bool CPropertySet::Read(CScoreReadStream& stream)
{
    for (;;) {
        const std::uint32_t id = stream.ReadU32();
        if (stream.HasFailed())
            return false;
        if (id == 0)
            return true;
        const int start = stream.GetPosition();
        const int letter = stream.AtEnd() ? 0 : stream.ReadU8();
        stream.SetPosition(start);
        CPropertyItem* item = Find(id);
        // Older files hold a command's id without a record: what follows is the next id, whose first byte
        // is 0 because every id is below 2^24, and no type letter is 0.
        if ((item && item->GetType() == kPropertyCommand) || letter == 0)
            continue;
        if (item && recordForm(item->GetType()) == recordForm(letter)) {
            item->ReadFrom(stream);
            continue;
        }
        // An id that this set lacks, or a record of another type than the item's: skipped by its letter.
        std::unique_ptr<CPropertyItem> skipped = vl::createPropertyItemOfType(letter, id);
        if (!skipped) {
            VL_LOG_WARNING("setting %u has a record of unknown type %d; the settings are damaged", id,
                           letter);
            stream.SetFailed();
            return false;
        }
        skipped->ReadFrom(stream);
    }
}
