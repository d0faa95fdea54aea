#pragma once
// The undoable values of a staff: its own name and abbreviation, its instrument template, the program
// of one voice's instrument and its drum-set map.

#include "elements/ScoreValueOperation.h"
#include "platform/core/String.h"
#include "score/DrumSetMap.h"

#include <cstdint>
#include <utility>

class COpStaffNameAbbr : public CScoreValueOperation<COpStaffNameAbbr, CStaff, CScoreAtomOperation::kStaffLevel,
                                                     std::pair<CString, CString>>
{
public:
    // The old values are the staff's own texts: empty where the name comes from the template.
    COpStaffNameAbbr(CStaff* staff, const CString& name, const CString& abbreviation);
    static bool Apply(CStaff* staff, int, const std::pair<CString, CString>& texts);

private:
    friend Base;
    COpStaffNameAbbr() = default;
};

class COpStaffTemplate
    : public CScoreValueOperation<COpStaffTemplate, CStaff, CScoreAtomOperation::kStaffLevel, std::int32_t>
{
public:
    COpStaffTemplate(CStaff* staff, std::int32_t templateIndex);
    static bool Apply(CStaff* staff, int, std::int32_t templateIndex);

private:
    friend Base;
    COpStaffTemplate() = default;
};

// 255 is the program of the instrument template.
class COpStaffVoiceInstr
    : public CScoreValueOperation<COpStaffVoiceInstr, CStaff, CScoreAtomOperation::kStaffLevel, std::uint8_t>
{
public:
    COpStaffVoiceInstr(CStaff* staff, int voice, std::uint8_t program);
    static bool Apply(CStaff* staff, int voice, std::uint8_t program);

private:
    friend Base;
    COpStaffVoiceInstr() = default;
};

class COpStaffDrumSet
    : public CScoreValueOperation<COpStaffDrumSet, CStaff, CScoreAtomOperation::kStaffLevel, CDrumSetMap>
{
public:
    COpStaffDrumSet(CStaff* staff, const CDrumSetMap& map);
    static bool Apply(CStaff* staff, int, const CDrumSetMap& map);

private:
    friend Base;
    COpStaffDrumSet() = default;
};
