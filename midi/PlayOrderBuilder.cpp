/*
 * Unfolds repeats, endings and jumps into the list of systems as they are played. Build clears the
 * state, scans the marks and starts walkLinear over all systems; that hands repeat sections to
 * walkRepeatSection, and both follow jumps by starting further linear walks inside the current
 * one. These nested walks share m_passes, the stop flags and m_taken. A jump kind is entered in
 * m_taken before its walk starts, so it is followed at most once per build and cannot recurse
 * without end.
 */
#include "midi/PlayOrderBuilder.h"

#include "elements/BarlineChunk.h"
#include "elements/JumpChunk.h"
#include "midi/PlayOrder.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <bit>

namespace {

using Kind = CBarlineChunk::Kind;
using Jump = CJumpChunk::Kind;

std::int32_t kindOf(const CBarlineChunk* barline)
{
    return barline ? barline->GetKind() : Kind::kSingle;
}

// Kinds that open a section (a double repeat also closes the one before).
bool opensRepeat(std::int32_t kind)
{
    return kind == Kind::kLeftRepeat || kind == Kind::kDoubleRepeat || kind == Kind::kLeftRepeatDouble ||
           kind == Kind::kLeftRepeatFinal;
}

bool closesRepeat(std::int32_t kind)
{
    return kind == Kind::kRightRepeat || kind == Kind::kDoubleRepeat;
}

int highestBit(std::uint32_t mask)
{
    // Mask 5 (bits 0 and 2) gives 2. An empty mask gives -1, so adding one yields a pass count in
    // either case.
    return mask ? 31 - std::countl_zero(mask) : -1;
}

bool hasPass(std::uint32_t mask, int pass)
{
    return (mask >> (pass % 32)) & 1u;
}

// The last of the passes in which a system with this mask plays (passes past 31 reuse the bits).
int lastPass(std::uint32_t mask, int passes)
{
    for (int p = passes - 1; p >= 0; --p)
        if (hasPass(mask, p))
            return p;
    return -1;
}

} // namespace

CPlayOrderBuilder::CPlayOrderBuilder(const CPart* part) : m_part(part) {}

CPlayOrderBuilder::~CPlayOrderBuilder() = default;

CSystem* CPlayOrderBuilder::system(int index) const
{
    // In an empty part the callers ask for system m_count - 1, which is -1 and gives null here.
    return m_manager && index >= 0 ? m_manager->GetSystem(index) : nullptr;
}

CBarlineChunk* CPlayOrderBuilder::startBarline(int index) const
{
    const CSystem* s = system(index);
    return s ? s->GetStartBarline() : nullptr;
}

CBarlineChunk* CPlayOrderBuilder::endBarline(int index) const
{
    const CSystem* s = system(index);
    return s ? s->GetEndBarline() : nullptr;
}

bool CPlayOrderBuilder::endsWithJump(int index, std::int32_t kind) const
{
    const CBarlineChunk* barline = endBarline(index);
    return barline && barline->HasJump(kind);
}

int CPlayOrderBuilder::findSystemEndingWith(std::int32_t kind) const
{
    // This gives the last system to play before a mark, FindSystemWithJump the first one to play
    // from it: a mark that closes system 4 and opens system 5 gives 4 here and 5 there.
    for (int i = 0; i < m_count; ++i)
        if (endsWithJump(i, kind))
            return i;
    return -1;
}

int CPlayOrderBuilder::FindSystemWithJump(std::int32_t kind) const
{
    for (int i = 0; i < m_count; ++i)
        if (const CBarlineChunk* barline = startBarline(i); barline && barline->HasJump(kind))
            return i;
    // A mark at the very end has no system after it: the result m_count makes a walk from there
    // empty.
    return endsWithJump(m_count - 1, kind) ? m_count : -1;
}

bool CPlayOrderBuilder::StartsInsideRepeat() const
{
    for (int i = 0; i < m_count; ++i) {
        const CBarlineChunk* barline = endBarline(i);
        if (!barline)
            continue;
        const std::int32_t kind = barline->GetKind();
        // A double repeat is left out here because it also closes a section and so has to count as
        // a close below.
        if (kind == Kind::kLeftRepeat || kind == Kind::kLeftRepeatDouble || kind == Kind::kLeftRepeatFinal)
            return false;
        if (barline->GetEndingMask() != 0 || closesRepeat(kind))
            return true;
    }
    return false;
}

bool CPlayOrderBuilder::full() const
{
    return m_order->GetEntryCount() >= kMaxEntries;
}

void CPlayOrderBuilder::add(int index)
{
    CSystem* s = system(index);
    if (!s || full())
        return;
    // The entry takes the count before the increment: the first play is pass 0, the second pass 1.
    m_order->AddEntry(index, s, m_passes[static_cast<size_t>(index)]++);
}

void CPlayOrderBuilder::Build(CPlayOrder& order)
{
    m_order = &order;
    order.Clear();
    m_taken.fill(false);
    m_present.fill(false);
    m_stopAtCoda = m_stopAtFine = m_stopAtDaCapo = m_jumpsInsideRepeats = false;
    m_manager = m_part ? &m_part->GetSystemManager() : nullptr;
    m_count = m_manager ? m_manager->GetSystemCount() : 0;
    // The scan needs m_manager and m_count, and m_passes must have its size before the walk
    // indexes it.
    analyseJumps();
    m_passes.assign(static_cast<size_t>(m_count), 0);
    walkLinear(0, m_count - 1);
    m_order = nullptr;
}

void CPlayOrderBuilder::analyseJumps()
{
    bool inside = false;
    for (int i = m_count - 1; i >= 0; --i) {
        const CBarlineChunk* barline = startBarline(i);
        if (!barline)
            continue;
        const std::int32_t kind = barline->GetKind();
        // Going backwards, a closing barline enters a section and an opening one leaves it. A
        // double repeat does both, and testing the opening first leaves inside true for the
        // section before it.
        if (opensRepeat(kind))
            inside = false;
        if (closesRepeat(kind))
            inside = true;
        if (inside && (barline->HasJump(Jump::kDaCapoAlCoda) || barline->HasJump(Jump::kDalSegnoAlCoda) ||
                       barline->HasJump(Jump::kDaCapoAlFine) || barline->HasJump(Jump::kDaCapoAlSegno) ||
                       barline->HasJump(Jump::kDalSegnoAlFine))) {
            m_jumpsInsideRepeats = true;
            break;
        }
    }
    // Only the known kinds index the flags; a damaged code is passed over.
    auto mark = [this](const CBarlineChunk* barline) {
        if (!barline)
            return;
        for (const CChunk* chunk : barline->GetJumps())
            if (const auto* jump = dynamic_cast<const CJumpChunk*>(chunk);
                jump && CJumpChunk::IsKnownKind(jump->GetKind()))
                m_present[static_cast<size_t>(jump->GetKind())] = true;
    };
    for (int i = 0; i < m_count; ++i)
        mark(startBarline(i));
    mark(endBarline(m_count - 1));
}

void CPlayOrderBuilder::walkLinear(int first, int last)
{
    int i = first;
    while (i <= last && !full()) {
        if ((i == 0 && StartsInsideRepeat()) || opensRepeat(kindOf(startBarline(i)))) {
            // A section from 2 to 5 returns 5 and the walk goes on at 6; a result past last ends
            // this walk as well.
            const int resume = walkRepeatSection(i, last);
            if (resume > last)
                return;
            i = resume + 1;
            continue;
        }
        if (!system(i))
            return;
        add(i);
        if (endsWithJump(i, Jump::kDaCapoAlFine) && !m_taken[Jump::kDaCapoAlFine]) {
            jumpDaCapoAlFine();
            return;
        }
        if (endsWithJump(i, Jump::kDalSegnoAlFine) && !m_taken[Jump::kDalSegnoAlFine]) {
            jumpDalSegnoAlFine();
            return;
        }
        // Jumps marked inside repeats wait for the system's later plays.
        if (!(m_jumpsInsideRepeats && m_passes[static_cast<size_t>(i)] == 1)) {
            // These three jumps come back here and the walk goes on behind i. With ten systems and
            // no repeats, an al-coda jump ending system 7 and the coda mark ending system 3, the
            // order is 0 to 7, 0 to 3, 8 to 9.
            if (endsWithJump(i, Jump::kDaCapoAlSegno))
                jumpDaCapoAlSegno();
            if (endsWithJump(i, Jump::kDaCapoAlCoda))
                jumpDaCapoAlCoda();
            if (endsWithJump(i, Jump::kDalSegnoAlCoda))
                jumpDalSegnoAlCoda();
            if (endsWithJump(i, Jump::kDalSegno) && !m_taken[Jump::kDalSegno]) {
                jumpDalSegno();
                return;
            }
            if (endsWithJump(i, Jump::kToCoda) && !m_taken[Jump::kToCoda] &&
                clearOrTaken(Jump::kDaCapoAlCoda) && clearOrTaken(Jump::kDalSegnoAlCoda)) {
                jumpToCoda();
                return;
            }
            if (endsWithJump(i, Jump::kDaCapo) && !m_taken[Jump::kDaCapo]) {
                // From the beginning to here, and the walk ends there.
                m_taken[Jump::kDaCapo] = true;
                // With the mark at the end of system 7, systems 0 to 7 play again and those behind
                // are left out; m_taken keeps the second arrival from jumping.
                last = i;
                i = 0;
                continue;
            }
        }
        ++i;
    }
}

// Renumbers passes so that a nested repeat gets passes of its own. An ordinary pass takes one bit,
// a nested one as many as its width, at least 2. With two passes, the second nested at width 2, a
// system of pass 0 keeps mask 1; one of pass 1 gets 2 outside the nested repeat and 6 inside it.
std::uint32_t CPlayOrderBuilder::ExpandPassMask(const EndingPassRecord& record, int passes,
                                                std::uint32_t nested, const std::array<int, 32>& width)
{
    std::uint32_t mask = 0;
    int bit = 0;
    for (int p = 0; p < passes && p < 32 && bit < 32; ++p) {
        const std::uint32_t pass = 1u << p;
        if (!(nested & pass)) {
            if (record.passMask & pass)
                mask |= 1u << bit;
            ++bit;
            continue;
        }
        const int w = std::max(width[static_cast<size_t>(p)], 2);
        if (record.passMask & pass)
            mask |= 1u << bit;
        if (record.nestedMask & pass)
            for (int k = 1; k < w && bit + k < 32; ++k)
                mask |= 1u << (bit + k);
        bit += w;
    }
    return mask;
}

int CPlayOrderBuilder::walkRepeatSection(int from, int last)
{
    if (full())
        return kFinished;
    // 1. Where the section ends.
    int end = last;
    for (int j = from; j <= last; ++j) {
        const CBarlineChunk* barline = endBarline(j);
        if (!barline) {
            end = j;
            break;
        }
        // A closing barline that also carries an ending mask leads into another ending, so the
        // section goes on past it.
        if (barline->GetEndingMask() == 0 && (barline->IsEndingEnd() || closesRepeat(barline->GetKind()))) {
            end = j;
            break;
        }
    }
    if (end < from)
        return end;

    // 2. The passes each system plays in.
    std::vector<EndingPassRecord> records;
    records.reserve(static_cast<size_t>(end - from + 1));
    EndingPassRecord current;
    const CBarlineChunk* opening = startBarline(from);
    int passes = opening ? opening->GetRepeatCount() : CBarlineChunk::kDefaultRepeatCount;
    for (int j = from; j <= end; ++j) {
        if (const CBarlineChunk* barline = startBarline(j)) {
            // The record carries over from system to system until a barline changes it. The reset
            // comes before the mask is read, so a barline that ends one ending and starts the next
            // keeps the new mask.
            if (barline->IsEndingEnd())
                current = EndingPassRecord{};
            if (const std::uint32_t endings = barline->GetEndingMask()) {
                current.passMask = endings;
                // An ending for pass 2 alone has mask 4 and raises a count of 2 to 3.
                passes = std::max(passes, highestBit(endings) + 1);
                if (j != from && opensRepeat(barline->GetKind())) {
                    current.nestedMask = endings;
                    current.nestedCount = barline->GetRepeatCount();
                }
            }
        }
        records.push_back(current);
    }

    // 3. Nested repeats unfold their passes.
    std::uint32_t nested = 0;
    std::array<int, 32> width{};
    for (const EndingPassRecord& record : records) {
        nested |= record.nestedMask;
        for (int p = 0; p < 32; ++p)
            if (record.nestedMask & (1u << p))
                width[static_cast<size_t>(p)] = record.nestedCount;
    }
    if (nested) {
        // passes grows in the loop, while every record must be expanded from the same old count.
        const int before = passes;
        for (EndingPassRecord& record : records) {
            record.passMask = ExpandPassMask(record, before, nested, width);
            passes = std::max(passes, highestBit(record.passMask) + 1);
        }
    }

    // 4. Nothing to play.
    if (passes < 1)
        return end;

    auto recordAt = [&](int j) -> const EndingPassRecord* {
        return j >= from && j <= end ? &records[static_cast<size_t>(j - from)] : nullptr;
    };

    // 5. Each pass walks the systems that play in it.
    for (int p = 0; p < passes; ++p) {
        int j = from;
        while (j <= end && j <= last) {
            if (full())
                return kFinished;
            // With masks 3, 1 and 2, pass 0 plays the first and second system, pass 1 the first
            // and third.
            const EndingPassRecord* record = recordAt(j);
            if (!record || !hasPass(record->passMask, p)) {
                ++j;
                continue;
            }
            add(j);
            const CBarlineChunk* barline = endBarline(j);
            // The barline pointer is captured by value, so the tests further down still read the
            // system just played after j has moved.
            auto has = [barline](std::int32_t kind) { return barline && barline->HasJump(kind); };
            // A linear walk ends by its range alone, but a section would start another pass, so it
            // needs the flags. Returning last also ends the calling walk.
            if ((m_stopAtFine && has(Jump::kFine)) || (m_stopAtDaCapo && has(Jump::kDaCapo)) ||
                (m_stopAtCoda && has(Jump::kCoda)))
                return last;
            if (has(Jump::kToCoda) && !m_taken[Jump::kToCoda] && clearOrTaken(Jump::kDaCapoAlCoda) &&
                clearOrTaken(Jump::kDalSegnoAlCoda)) {
                const int coda = FindSystemWithJump(Jump::kCoda);
                m_taken[Jump::kToCoda] = true;
                if (coda >= from && coda < end) {
                    // On at the coda within this pass; a coda at the section's first system reads that
                    // system's record for the last-pass test below.
                    j = coda - 1;
                } else {
                    // During an al-coda walk the code that started it plays on afterwards, so the
                    // coda part is not played from here.
                    if (!m_stopAtCoda && coda >= 0)
                        walkLinear(coda, m_count - 1);
                    return kFinished;
                }
            }
            const EndingPassRecord* tested = recordAt(std::max(j, from));
            // Jumps wait for the last pass in which the system plays: with two passes, mask 3
            // jumps in pass 1 and mask 1 in pass 0.
            if (tested && lastPass(tested->passMask, passes) == p) {
                if (has(Jump::kDaCapoAlSegno))
                    jumpDaCapoAlSegno();
                if (has(Jump::kDaCapoAlCoda))
                    if (const int coda = jumpDaCapoAlCoda(); coda >= 0)
                        j = coda;
                if (has(Jump::kDalSegnoAlCoda))
                    if (const int coda = jumpDalSegnoAlCoda(); coda >= 0)
                        j = coda;
                if (has(Jump::kDaCapoAlFine) && !m_taken[Jump::kDaCapoAlFine]) {
                    jumpDaCapoAlFine();
                    return kFinished;
                }
                if (has(Jump::kDalSegnoAlFine) && !m_taken[Jump::kDalSegnoAlFine]) {
                    jumpDalSegnoAlFine();
                    return kFinished;
                }
                if (has(Jump::kDalSegno) && !m_taken[Jump::kDalSegno]) {
                    const int segno = FindSystemWithJump(Jump::kSegno);
                    m_taken[Jump::kDalSegno] = true;
                    if (segno >= from && segno < end) {
                        // The continue skips the increment, so the segno's own system is next,
                        // still in the same pass.
                        j = segno;
                        continue;
                    }
                    if (segno >= 0)
                        walkLinear(segno, m_count - 1);
                    return kFinished;
                }
                if (has(Jump::kDaCapo) && !m_taken[Jump::kDaCapo]) {
                    m_stopAtDaCapo = true;
                    // Set before the walk, which comes to this same mark again and would otherwise
                    // jump without end.
                    m_taken[Jump::kDaCapo] = true;
                    walkLinear(0, j);
                    m_stopAtDaCapo = false;
                }
            }
            ++j;
        }
    }
    return end;
}

int CPlayOrderBuilder::jumpDaCapoAlCoda()
{
    if (m_taken[Jump::kDaCapoAlCoda])
        return -1;
    m_taken[Jump::kDaCapoAlCoda] = true;
    const int coda = findSystemEndingWith(Jump::kCoda);
    if (coda < 0)
        return -1;
    // The flag holds for this walk alone; left set, it would stop later sections at the coda.
    m_stopAtCoda = true;
    walkLinear(0, coda);
    m_stopAtCoda = false;
    // A repeat section moves its position to this system; a linear walk ignores the result and
    // goes on behind the jump.
    return coda;
}

int CPlayOrderBuilder::jumpDalSegnoAlCoda()
{
    if (m_taken[Jump::kDalSegnoAlCoda])
        return -1;
    m_taken[Jump::kDalSegnoAlCoda] = true;
    const int coda = findSystemEndingWith(Jump::kCoda);
    const int segno = FindSystemWithJump(Jump::kSegno);
    if (coda < 0 || segno < 0)
        return -1;
    m_stopAtCoda = true;
    walkLinear(segno, coda);
    m_stopAtCoda = false;
    return coda;
}

void CPlayOrderBuilder::jumpDaCapoAlFine()
{
    if (m_taken[Jump::kDaCapoAlFine])
        return;
    m_taken[Jump::kDaCapoAlFine] = true;
    const int fine = findSystemEndingWith(Jump::kFine);
    if (fine < 0)
        return;
    // The flag is not cleared here, as both callers end their own walk after this jump.
    m_stopAtFine = true;
    walkLinear(0, fine);
}

void CPlayOrderBuilder::jumpDaCapoAlSegno()
{
    if (m_taken[Jump::kDaCapoAlSegno])
        return;
    m_taken[Jump::kDaCapoAlSegno] = true;
    // No stop flag exists for the segno, so the range alone ends this walk, and the caller then
    // goes on behind the jump.
    if (const int segno = findSystemEndingWith(Jump::kSegno); segno >= 0)
        walkLinear(0, segno);
}

void CPlayOrderBuilder::jumpDalSegnoAlFine()
{
    if (m_taken[Jump::kDalSegnoAlFine])
        return;
    m_taken[Jump::kDalSegnoAlFine] = true;
    const int segno = FindSystemWithJump(Jump::kSegno);
    const int fine = findSystemEndingWith(Jump::kFine);
    // Both ends of the range are needed: a segno that opens system 2 and a fine that closes system
    // 5 play 2 to 5.
    if (segno < 0 || fine < 0)
        return;
    m_stopAtFine = true;
    walkLinear(segno, fine);
}

void CPlayOrderBuilder::jumpDalSegno()
{
    if (m_taken[Jump::kDalSegno])
        return;
    m_taken[Jump::kDalSegno] = true;
    if (const int segno = FindSystemWithJump(Jump::kSegno); segno >= 0)
        walkLinear(segno, m_count - 1);
}

void CPlayOrderBuilder::jumpToCoda()
{
    if (m_taken[Jump::kToCoda] || !clearOrTaken(Jump::kDaCapoAlCoda) || !clearOrTaken(Jump::kDalSegnoAlCoda))
        return;
    m_taken[Jump::kToCoda] = true;
    const int coda = FindSystemWithJump(Jump::kCoda);
    // An al-coda walk leaves the rest to the code that started it. A coda mark found only at the
    // very end gives m_count, and the walk plays nothing.
    if (!m_stopAtCoda && coda >= 0)
        walkLinear(coda, m_count - 1);
}
