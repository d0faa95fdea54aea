#pragma once
// The registration cursor of a property owner: the catalogues register pages, groups, items and the
// controls of each item in order, and every call adds to the set that was created last. Controls
// attach to the item registered last.

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <initializer_list>
#include <memory>
#include <vector>

class CPropertySet;
class CPropertySetPage;
class CPropertyGroup;
class CPropertyItem;
struct CPropertyControl;

class CPropertyBuilder
{
public:
    // Points the builder at a new target set and forgets the page, group and item of the old one.
    void Reset(CPropertySet* target);

    CPropertySet* GetTarget() const { return m_target; }
    CPropertyItem* GetLastItem() const { return m_lastItem; }

    void AddPage(UINT caption);
    void AddGroup(UINT caption, const CRect& rect);

    // persist 1: the item starts from the settings store (the default where it holds nothing).
    void AddBool(UINT id, BYTE persist, BOOL defaultValue);
    void AddInt(UINT id, BYTE persist, int defaultValue);
    void AddDword(UINT id, BYTE persist, DWORD defaultValue);
    void AddDouble(UINT id, BYTE persist, double defaultValue);
    void AddString(UINT id, BYTE persist, LPCTSTR defaultValue);
    void AddCommand(UINT id, UINT command);

    void AddLabel(UINT caption, const CRect& rect, int idMode, BYTE swatch = 0, COLORREF colour = 0);
    void AddLabelText(LPCTSTR caption, const CRect& rect, int idMode, BYTE swatch = 0, COLORREF colour = 0);
    void AddButton(UINT caption, const CRect& rect, int idMode);
    void AddCheckBox(UINT caption, const CRect& rect, int idMode);
    // The caption (of the browse button) is kept only when a second rectangle is given.
    void AddEdit(const CRect& rect, int idMode, int variant = 0, int lower = 0, int upper = 0,
                 const CRect* second = nullptr, UINT caption = 0);
    void AddDropDownIds(std::initializer_list<UINT> entries, const CRect& rect, int idMode);
    void AddDropDownTexts(const std::vector<CString>& entries, const CRect& rect, int idMode, BYTE sorted);
    void AddSlider(const CRect& rect, int lower, int upper, int idMode, int variant = 0,
                   const CRect* second = nullptr, LPCTSTR format = nullptr);

private:
    template <class Item, class Value> void addValue(UINT id, BYTE persist, const Value& defaultValue);
    void enter(std::unique_ptr<CPropertyItem> item);
    void addControl(std::unique_ptr<CPropertyControl> control, int idMode);

    CPropertySet* m_target = nullptr;
    CPropertySetPage* m_page = nullptr;
    int m_pageCounter = 0;
    CPropertyGroup* m_group = nullptr;
    int m_groupCounter = 0;
    CPropertyItem* m_lastItem = nullptr;
};
