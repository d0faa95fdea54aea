/*
 * Fills a property set through a running position: the current page, the current group and the
 * item added last. Pages lead to groups, items join the current group, and controls attach to the
 * last item, so the order of calls decides where everything lands. Calls that lack what they build
 * on do nothing. The set owns the items, while the builder keeps plain pointers into it and must
 * be reset before that set is destroyed.
 */
#include "host/settings/PropertyBuilder.h"

#include "host/settings/PropertySet.h"

#include <memory>

void CPropertyBuilder::Reset(CPropertySet* target)
{
    m_target = target;
    m_page = nullptr;
    // The numbering restarts with the pointers, so the first page and the first group of the next
    // set are both 0.
    m_pageCounter = 0;
    m_group = nullptr;
    m_groupCounter = 0;
    m_lastItem = nullptr;
}

void CPropertyBuilder::AddPage(UINT caption)
{
    if (!m_target)
        return;
    // The current group is not changed here: items added before the next AddGroup still join the
    // group of the earlier page.
    m_page = m_target->AddPage(m_pageCounter++, caption);
}

void CPropertyBuilder::AddGroup(UINT caption, const CRect& rect)
{
    if (!m_page)
        return;
    // Group numbers run on across pages: after groups 0 and 1 on the first page, the second page
    // starts with group 2.
    m_group = m_page->AddGroup(m_groupCounter++, caption, rect);
}

// An item needs a set to own it; a second registration of an id is refused, and the controls that
// follow it are dropped with it.
void CPropertyBuilder::enter(std::unique_ptr<CPropertyItem> item)
{
    m_lastItem = nullptr;
    // Taken before the move empties `item`; it is used further down only once the set has accepted
    // the item and owns it.
    CPropertyItem* raw = item.get();
    if (!m_target || !m_target->AddItem(std::move(item)))
        return;
    // An item without a group is still owned by the set.
    if (m_group)
        m_group->AddItem(raw);
    m_lastItem = raw;
}

template <class Item, class Value>
void CPropertyBuilder::addValue(UINT id, BYTE persist, const Value& defaultValue)
{
    auto item = std::make_unique<Item>(id, m_group, defaultValue);
    // Loading comes before the item enters the set, so an item that persists has already taken up
    // its stored value when it is registered. Any persist value other than 1 leaves the default in
    // place.
    if (persist == 1)
        item->LoadFromRegistry(FALSE);
    enter(std::move(item));
}

void CPropertyBuilder::AddBool(UINT id, BYTE persist, BOOL defaultValue)
{
    addValue<CPropertyItem_bool>(id, persist, defaultValue);
}

void CPropertyBuilder::AddInt(UINT id, BYTE persist, int defaultValue)
{
    addValue<CPropertyItem_int>(id, persist, static_cast<std::int32_t>(defaultValue));
}

void CPropertyBuilder::AddDword(UINT id, BYTE persist, DWORD defaultValue)
{
    addValue<CPropertyItem_dword>(id, persist, static_cast<std::uint32_t>(defaultValue));
}

void CPropertyBuilder::AddDouble(UINT id, BYTE persist, double defaultValue)
{
    addValue<CPropertyItem_double>(id, persist, defaultValue);
}

void CPropertyBuilder::AddString(UINT id, BYTE persist, LPCTSTR defaultValue)
{
    addValue<CPropertyItem_string>(id, persist, CString(defaultValue));
}

void CPropertyBuilder::AddCommand(UINT id, UINT command)
{
    enter(std::make_unique<CPropertyItem_command>(id, m_group, command));
}

void CPropertyBuilder::addControl(std::unique_ptr<CPropertyControl> control, int idMode)
{
    if (!m_lastItem)
        return;
    // The control's id follows from its item: for item 700, kEditsItem gives 700 and kShowsItem
    // gives 700 + kDisplayIdOffset. Any other mode ties it to no item, with 0 for a label and
    // kNoControlId for the other kinds.
    const int id = static_cast<int>(m_lastItem->GetId());
    if (idMode == CPropertyControl::kEditsItem)
        control->m_controlId = id;
    else if (idMode == CPropertyControl::kShowsItem)
        control->m_controlId = id + CPropertyControl::kDisplayIdOffset;
    else
        control->m_controlId =
            control->m_kind == CPropertyControl::kLabel ? 0 : CPropertyControl::kNoControlId;
    m_lastItem->AddControl(std::move(control));
}

namespace {

std::unique_ptr<CPropertyControl> makeControl(int kind, const CRect& rect)
{
    auto c = std::make_unique<CPropertyControl>();
    c->m_kind = kind;
    c->m_rect = rect;
    return c;
}

// Id 0 stands for no caption (a check box in a grid under column headings).
CString loadText(UINT id)
{
    CString text;
    if (id != 0)
        text.LoadString(id);
    return text;
}

} // namespace

void CPropertyBuilder::AddLabelText(LPCTSTR caption, const CRect& rect, int idMode, BYTE swatch,
                                    COLORREF colour)
{
    auto c = makeControl(CPropertyControl::kLabel, rect);
    c->m_texts.emplace_back(caption);
    c->m_swatch = swatch;
    c->m_colour = colour;
    addControl(std::move(c), idMode);
}

void CPropertyBuilder::AddLabel(UINT caption, const CRect& rect, int idMode, BYTE swatch, COLORREF colour)
{
    // The temporary text lives until the call returns, and AddLabelText makes its own copy of it.
    AddLabelText(loadText(caption), rect, idMode, swatch, colour);
}

void CPropertyBuilder::AddButton(UINT caption, const CRect& rect, int idMode)
{
    auto c = makeControl(CPropertyControl::kPushButton, rect);
    c->m_texts.push_back(loadText(caption));
    addControl(std::move(c), idMode);
}

void CPropertyBuilder::AddCheckBox(UINT caption, const CRect& rect, int idMode)
{
    auto c = makeControl(CPropertyControl::kCheckBox, rect);
    c->m_texts.push_back(loadText(caption));
    addControl(std::move(c), idMode);
}

void CPropertyBuilder::AddEdit(const CRect& rect, int idMode, int variant, int lower, int upper,
                               const CRect* second, UINT caption)
{
    auto c = makeControl(CPropertyControl::kEditBox, rect);
    c->m_variant = variant;
    c->m_lower = lower;
    c->m_upper = upper;
    // The caption goes with the second rectangle; without one, `caption` is ignored.
    if (second) {
        c->m_secondRect = *second;
        c->m_texts.push_back(loadText(caption));
    }
    addControl(std::move(c), idMode);
}

void CPropertyBuilder::AddDropDownIds(std::initializer_list<UINT> entries, const CRect& rect, int idMode)
{
    auto c = makeControl(CPropertyControl::kDropDownList, rect);
    // An id of 0 still adds an empty entry, so positions in the list match those in `entries`.
    for (UINT id : entries)
        c->m_texts.push_back(loadText(id));
    addControl(std::move(c), idMode);
}

void CPropertyBuilder::AddDropDownTexts(const std::vector<CString>& entries, const CRect& rect, int idMode,
                                        BYTE sorted)
{
    auto c = makeControl(CPropertyControl::kDropDownList, rect);
    // The texts are copied, so the caller's vector need not outlive the call.
    c->m_texts = entries;
    c->m_sorted = sorted;
    addControl(std::move(c), idMode);
}

void CPropertyBuilder::AddSlider(const CRect& rect, int lower, int upper, int idMode, int variant,
                                 const CRect* second, LPCTSTR format)
{
    auto c = makeControl(CPropertyControl::kSlider, rect);
    c->m_lower = lower;
    c->m_upper = upper;
    c->m_variant = variant;
    if (second)
        c->m_secondRect = *second;
    // With no format m_texts stays empty, which differs from holding one empty text.
    if (format)
        c->m_texts.emplace_back(format);
    addControl(std::move(c), idMode);
}
