/*
 * Holds the located symbols in one list per kind and turns them into calls on the page result.
 * Each kind's `Add` decides whether a find is stored, joined to a held record or dropped; hit
 * tests and `Erase` then read the same list. `CommitAll` sorts, selects the stave in the cursor
 * slot and passes the record to the kind's `Commit`, which mostly relies on that selection and so
 * should not be called alone. The shared steps use just the virtual `Head`, `Swap` and `GetCount`.
 * `Append` answers false when memory runs out, and the `Add` methods ignore that, so the symbol is
 * simply missing.
 */
#include "recognition/symbols/LocMgr.h"

#include "elements/RestChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/BitmapEraser.h"
#include "recognition/symbols/LocExc.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Edges that only touch do not meet: 0..10 and 10..20 fail on 10 < 10. The last four tests turn
// away empty rectangles, which the first four would accept: a zero-width one at 5 lies inside
// 0..10.
bool meetsOpen(const TRect32& a, const TRect32& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom && a.left < a.right &&
           a.top < a.bottom && b.left < b.right && b.top < b.bottom;
}

// `into` must already hold a real rectangle, since its old edges always take part in the result.
void unite(TRect32& into, const TRect32& r)
{
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

} // namespace

// `Sort` looks only for a negative answer, so on one stave a smaller left edge gives 0 just as an
// equal one does. With left edges 300 and 100 on the same stave, the pair gives -1 in that order
// and 0 in the other.
int CLocMgr::Compare(int i, int j) const
{
    const TLocMgrData& a = Head(i);
    const TLocMgrData& b = Head(j);
    if (a.stave < b.stave)
        return -1;
    if (a.stave == b.stave)
        return a.rect.left > b.rect.left ? -1 : 0;
    return a.rect.left == b.rect.left ? 0 : 1;
}

// A selection sort through the virtual operations, so a kind that keeps its records its own way still sorts.
void CLocMgr::Sort()
{
    const int count = GetCount();
    // After each round, places 0 to i are final. The sort is not stable: a swap can carry a record
    // past another that compares equal.
    for (int i = 0; i + 1 < count; ++i) {
        int m = i;
        for (int j = i + 1; j < count; ++j)
            if (Compare(j, m) < 0)
                m = j;
        if (m != i)
            Swap(m, i);
    }
}

int CLocMgr::CommitAll(CRecogPageResult& result, int cursor)
{
    // Sorting brings the records of a stave together, so the stave is selected once for the whole
    // run. A kind whose `Sort` does nothing selects again at each change of stave.
    Sort();
    const int count = GetCount();
    bool selected = false;
    for (int i = 0; i < count; ++i) {
        // A stave the cursor cannot reach commits nothing, rather than into the stave selected before.
        if (i == 0 || Head(i).stave != Head(i - 1).stave)
            selected = result.SelectStave(cursor, Head(i).stave);
        if (selected)
            Commit(i, result, cursor);
    }
    // Records skipped for an unreachable stave are counted too.
    return count;
}

void CLocMgr::Erase(CBitmapEraser& eraser) const
{
    for (int i = 0; i < GetCount(); ++i)
        eraser.EraseRect(Head(i).rect);
}

// The first hit in list order wins, not the nearest, so sorting can change the answer. The query
// is overwritten on a hit; a caller that still needs its own rectangle must keep a copy.
int CLocMgr::FindHit(TRect32& query) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (Rect32MeetsClosed(query, Head(i).rect)) {
            query = Head(i).rect;
            return i;
        }
    return -1;
}

template <class Record> int TLocMgrOf<Record>::Swap(int i, int j)
{
    std::swap(At(i), At(j));
    return j;
}

template <class Record> void TLocMgrOf<Record>::RemoveAt(int i)
{
    // Called for its range check alone: it throws before `erase` could be given an iterator
    // outside the list.
    At(i);
    m_records.erase(m_records.begin() + i);
}

template <class Record> const Record& TLocMgrOf<Record>::At(int i) const
{
    if (i < 0 || i >= int(m_records.size()))
        throw CLocExc_BadNum(i);
    return m_records[std::size_t(i)];
}

template <class Record> Record& TLocMgrOf<Record>::At(int i)
{
    if (i < 0 || i >= int(m_records.size()))
        throw CLocExc_BadNum(i);
    return m_records[std::size_t(i)];
}

template <class Record> bool TLocMgrOf<Record>::Append(const Record& record)
{
    try {
        m_records.push_back(record);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The template bodies live in this source file, so a manager with a new record type needs its own
// line here or it will not link. The first line serves all the plain managers.
template class TLocMgrOf<TLocMgrData>;
template class TLocMgrOf<TGuitarChordRecord>;
template class TLocMgrOf<TKeySignRecord>;
template class TLocMgrOf<TTimeSignRecord>;
template class TLocMgrOf<TRestRecord>;
template class TLocMgrOf<TLongPedalRecord>;

void CLocMgrGuitar::Add(int stave, const TRect32& rect)
{
    // Held rectangles are already grown by 3, the new one is not. A frame first added with right
    // edge 100 is held as 103, so a new right edge from 99 to 107 counts as the same.
    for (const TLocMgrData& held : m_records)
        if (std::abs(held.rect.left - rect.left) < 5 && std::abs(held.rect.top - rect.top) < 5 &&
            std::abs(held.rect.right - rect.right) < 5 && std::abs(held.rect.bottom - rect.bottom) < 5)
            return;
    AddRecord(stave, TRect32{rect.left, rect.top, rect.right + 3, rect.bottom + 3}, 0);
}

bool CLocMgrGuitar::IsHit(TRect32& query) const
{
    for (const TLocMgrData& held : m_records) {
        TRect32 r = held.rect;
        // Only the copy is trimmed: a frame from 0 to 60 is tested from 10 down, but the query
        // receives the full held rectangle.
        r.top += (r.bottom - r.top) / 6;
        if (Rect32MeetsClosed(query, r)) {
            query = held.rect;
            return true;
        }
    }
    return false;
}

void CLocMgrGuitarChord::Add(int stave, const TRect32& rect, const CGuitarChunkData& chord)
{
    TGuitarChordRecord record;
    record.stave = stave;
    record.rect = rect;
    record.chord = chord;
    Append(record);
}

void CLocMgrGuitarChord::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TGuitarChordRecord& r = At(i);
    result.AddGuitarChord(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.chord, false, 0);
}

void CLocMgrClef::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    result.AddClef(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.value);
}

void CLocMgrClef::Erase(CBitmapEraser& eraser) const
{
    for (const TLocMgrData& r : m_records) {
        TRect32 rect = r.rect;
        // The code 1 passes; 129 reads as -127 and is erased without the margin. A passing clef 60
        // high is wiped 10 further at each end.
        if (std::int8_t(r.value) >= 0 && (r.value & 15) == 1) {
            const int grow = (rect.bottom - rect.top) / 6;
            rect.top -= grow;
            rect.bottom += grow;
        }
        eraser.EraseRect(rect);
    }
}

void CLocMgrKeySign::AddKey(int stave, bool flats, int count, const TRect16* rects)
{
    TKeySignRecord record;
    record.stave = stave;
    record.flats = flats;
    // A null array counts as no accidentals, and a negative count becomes 0; the record is stored
    // either way, with its rectangle left at the default.
    record.count = rects ? std::clamp(count, 0, kKeySignRects) : 0;
    for (int i = 0; i < record.count; ++i) {
        const TRect16& r = rects[i];
        record.accidentals[i] = r;
        const TRect32 wide{r.left, r.top, r.right, r.bottom};
        // The first rectangle is copied, because uniting it with the default one would draw the
        // default's edges into the box.
        if (i == 0)
            record.rect = wide;
        else
            unite(record.rect, wide);
    }
    Append(record);
}

void CLocMgrKeySign::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TKeySignRecord& r = At(i);
    result.AddKeySignature(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.flats ? 32 : 128,
                           r.count);
}

void CLocMgrKeySign::Erase(CBitmapEraser& eraser) const
{
    // Wipes sign by sign rather than the union, so ink between the accidentals stays. A key
    // without accidentals wipes nothing.
    for (const TKeySignRecord& r : m_records)
        for (int k = 0; k < r.count; ++k) {
            const TRect16& a = r.accidentals[k];
            eraser.EraseRect(TRect32{a.left, a.top, a.right, a.bottom});
        }
}

void CLocMgrTimeSign::Add(bool firstOfSystem, int stave, const TRect32& rect, int numerator, int denominator)
{
    // The record's own stave is the first one added, and it decides the sort place. `rects` and
    // `staves` run in parallel and must grow together, as `Commit` pairs them by index.
    if (firstOfSystem || m_records.empty()) {
        TTimeSignRecord record;
        record.stave = stave;
        record.rect = rect;
        record.numerator = numerator;
        record.denominator = denominator;
        record.rects.push_back(rect);
        record.staves.push_back(stave);
        Append(record);
        return;
    }
    TTimeSignRecord& last = m_records.back();
    // Only the last record can be joined, so the staves of a system must be added one after
    // another, its first stave leading. A 3/4 found after a 4/4 in the same system is dropped.
    if (last.numerator != numerator || last.denominator != denominator ||
        int(last.rects.size()) >= kTimeSignRects)
        return;
    last.rects.push_back(rect);
    last.staves.push_back(stave);
    unite(last.rect, rect);
}

void CLocMgrTimeSign::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TTimeSignRecord& record = At(i);
    // This moves the slot off the stave that `CommitAll` selected. The next time signature does
    // not depend on it, as each rectangle selects its own stave again; one that cannot be selected
    // is passed over.
    for (std::size_t k = 0; k < record.rects.size(); ++k) {
        if (!result.SelectStave(cursor, record.staves[k]))
            continue;
        const TRect32& r = record.rects[k];
        result.AddTimeSignature(cursor, r.left, r.top, r.right, r.bottom, record.numerator,
                                record.denominator);
    }
}

void CLocMgrTimeSign::Erase(CBitmapEraser& eraser) const
{
    for (const TTimeSignRecord& record : m_records)
        for (const TRect32& r : record.rects)
            eraser.EraseRect(r);
}

void CLocMgrRest::Add(int stave, const TRect32& rect, int kind)
{
    // Touching rests, or overlapping ones of different kinds, are both kept; the stave is not
    // compared.
    for (const TRestRecord& held : m_records)
        if (held.value == kind && meetsOpen(held.rect, rect))
            return;
    TRestRecord record;
    record.stave = stave;
    record.rect = rect;
    record.value = kind;
    Append(record);
}

int CLocMgrRest::CountDots(IRestMarks& marks, const TLocMgrData& rest, int interline, int limit, int after)
{
    const int i = interline;
    // Gaps are measured from `from`, while the window still opens near the rest's own edge, so a
    // dot lying before `after` is found as well.
    int from = std::max<int>(rest.rect.right, after);
    // With an interline of 20 and a rest ending at 100, the window runs from 106 to 24 past
    // `from`, and starts 6 above the rest. Dots of 4 to 14 are asked for.
    TRect32 window{rest.rect.right + 3 * i / 10, rest.rect.top - 3 * i / 10,
                   std::min(from + 12 * i / 10, limit), rest.rect.bottom};
    int dots = 0;
    TRect32 dot;
    // For an interline of 20 a gap of 11 passes (220 is not above 220) and 12 fails. Once `limit`
    // leaves no width in the window, the count ends too.
    while (dots < 3 && window.right > window.left && marks.FindDot(window, 2 * i / 10, 7 * i / 10, dot)) {
        // The engraver sets a dot about a third of a space past the head, rest or dot before it; a speck of
        // dirt farther out is no dot.
        if (20 * (dot.left - from) > 11 * i)
            break;
        from = dot.right;
        ++dots;
        // A dot that does not move the window on ends the count, so the search always advances.
        if (dot.right <= window.left)
            break;
        window.left = dot.right;
        window.right = std::min(dot.right + 12 * i / 10, limit);
    }
    return dots;
}

void CLocMgrRest::Commit(int i, CRecogPageResult& result, int cursor)
{
    TRestRecord& r = At(i);
    int fermata = 0, dots = 0;
    if (m_marks) {
        TRect32 found;
        // The found rectangle is kept in the record only for the answers 4 and 8; any other leaves
        // it empty and sets no fermata below.
        fermata = m_marks->FindFermata(r, found);
        if (fermata == 4 || fermata == 8)
            r.fermata = found;
        const int interline = m_marks->Interline(r.stave);
        // Some engravers set the dot past the rest sign's advance, a quarter space beyond its ink, in the
        // column of the dots of the notes beside it.
        if (interline > 0)
            dots = CountDots(*m_marks, r, interline, std::numeric_limits<int>::max(),
                             r.rect.right + interline / 4);
    }
    CRestChunk* rest = result.AddRest(cursor, (r.rect.left + r.rect.right) / 2, r.value, dots, r.rect.left,
                                      r.rect.top, r.rect.right, r.rect.bottom);
    // The fermata needs the chunk that `AddRest` returns, so a null one goes without. Above (4)
    // becomes -1, below (8) becomes 1.
    if (rest && (fermata == 4 || fermata == 8))
        rest->SetFermata(fermata == 4 ? -1 : 1);
}

void CLocMgrBarline::Add(int stave, const TRect32& rect)
{
    // Searches from the end, so barlines arriving in order need a single comparison. One with the
    // same stave and left edge as a held record goes in before it. The inherited `Sort` would turn
    // each stave's order to right to left.
    auto at = m_records.end();
    while (at != m_records.begin()) {
        const TLocMgrData& before = *(at - 1);
        if (before.stave < stave || (before.stave == stave && before.rect.left < rect.left))
            break;
        --at;
    }
    try {
        m_records.insert(at, TLocMgrData{stave, rect, 0});
    } catch (const std::bad_alloc&) {
    }
}

void CLocMgrJumps::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    // Only the low byte holds the letter; any letter but S and C adds nothing to the result.
    const int letter = r.value & 0xff;
    const int kind = letter == 'S' ? 6 : letter == 'C' ? 8 : 0;
    if (kind)
        result.AddJumpMark(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, kind);
}

void CLocMgrMultiMeasureRests::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    result.SetMultiRestCount(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.value);
}

void CLocMgrGraceNotes::Add(int stave, const TRect32& rect, int value)
{
    // Neither stave nor value is compared, so the first grace note found at a place stays.
    for (const TLocMgrData& held : m_records)
        if (meetsOpen(held.rect, rect))
            return;
    AddRecord(stave, rect, value);
}

void CLocMgrGraceNotes::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    result.AddGraceNote(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.value);
}

void CLocMgrMeasureRepeat::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    // Only the low byte decides the flag: a value of 256 gives false.
    result.SetMeasureRepeat(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom,
                            (r.value & 0xff) != 0);
}

void CLocMgrLongPedal::Add(int stave, const TRect32& rect, const std::vector<int>& marks)
{
    TLongPedalRecord record;
    record.stave = stave;
    record.rect = rect;
    // Copying the marks can run out of memory before `Append` is reached, so it has its own guard;
    // the pedal is then dropped whole, not stored without its marks.
    try {
        record.marks = marks;
    } catch (const std::bad_alloc&) {
        return;
    }
    Append(record);
}

void CLocMgrLongPedal::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLongPedalRecord& r = At(i);
    result.AddLongPedal(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.marks);
}

bool CLocMgrLongPedal::IsHit(const TRect32& query) const
{
    for (const TLongPedalRecord& r : m_records)
        if (meetsOpen(query, r.rect))
            return true;
    return false;
}
