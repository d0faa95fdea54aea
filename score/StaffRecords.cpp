/*
 * Packs one staff row into save records held in memory and builds the row again from them. Take
 * writes the staff's record and then its measures' records into m_bytes, without a file header.
 * Restore puts a header in front of a copy, reads the objects into a list, links them by id, and
 * hands each measure to the grid column of its slot. Objects left over in the list are deleted at
 * the end.
 */
#include "score/StaffRecords.h"

#include "platform/core/Log.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <cstdint>
#include <utility>

bool CStaffRecords::Take(CStaff& staff)
{
    m_bytes.clear();
    CScoreWriteStream out;
    bool written = staff.WriteRecord(out, false);
    for (int y = 0; written && y < staff.GetMeasureCount(); ++y)
        if (CMeasure* measure = staff.GetMeasureAt(y))
            written = measure->WriteRecord(out, false);
    if (!written || out.HasFailed())
        return false;
    m_bytes.assign(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    return true;
}

CStaff* CStaffRecords::Restore(CSystemManager& grid, int index, IScoreHost* document) const
{
    // Read back as the records of a current file.
    constexpr std::uint16_t version = CScoreReadStream::kCurrentVersion;
    // The reader expects a file header, which Take does not store. The version goes in high byte
    // first: 0x0123 would become 0x01, 0x23.
    std::vector<BYTE> bytes{'Z', 'A', 'R', ' ', BYTE(version >> 8), BYTE(version & 0xFF)};
    bytes.insert(bytes.end(), m_bytes.begin(), m_bytes.end());
    CScoreReadStream in(std::move(bytes), document);
    CScoreObjectList list;
    const bool read = in.ReadHeader() && list.ReadRecords(in);
    CStaff* staff = nullptr;
    if (read)
        for (CScoreObject* object : list)
            if (!staff)
                staff = dynamic_cast<CStaff*>(object);
    // Tested before the grid is touched, so a refusal only has to delete the list.
    if (!staff || grid.FindStaffById(staff->GetId())) {
        VL_LOG_ERROR("a staff row could not be rebuilt from its records");
        list.DeleteAll();
        return nullptr;
    }
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);

    // An index past the end appends the row: 7 in a grid of 4 staves becomes 4.
    index = std::clamp(index, 0, grid.GetStaffCount());
    grid.InsertStaff(index, staff);
    for (int y = 0; y < staff->GetMeasureCount(); ++y) {
        CMeasure* measure = staff->GetMeasureAt(y);
        if (!measure)
            continue;
        if (CSystem* system = grid.GetSystem(y)) {
            system->SetMeasureAt(index, measure);
        } else {
            // A slot without its column: the list below deletes the measure.
            staff->SetMeasureAt(y, nullptr);
            measure->SetStaff(nullptr);
        }
    }
    // The grid may have lost columns since Take: with 5 slots and 3 columns, slots 4 and 3 go.
    while (staff->GetMeasureCount() > grid.GetSystemCount())
        staff->RemoveMeasureSlot(staff->GetMeasureCount() - 1);
    if (staff->GetMeasureCount() < grid.GetSystemCount())
        staff->SetMeasureAt(grid.GetSystemCount() - 1, nullptr);
    grid.Renumber();
    for (CScoreObject* object : list)
        object->AfterLoad();
    // What found no place in the grid goes now.
    list.DeleteAll();
    grid.TwinNewStaff(staff);
    return staff;
}
