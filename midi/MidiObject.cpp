/*
 * Passes selection, range and mark operations down the tree of song, part, track and measure. Each
 * operation acts on its own level and calls the same operation on the children that forEachChild
 * supplies, so a level without children ends the descent. The self flag travels down unchanged.
 */
#include "midi/MidiObject.h"

void CMidiRangeSelectionObject::SelectAll(bool self)
{
    if (self)
        Select();
    forEachChild([self](CMidiRangeSelectionObject& child) { child.SelectAll(self); });
}

void CMidiRangeSelectionObject::DeselectAll(bool self)
{
    forEachChild([self](CMidiRangeSelectionObject& child) { child.DeselectAll(self); });
    if (self)
        Deselect();
}

void CMidiRangeSelectionObject::SelectRange(int from, int to, std::uint32_t filterMask)
{
    if (from >= rangeLimit())
        setRange(-1, -1);
    else
        setRange(from, to);
    SetInRange();
    // The children get the stored range, not the arguments. With a limit of 1920, a start of 1920
    // was replaced by -1, -1 above, and that is what they receive.
    selectRangeInChildren(filterMask);
}

void CMidiRangeSelectionObject::selectRangeInChildren(std::uint32_t filterMask)
{
    const int from = m_rangeStart;
    const int to = m_rangeEnd;
    forEachChild([=](CMidiRangeSelectionObject& child) { child.SelectRange(from, to, filterMask); });
}

void CMidiRangeSelectionObject::SelectWholeRange(bool self)
{
    setRange(-1, -1);
    // Without self the flags stay as they are, but the stored ranges are still reset.
    if (self)
        SetInRange();
    forEachChild([self](CMidiRangeSelectionObject& child) { child.SelectWholeRange(self); });
}

void CMidiRangeSelectionObject::ClearRange(bool self)
{
    setRange(-1, -1);
    forEachChild([self](CMidiRangeSelectionObject& child) { child.ClearRange(self); });
    if (self)
        ClearInRange();
}

void CMidiRangeSelectionObject::SetMarkedAll(bool value, bool self)
{
    forEachChild([=](CMidiRangeSelectionObject& child) { child.SetMarkedAll(value, self); });
    if (self)
        SetMarked(value);
}

void CMidiRangeSelectionObject::MarkAllFromRange(bool self)
{
    forEachChild([self](CMidiRangeSelectionObject& child) { child.MarkAllFromRange(self); });
    if (self)
        MarkFromRange();
}
