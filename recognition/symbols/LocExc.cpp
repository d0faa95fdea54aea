/*
 * Formats diagnostic texts for localizer failures; `DescribeAs` also serves the macro-made
 * numbered classes, so index 7 reads as the class name followed by (7).
 */
#include "recognition/symbols/LocExc.h"

CString CLocExc::Describe() const
{
    return "CLocExc - unknown";
}

CString CLocExc_BadNum::Describe() const
{
    return DescribeAs("CLocExc_BadNum");
}

CString CLocExc_BadNum::DescribeAs(const char* name) const
{
    CString text;
    text.Format("%s(%d)", name, int(m_value));
    return text;
}

CString CLocExc_BadRect::Describe() const
{
    CString text;
    text.Format("CLocExc_BadRect(%d,%d,%d,%d)", int(left), int(top), int(right), int(bottom));
    return text;
}
