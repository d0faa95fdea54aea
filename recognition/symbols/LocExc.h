#pragma once
// The failures of the symbol localizers. Two unrelated roots: a `CLocExc` ends one unit of work (a stem,
// a stave, a candidate, a beam), which its step catches and skips; a `CLocExc_BadNum` is an index outside
// a store, a list or the stave table, which no step catches and which ends the page (the symbol stage
// reports the page as failed).

#include "platform/core/String.h"

#include <cstdint>

class CLocExc
{
public:
    virtual ~CLocExc() = default;
    // The member's text, for diagnostics only.
    virtual CString Describe() const;
};

class CLocExc_BadNum
{
public:
    explicit CLocExc_BadNum(std::int32_t value = 0) : m_value(value) {}
    virtual ~CLocExc_BadNum() = default;
    virtual CString Describe() const;
    std::int32_t Value() const { return m_value; }

protected:
    CString DescribeAs(const char* name) const;

private:
    std::int32_t m_value;
};

#define VL_LOC_EXC(Name)                                                                                     \
    class Name : public CLocExc                                                                              \
    {                                                                                                        \
    public:                                                                                                  \
        CString Describe() const override { return #Name; }                                                  \
    };
#define VL_LOC_EXC_NUM(Name)                                                                                 \
    class Name : public CLocExc_BadNum                                                                       \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(std::int32_t value) : CLocExc_BadNum(value) {}                                         \
        CString Describe() const override { return DescribeAs(#Name); }                                      \
    };

VL_LOC_EXC(CLocExc_NoEmptyStem)
VL_LOC_EXC(CLocExc_BadStaveParams)
VL_LOC_EXC(CLocExc_BadStaveParamsCut)
VL_LOC_EXC(CLocExc_BadStaveParamsTrBuf)
VL_LOC_EXC(CLocExc_NoStemsInBeam)
VL_LOC_EXC(CLocExc_NoMemory)
VL_LOC_EXC(CLocExc_NoEmptyNote)
VL_LOC_EXC(CLocExc_NoTakenNote)
VL_LOC_EXC(CLocExc_NoEmptyNoteTry)
VL_LOC_EXC(CLocExc_NotRecognizedBeam)
VL_LOC_EXC_NUM(CLocExc_BadNumStem)
VL_LOC_EXC_NUM(CLocExc_BadStaveParamsTrBufNum)
VL_LOC_EXC_NUM(CLocExc_BadNumStave)
VL_LOC_EXC_NUM(CLocExc_BadNumNote)

#undef VL_LOC_EXC
#undef VL_LOC_EXC_NUM

class CLocExc_BadRect : public CLocExc
{
public:
    CLocExc_BadRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    CString Describe() const override;
    std::int32_t left, top, right, bottom;
};
