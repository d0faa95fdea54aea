/*
 * Sets values of a staff: its texts, template index, voice programs and drum set map. Each
 * constructor hands the new and the present value to the base and stores the staff as target; the
 * matching Apply writes the value to the staff it is given.
 */
#include "elements/OpStaffValues.h"

#include "score/Staff.h"

COpStaffNameAbbr::COpStaffNameAbbr(CStaff* staff, const CString& name, const CString& abbreviation)
    : Base(0, {name, abbreviation}, {staff->GetOwnName(), staff->GetOwnAbbreviation()})
{
    SetTargetFromStaff(staff);
}

// Name and abbreviation travel as one pair, so they change and return together.
bool COpStaffNameAbbr::Apply(CStaff* staff, int, const std::pair<CString, CString>& texts)
{
    staff->SetName(texts.first);
    staff->SetAbbreviation(texts.second);
    return true;
}

COpStaffTemplate::COpStaffTemplate(CStaff* staff, std::int32_t templateIndex)
    : Base(0, templateIndex, staff->GetTemplateIndex())
{
    SetTargetFromStaff(staff);
}

bool COpStaffTemplate::Apply(CStaff* staff, int, std::int32_t templateIndex)
{
    staff->SetTemplateIndex(templateIndex);
    return true;
}

// The base's index, 0 in the other operations here, carries the voice number through to Apply.
COpStaffVoiceInstr::COpStaffVoiceInstr(CStaff* staff, int voice, std::uint8_t program)
    : Base(voice, program, staff->GetVoiceProgram(voice))
{
    SetTargetFromStaff(staff);
}

bool COpStaffVoiceInstr::Apply(CStaff* staff, int voice, std::uint8_t program)
{
    // Valid voices run from 0 to kVoices - 1; any other leaves the staff unchanged and reports
    // failure.
    if (voice < 0 || voice >= CStaff::kVoices)
        return false;
    staff->SetVoiceProgram(voice, program);
    return true;
}

COpStaffDrumSet::COpStaffDrumSet(CStaff* staff, const CDrumSetMap& map) : Base(0, map, staff->GetDrumSetMap())
{
    SetTargetFromStaff(staff);
}

bool COpStaffDrumSet::Apply(CStaff* staff, int, const CDrumSetMap& map)
{
    staff->SetDrumSetMap(map);
    return true;
}
