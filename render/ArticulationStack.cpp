/*
 * Stacks the marks of a stem outwards from its heads with two cursors, u going up and d going
 * down. Each mark is placed at or near its cursor, which then moves on by the room the mark takes,
 * so the order of the blocks in stackArticulations is the order on the page. The sign of a record
 * byte chooses the side: negative above, positive below. ArticulationStacker collects the marks
 * and keeps the lowest step their ink reaches.
 */
#include "render/ArticulationStack.h"

#include <algorithm>

namespace {

// Room for marks outside the staff: one and a half spaces beyond the outer lines.
constexpr int kArticulationStackAboveStaff = 32779;
// Three steps inside these two limits lie the outer lines, 32768 and 32776, so even steps in the
// staff are lines and odd ones spaces.
constexpr int kArticulationStackBelowStaff = 32765;

// How many steps a mark drawn below its step reaches further down with its ink.
int articulationStackReach(const vl::StackedMark& mark)
{
    if (mark.kind != vl::StackedMark::kArticulation)
        return 2;
    switch (mark.code) {
    case 0:
    case 1:
    case 2:
    case 3:
        return 1;
    case 9:
        return 3;
    default:
        return 2;
    }
}

// Holds the cursors, which the caller moves itself, and the growing stack. Masking to 16 bits
// removes the selector bits, and lowest starts at d so that it is valid without any marks.
class ArticulationStacker
{
public:
    ArticulationStacker(int upper, int lower) : u(upper & 0xFFFF), d(lower & 0xFFFF) { m_stack.lowest = d; }

    void add(vl::StackedMark::Kind kind, int code, bool above, int step)
    {
        // A full stack ignores further marks, though the caller's cursor still moves on.
        if (m_stack.count >= static_cast<int>(m_stack.marks.size()))
            return;
        const vl::StackedMark mark{kind, static_cast<std::uint8_t>(code), above, step};
        m_stack.marks[static_cast<size_t>(m_stack.count++)] = mark;
        // Marks above cannot lower the stack, so they are not counted here.
        if (!above)
            m_stack.lowest = std::min(m_stack.lowest, step - articulationStackReach(mark));
    }
    void markUp(int kind, int step) { add(vl::StackedMark::kArticulation, kind, true, step); }
    void markDown(int kind, int step) { add(vl::StackedMark::kArticulation, kind, false, step); }
    void accUp(int code, int step) { add(vl::StackedMark::kAccidental, code, true, step); }
    void accDown(int code, int step) { add(vl::StackedMark::kAccidental, code, false, step); }
    vl::ArticulationStack result() const { return m_stack; }

    int u, d;

private:
    vl::ArticulationStack m_stack;
};

// Inside the staff a mark that fits a space stands in one, never on a line.
bool articulationStackInStaff(int step)
{
    // True from 32767 to 32777, which takes in the spaces just outside the outer lines.
    return step > kArticulationStackBelowStaff + 1 && step < kArticulationStackAboveStaff - 1;
}

} // namespace

namespace vl {

// Without a record the fermata is still stacked. The references u and d are the stacker's own
// cursors.
ArticulationStack stackArticulations(int upper, int lower, const unsigned char* record, int fermata)
{
    ArticulationStacker s(upper, lower);
    int& u = s.u;
    int& d = s.d;
    if (record) {
        // Read as signed, so a byte of 255 is -1 and means above.
        const auto b = [record](int i) { return static_cast<signed char>(record[i]); };
        const int acc13 = record[13], acc14 = record[14];
        // The first mark stands a space from the head (the upper and lower positions leave a step more).
        const auto spaceUp = [](int step) {
            return articulationStackInStaff(step) && step % 2 == 0 ? step + 1 : step;
        };
        const auto spaceDown = [](int step) {
            return articulationStackInStaff(step) && step % 2 == 0 ? step - 1 : step;
        };
        // Plain marks may sit a step closer to the head. From u = 32774 the cursor goes to 32773,
        // already a space, and the mark stands there; the next one starts from 32775.
        if (b(4) < 0 || b(0) < 0)
            --u;
        if (b(4) > 0 || b(0) > 0)
            ++d;
        // Plain marks: 4 then 0, each two steps.
        for (const auto& [byte, kind] : {std::pair{4, 1}, std::pair{0, 0}}) {
            if (b(byte) < 0) {
                u = spaceUp(u);
                s.markUp(kind, u);
                u += 2;
            } else if (b(byte) > 0) {
                d = spaceDown(d);
                s.markDown(kind, d);
                d -= 2;
            }
        }
        // The accent fits a space too; the marcato stands clear of the staff.
        for (const auto& [byte, kind] : {std::pair{1, 2}, std::pair{2, 3}}) {
            if (b(byte) < 0) {
                u = kind == 3 ? std::max(u, kArticulationStackAboveStaff) : spaceUp(u);
                s.markUp(kind, u);
                u += 2;
            } else if (b(byte) > 0) {
                d = kind == 3 ? std::min(d, kArticulationStackBelowStaff) : spaceDown(d);
                // Below, the mark is set one step under the cursor and takes three steps. A
                // marcato at d = 32765 stands on 32764, its ink reaches 32763 and the next mark
                // starts from 32762.
                s.markDown(kind, d - 1);
                d -= 3;
            }
        }
        if (b(5) < 0) {
            u = std::max(u, kArticulationStackAboveStaff);
            s.markUp(5, u);
            u += 2;
            // The accidental in byte 13 stands over its mark on either side of the staff, so above
            // it follows the mark and below it comes first.
            if (acc13) {
                s.accUp(acc13, u + 1);
                u += 3;
            }
        } else if (b(5) > 0) {
            d = std::min(d, kArticulationStackBelowStaff);
            if (acc13) {
                s.accDown(acc13, d);
                d -= 2;
            }
            s.markDown(5, d - 1);
            d -= 3;
        }
        if (b(6) < 0) {
            u = std::max(u, kArticulationStackAboveStaff);
            // Byte 14 is the reverse: its accidental stands under the mark, so above it comes
            // first and below it follows.
            if (acc14) {
                s.accUp(acc14, u);
                u += 2;
            }
            s.markUp(4, u);
            u += 2;
        } else if (b(6) > 0) {
            d = std::min(d, kArticulationStackBelowStaff);
            s.markDown(4, d - 1);
            d -= 3;
            if (acc14) {
                s.accDown(acc14, d);
                d -= 2;
            }
        }
        // This mark can carry both accidentals, byte 13 over it and byte 14 under it, and it
        // continues from the cursor without being pushed out of the staff.
        if (b(3) < 0) {
            if (acc14) {
                s.accUp(acc14, u);
                u += 2;
            }
            s.markUp(8, u);
            u += 3;
            if (acc13) {
                s.accUp(acc13, u);
                u += 2;
            }
        } else if (b(3) > 0) {
            if (acc13) {
                s.accDown(acc13, d);
                d -= 2;
            }
            s.markDown(8, d - 1);
            d -= 3;
            if (acc14) {
                s.accDown(acc14, d);
                d -= 2;
            }
        }
        // Compared unsigned here: 255 and 1 are the same mark above and below, 254 and 2 another.
        switch (record[8]) {
        case 255:
            s.markUp(6, u);
            u += 2;
            break;
        case 1:
            s.markDown(6, d);
            d -= 2;
            break;
        case 254:
            s.markUp(7, u);
            u += 2;
            break;
        case 2:
            s.markDown(7, d);
            d -= 2;
            break;
        default:
            break;
        }
    }
    // The fermata stands clear of the staff.
    if (fermata < 0) {
        u = std::max(u, kArticulationStackAboveStaff);
        s.markUp(9, u);
        u += 2;
    } else if (fermata > 0) {
        d = std::min(d, kArticulationStackBelowStaff);
        // With d at 32765 the fermata stands on 32763, and its reach of three steps brings lowest
        // to 32760.
        s.markDown(9, d - 2);
        d -= 2;
        u += 4;
    }
    // Placed last, outside everything stacked above, and therefore dependent on the final u.
    if (record && (record[9] == 1 || record[9] == 2))
        s.add(StackedMark::kSforzando, record[9] == 1 ? 11 : 12, true, u + 2);
    return s.result();
}

} // namespace vl
