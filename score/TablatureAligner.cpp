/*
 * Gives a tablature staff the rhythm of a notation staff that holds the same music. StavesMatch
 * collects pitch profiles per measure and links matching columns as partners; Align adds links by
 * position and then, measure by measure, copies durations, voices, beams and tuplets, adds hidden
 * rests and times the frets left without a partner. The partner links in m_tablature and
 * m_notation carry the result from step to step. m_beams and m_tuplets map the id of a notation
 * beam or tuplet to its mirror in the tablature, so that all stems under one share one mirror,
 * even across measures.
 */
#include "score/TablatureAligner.h"

#include "elements/BeamChunkData.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteBaseChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/OpNoteHeadChgStem.h"
#include "elements/RestChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

// The remainder of a negative number is negative in C++, so 12 is added before the second one: -1
// gives 11.
int pitchClass(int pitch)
{
    return ((pitch % 12) + 12) % 12;
}

// One unit before or after a position, kept inside the measure.
std::uint32_t unitBefore(std::uint32_t position)
{
    return position > 0 ? position - 1 : 0;
}

std::uint32_t unitAfter(std::uint32_t position)
{
    return std::min<std::uint32_t>(position + 1, CMeasureChunk::kMeasureEnd);
}

// Moves an anchor to the position of the measure, carrying it over when it lies in another.
void placeAnchor(CUndoTransaction* transaction, CLongChunkEnd* anchor, CMeasure* measure,
                 std::uint32_t position)
{
    if (anchor->GetMeasure() != measure)
        anchor->ChangeMeasure(transaction, measure);
    anchor->MoveTo(transaction, position);
}

// Which pitch groups of two partner columns take each other's grouping: lowest with lowest while both
// columns hold as many; otherwise each fret first finds a note of its pitch class, so that a second voice's
// note (or a stray head) the tablature does not hold takes no fret's place, and the rest pair in order.
std::vector<std::pair<size_t, size_t>> tablatureAlignerGroupPairs(const CEventPitchProfile& tablature,
                                                                  const CEventPitchProfile& notation)
{
    // Example: tablature pitches 48 and 52 against notation 55, 60 and 64 give the pairs (0,1) and
    // (1,2), leaving 55 out; pairing by order alone would have put 48 with 55. Both profiles must
    // be sorted, since equal counts are paired by index.
    const std::vector<CPitchGroup>& x = tablature.GetGroups();
    const std::vector<CPitchGroup>& y = notation.GetGroups();
    std::vector<std::pair<size_t, size_t>> pairs;
    if (x.size() == y.size()) {
        for (size_t g = 0; g < x.size(); ++g)
            pairs.emplace_back(g, g);
        return pairs;
    }
    std::vector<bool> tablatureTaken(x.size()), notationTaken(y.size());
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = 0; j < y.size(); ++j)
            if (!notationTaken[j] && pitchClass(x[i].GetPitch()) == pitchClass(y[j].GetPitch())) {
                pairs.emplace_back(i, j);
                tablatureTaken[i] = notationTaken[j] = true;
                break;
            }
    // j never goes back, so the leftovers of both sides pair in ascending order; once the notation
    // runs out, the remaining frets stay unpaired.
    size_t j = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (tablatureTaken[i])
            continue;
        while (j < y.size() && notationTaken[j])
            ++j;
        if (j == y.size())
            break;
        pairs.emplace_back(i, j);
        notationTaken[j] = true;
    }
    // The second pass appended its pairs behind those of the first; sorting restores the order
    // from the lowest tablature group up.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Digits a scan easily turns into others, as {read, printed}: a thickening closes the open sides of a 3 and
// a 5 into an 8 and a 6, a thinning opens them again.
constexpr std::pair<int, int> kLookAlikeDigits[] = {{8, 3}, {6, 5}, {3, 8}, {5, 6}};

// A fret whose pitch class is not that of the notation note it pairs with, but would be with its last digit
// read as the look-alike digit, takes that digit: the notation above reads the same music in heads.
void tablatureAlignerMendLookAlike(CUndoTransaction* transaction, CTabulatureNoteChunk& fret, int pitch)
{
    // Example: an 8 sounding 48 under a notation pitch of 43 gives delta 7. Reading 3 for 8 shifts
    // the pitch by -5, which is also class 7, so the fret becomes 3.
    const int read = fret.GetFret();
    const int delta = pitchClass(pitch - fret.GetMidiPitch(false));
    if (delta == 0 || read < 0)
        return;
    for (const auto& [from, to] : kLookAlikeDigits)
        if (read % 10 == from && pitchClass(to - from) == delta) {
            // Only the last digit is replaced: 18 becomes 18 - 8 + 3 = 13.
            fret.ChangeParam(transaction, CTabulatureNoteChunk::kParamFret, read - from + to);
            return;
        }
}

// A column whose elements stand in a tuplet.
bool tablatureAlignerInTuplet(const CVerticalEventChunk& event)
{
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (const CDurationChunk* element = event.GetVoiceElement(slot);
            element && !element->GetTuplets().empty())
            return true;
    return false;
}

// A column of rests alone.
bool tablatureAlignerRestsOnly(const CVerticalEventChunk& event)
{
    bool any = false;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (const CDurationChunk* element = event.GetVoiceElement(slot)) {
            if (!dynamic_cast<const CRestChunk*>(element))
                return false;
            any = true;
        }
    // A column without any element is not a column of rests: any is still false then.
    return any;
}

} // namespace

// The front note stands for the whole group in AlignMeasure, so this order decides which rhythm is
// taken: higher duration code first, then fewer dots. A note without an owner counts as code 0.
void CPitchGroup::Sort()
{
    std::stable_sort(m_notes.begin(), m_notes.end(), [](const CNoteBaseChunk* a, const CNoteBaseChunk* b) {
        const CDurationChunk* x = a->GetOwner();
        const CDurationChunk* y = b->GetOwner();
        const int codeX = x ? x->GetDurationCode() : 0;
        const int codeY = y ? y->GetDurationCode() : 0;
        if (codeX != codeY)
            return codeX > codeY;
        return (x ? x->GetDots() : 0) < (y ? y->GetDots() : 0);
    });
}

// Groups are formed by exact pitch: unisons share one, while octaves stay apart although they have
// the same pitch class.
void CEventPitchProfile::AddNote(CNoteBaseChunk* note)
{
    const int pitch = note->GetMidiPitch(false);
    for (CPitchGroup& group : m_groups)
        if (group.GetPitch() == pitch) {
            group.Notes().push_back(note);
            return;
        }
    m_groups.emplace_back(pitch);
    m_groups.back().Notes().push_back(note);
}

// Matches takes the first and last group for the lowest and highest pitch, and the pairing of
// groups goes by index, so both depend on this order.
void CEventPitchProfile::Sort()
{
    for (CPitchGroup& group : m_groups)
        group.Sort();
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const CPitchGroup& a, const CPitchGroup& b) { return a.GetPitch() < b.GetPitch(); });
}

// A successful test also links the two profiles. A profile that already has a partner fails, which
// keeps links one to one and lets MeasuresMatch run a second pass without counting a pair twice.
bool CEventPitchProfile::Matches(CEventPitchProfile& x, CEventPitchProfile& y)
{
    if (x.m_partner || y.m_partner)
        return false;
    const size_t nx = x.m_groups.size();
    const size_t ny = y.m_groups.size();
    bool match = false;
    // With one or two pitches on each side, a single shared outer pitch class is enough, even
    // lowest against highest, so a lone C matches a column of E and C.
    if (nx >= 1 && nx <= 2 && ny >= 1 && ny <= 2) {
        const int xLow = pitchClass(x.m_groups.front().GetPitch());
        const int xHigh = pitchClass(x.m_groups.back().GetPitch());
        const int yLow = pitchClass(y.m_groups.front().GetPitch());
        const int yHigh = pitchClass(y.m_groups.back().GetPitch());
        match = xLow == yLow || xHigh == yHigh || xLow == yHigh || xHigh == yLow;
    }
    // Larger columns may differ in a third of their groups, rounded down: one of three to five,
    // two of six. Two columns without notes have nothing that differs and match as well.
    if (!match && nx == ny) {
        size_t differing = 0;
        for (size_t i = 0; i < nx; ++i)
            if (pitchClass(x.m_groups[i].GetPitch()) != pitchClass(y.m_groups[i].GetPitch()))
                ++differing;
        match = differing <= nx / 3;
    }
    if (match) {
        x.m_partner = &y;
        y.m_partner = &x;
    }
    return match;
}

// Overwrites whatever partners the two had without releasing the old ones, so callers must check
// first that both are free.
void CEventPitchProfile::Link(CEventPitchProfile& x, CEventPitchProfile& y)
{
    x.m_partner = &y;
    y.m_partner = &x;
}

// Links frets whose pitches did not match but whose position leaves little doubt. Grace columns
// take no part on either side.
void CTablatureAligner::PartnerByPlace(CEventProfileList& x, CEventProfileList& y)
{
    const auto placed = [](const CEventPitchProfile& profile) {
        const CVerticalEventChunk* event = profile.GetEvent();
        return event && !event->GetGrace();
    };
    const auto place = [](const CEventPitchProfile* profile) {
        return std::int64_t(profile->GetEvent()->GetPosition());
    };
    // Partnered and empty columns are kept in the list, so that the nearest column found is really
    // the nearest; if it turns out to be unusable, the fret stays alone instead of going to one
    // farther off.
    std::vector<CEventPitchProfile*> columns;
    for (const auto& profile : y)
        if (placed(*profile))
            columns.push_back(profile.get());
    for (const auto& fret : x) {
        if (fret->GetPartner() || fret->GetGroups().empty() || !placed(*fret) || columns.empty())
            continue;
        const std::int64_t at = place(fret.get());
        size_t best = 0;
        for (size_t j = 1; j < columns.size(); ++j)
            if (std::llabs(place(columns[j]) - at) < std::llabs(place(columns[best]) - at))
                best = j;
        CEventPitchProfile& column = *columns[best];
        if (column.GetPartner() || column.GetGroups().empty())
            continue;
        std::int64_t gap = INT64_MAX;
        if (best > 0)
            gap = place(&column) - place(columns[best - 1]);
        if (best + 1 < columns.size())
            gap = std::min(gap, place(columns[best + 1]) - place(&column));
        // The offset must be under a third of the distance to the closer neighbouring column: with
        // a gap of 300, an offset of 99 links and 100 does not. A lone column has no gap and links
        // at any distance.
        if (gap == INT64_MAX || 3 * std::llabs(place(&column) - at) < gap)
            CEventPitchProfile::Link(*fret, column);
    }
}

// Walks both lists from the front, then from the back. With equal lengths the first mismatch ends
// a pass; otherwise one column of the longer list may be skipped. For five columns against four,
// where the third of the five is extra, the pass links two, skips one and links the last two.
// Links made here remain even when the result is false.
bool CTablatureAligner::MeasuresMatch(CEventProfileList& x, CEventProfileList& y)
{
    const std::int64_t sx = static_cast<std::int64_t>(x.size());
    const std::int64_t sy = static_cast<std::int64_t>(y.size());
    const std::int64_t m = std::min(sx, sy);
    std::int64_t count = 0;
    std::int64_t i = 0;
    std::int64_t j = 0;
    int failures = 0;
    while (i < sx && j < sy && count < m) {
        if (CEventPitchProfile::Matches(*x[static_cast<size_t>(i)], *y[static_cast<size_t>(j)])) {
            ++count;
            ++i;
            ++j;
            continue;
        }
        if (++failures == 2 || sx == sy)
            break;
        (sx > sy ? i : j) += 1;
    }
    // A measure whose shorter list has at most one column passes here without any match, since m -
    // 1 is then 0 or less.
    if (count >= m - 1)
        return true;
    // The backward pass reaches the columns behind a mismatch. Of six against six with only the
    // third differing, the first pass links two and this one three, which meets the limit of four.
    i = sx - 1;
    j = sy - 1;
    failures = 0;
    while (i >= 0 && j >= 0 && count < m) {
        if (CEventPitchProfile::Matches(*x[static_cast<size_t>(i)], *y[static_cast<size_t>(j)])) {
            ++count;
            --i;
            --j;
            continue;
        }
        if (++failures == 2 || sx == sy)
            break;
        (sx > sy ? i : j) -= 1;
    }
    // The second condition matters for two columns, where m - 2 is 0: without it a measure with no
    // match at all would pass.
    return count >= m - 2 && count >= m / 2;
}

// Refills both profile lists, which drops the links of an earlier call, and more than half of the
// tablature's measures must match: three of four, or three of five. Measures the notation does not
// have count against it.
bool CTablatureAligner::StavesMatch(CStaff& tablature, CStaff& notation)
{
    tablature.CollectVoiceRecords(m_tablature);
    notation.CollectVoiceRecords(m_notation);
    const size_t measures = std::min(m_tablature.size(), m_notation.size());
    int matching = 0;
    for (size_t i = 0; i < measures; ++i)
        if (MeasuresMatch(m_tablature[i], m_notation[i]))
            ++matching;
    return matching > tablature.GetMeasureCount() / 2;
}

bool CTablatureAligner::Align(CUndoTransaction* transaction, CStaff& tablature, CStaff& notation)
{
    // Profiles left by an earlier StavesMatch are used as they stand and its verdict is not asked
    // for again, so a caller that ran it must heed the result itself.
    if (m_tablature.empty() && m_notation.empty() && !StavesMatch(tablature, notation))
        return false;
    for (size_t i = 0; i < m_tablature.size(); ++i) {
        const CEventProfileList& list = m_tablature[i];
        // Comes before the count, so that links made by position help the measure reach the limit
        // below.
        if (i < m_notation.size())
            PartnerByPlace(m_tablature[i], m_notation[i]);
        const auto partnered = static_cast<std::int64_t>(std::count_if(
            list.begin(), list.end(), [](const auto& profile) { return profile->GetPartner(); }));
        // At most two columns may lack a partner: a list of six needs four links, and one of two
        // or fewer always goes on.
        if (partnered < static_cast<std::int64_t>(list.size()) - 2)
            continue;
        const int index = static_cast<int>(i);
        CMeasure* measure = index < tablature.GetMeasureCount() ? tablature.GetMeasureAt(index) : nullptr;
        CMeasure* partner = index < notation.GetMeasureCount() ? notation.GetMeasureAt(index) : nullptr;
        // The order matters: TrimOwnTuplets can tell the tablature's own tuplets from mirrors only
        // once AlignMeasure has registered these, and TimeUnpartneredFrets measures times that
        // depend on the durations and rests set before it. Each step returns at once on a null
        // tablature measure.
        AlignMeasure(transaction, measure, partner, i);
        TrimOwnTuplets(transaction, measure, i);
        AddNotationRests(transaction, measure, i);
        TimeUnpartneredFrets(transaction, measure, partner, i);
    }
    // The spanners are collected anew so that the mirrors just made are arranged too. The loop
    // runs over a copy, so it does not depend on the staff's list staying unchanged.
    tablature.RebuildSpanners();
    for (CLongChunkData* data : std::vector<CLongChunkData*>(tablature.GetSpanners()))
        data->Arrange();
    tablature.ComputeEventTimes();
    return true;
}

// Each pair of pitch groups is handled through its front notes. The fret's digit is mended first,
// then its voice is settled, and only then does its stem take duration, dots, beam and tuplets,
// because the voice change can put the note on another stem.
void CTablatureAligner::AlignMeasure(CUndoTransaction* transaction, CMeasure* tablature, CMeasure* notation,
                                     size_t index)
{
    if (!tablature || !notation || index >= m_tablature.size())
        return;
    CStaff* staff = tablature->GetStaff();
    for (const auto& x : m_tablature[index]) {
        const CEventPitchProfile* y = x->GetPartner();
        if (!y || x->GetGroups().empty())
            continue;
        for (const auto& [tg, ng] : tablatureAlignerGroupPairs(*x, *y)) {
            auto* t = dynamic_cast<CTabulatureNoteChunk*>(x->GetGroups()[tg].Notes().front());
            const CNoteBaseChunk* n = y->GetGroups()[ng].Notes().front();
            CTabulatureStemChunk* stem = t ? t->GetStem() : nullptr;
            const CDurationChunk* partner = n ? n->GetOwner() : nullptr;
            CVerticalEventChunk* event = stem ? stem->GetVerticalEvent() : nullptr;
            if (!event || !partner || event->GetMeasure() != tablature)
                continue;
            tablatureAlignerMendLookAlike(transaction, *t, n->GetMidiPitch(false));

            // A fret whose notation note is in slot 1 follows it there. A stem with this note
            // alone moves whole into a free slot; otherwise only the head is transferred, so that
            // the other notes of the chord keep their voice.
            if (partner->GetVoiceSlot() == 1 && stem->GetVoiceSlot() != 1) {
                CDurationChunk* second = event->GetVoiceElement(1);
                if (!second && stem->GetNotes().size() == 1) {
                    stem->ChangeVoice(transaction, 1);
                } else if (!second || second->GetTag() == stem->GetTag()) {
                    // A rest or a standard stem in the slot would lose the note: it stays where it is.
                    auto* target =
                        CTabulatureStemChunk::CreateInVoice(transaction, event, 1, stem->GetDurationCode());
                    if (target) {
                        if (transaction->KeepsUndo())
                            transaction->Execute(new COpNoteHeadChgStem(t, target));
                        else
                            COpNoteHeadChgStem::Apply(t, target);
                        // When the head that left was the last one, its old stem would remain in
                        // the column without a note.
                        if (stem->GetNotes().empty())
                            stem->Delete(transaction, 0);
                    }
                }
                // Read again because the note may now hang on the stem in slot 1, and the rhythm
                // must go to that one.
                stem = t->GetStem();
                if (!stem)
                    continue;
            }
            // A stem in another voice than the notation note keeps its own rhythm, as it would
            // otherwise get the duration of a foreign voice.
            if (partner->GetVoiceSlot() != stem->GetVoiceSlot())
                continue;
            stem->ChangeDurationCode(transaction, partner->GetDurationCode());
            stem->ChangeDots(transaction, partner->GetDots(), false);

            if (CBeamChunkData* beam = partner->GetBeam(); beam && !stem->GetBeam() && staff) {
                // The reference points into the map, so the beam made for the first stem is found
                // again by the later ones. If creation fails the entry stays null and the next
                // stem tries again.
                CBeamChunkData*& mirror = m_beams[beam->GetId()];
                if (!mirror)
                    mirror = CBeamChunkData::CreateInStaff(transaction, staff);
                if (mirror)
                    mirror->AssociateChunk(transaction, stem);
            }
            const std::uint32_t position = stem->GetPosition();
            for (CTupletChunkData* tuplet : std::vector<CTupletChunkData*>(partner->GetTuplets())) {
                // A stem already in a tuplet of this ratio that the tablature brought along needs
                // no mirror; a second one around it would apply the ratio twice.
                if (HoldsOwnTuplet(*stem, *tuplet))
                    continue;
                CTupletChunkData*& mirror = m_tuplets[tuplet->GetId()];
                if (!mirror) {
                    // The span starts out just wide enough for this stem, one unit to each side,
                    // and further stems widen it. For stems at 100 and 200 it runs from 99 to 101,
                    // then to 201.
                    mirror = CTupletChunkData::CreateSpan(transaction, tablature, unitBefore(position),
                                                          tablature, unitAfter(position));
                    if (mirror) {
                        mirror->SetData(tuplet->GetActual(), tuplet->GetNormal(), tuplet->GetLabel());
                        mirror->SetHidden(tuplet->IsHidden());
                    }
                    continue;
                }
                CLongChunkEnd* begin = mirror->GetBeginAnchor();
                CLongChunkEnd* end = mirror->GetEndAnchor();
                // Measure index in the upper 32 bits and position in the lower give one number
                // that orders places across barlines: any position in measure 2 lies after all
                // those in measure 1.
                const std::uint64_t key =
                    stem->GetMeasure() ? (std::uint64_t(tablature->GetIndex()) << 32) | position : 0;
                const auto keyOf = [](const CLongChunkEnd* anchor) {
                    const CMeasure* measure = anchor->GetMeasure();
                    return measure ? (std::uint64_t(measure->GetIndex()) << 32) | anchor->GetPosition() : 0;
                };
                // Equality counts too, here and for the end: an anchor exactly on the stem is
                // pushed one unit out, so that the stem lies inside the span.
                if (begin && key <= keyOf(begin))
                    placeAnchor(transaction, begin, tablature, unitBefore(position));
                if (end && key >= keyOf(end))
                    placeAnchor(transaction, end, tablature, unitAfter(position));
            }
        }
    }
}

// Translates a notation position into the tablature's spacing, using partner columns as fixed
// points. With partners 100 to 120 and 200 to 260, position 150 becomes 120 + 50 * 140 / 100 =
// 190. Outside the partners the nearest one's offset applies: 230 becomes 290. Without partners
// the position comes back unchanged.
std::int64_t CTablatureAligner::TablaturePlace(size_t index, std::int64_t notation) const
{
    if (index >= m_tablature.size())
        return notation;
    std::vector<std::pair<std::int64_t, std::int64_t>> partners; // notation place, tablature place
    for (const auto& x : m_tablature[index]) {
        const CEventPitchProfile* y = x->GetPartner();
        const CVerticalEventChunk* fret = x->GetEvent();
        const CVerticalEventChunk* column = y ? y->GetEvent() : nullptr;
        if (fret && column && !fret->GetGrace() && !column->GetGrace())
            partners.emplace_back(column->GetPosition(), fret->GetPosition());
    }
    if (partners.empty())
        return notation;
    std::sort(partners.begin(), partners.end());
    // The smallest second value makes the search stop at the first partner at or after the
    // position, whatever its tablature place. The partner before it therefore lies strictly
    // earlier, and n1 - n0 below cannot be 0.
    const auto next = std::lower_bound(partners.begin(), partners.end(), std::make_pair(notation, INT64_MIN));
    std::int64_t place = 0;
    if (next == partners.begin() || next == partners.end()) {
        const auto& nearest = next == partners.end() ? partners.back() : partners.front();
        place = nearest.second + notation - nearest.first;
    } else {
        const auto& [n0, t0] = *(next - 1);
        const auto& [n1, t1] = *next;
        place = t0 + (notation - n0) * (t1 - t0) / (n1 - n0);
    }
    return std::clamp<std::int64_t>(place, 0, CMeasureChunk::kMeasureEnd);
}

// Gives the tablature a hidden rest for each voice of a notation column that has no counterpart.
// Unpartnered rest columns are always carried over; columns of notes only when no fret stands
// nearest to them and they are in no tuplet.
void CTablatureAligner::AddNotationRests(CUndoTransaction* transaction, CMeasure* tablature, size_t index)
{
    if (!tablature || index >= m_notation.size() || index >= m_tablature.size())
        return;
    const auto placed = [](const CVerticalEventChunk* event) { return event && !event->GetGrace(); };
    // Both lists are filled before anything is inserted, so the new columns influence neither the
    // translated places nor the search for the nearest.
    std::vector<std::int64_t> columns, frets;
    for (const auto& y : m_notation[index])
        if (placed(y->GetEvent()))
            columns.push_back(TablaturePlace(index, std::int64_t(y->GetEvent()->GetPosition())));
    for (const auto& x : m_tablature[index])
        if (placed(x->GetEvent()))
            frets.push_back(std::int64_t(x->GetEvent()->GetPosition()));
    // The notation columns a fret column stands under: the one nearest to it.
    std::vector<bool> fretted(columns.size());
    for (const std::int64_t at : frets) {
        size_t nearest = 0;
        for (size_t j = 1; j < columns.size(); ++j)
            if (std::llabs(columns[j] - at) < std::llabs(columns[nearest] - at))
                nearest = j;
        if (!columns.empty())
            fretted[nearest] = true;
    }
    size_t k = 0;
    for (const auto& y : m_notation[index]) {
        const CVerticalEventChunk* column = y->GetEvent();
        if (!placed(column))
            continue;
        // k counts the placed columns just as columns was filled, so it must advance before any
        // column is skipped, or the later ones would read a wrong place.
        const size_t at = k++;
        // A column of notes no fret stands under lost its frets to the scan: hidden rests keep the times of
        // the frets after it (a tuplet's notes would need their tuplet, and are left alone).
        if (y->GetPartner() ||
            (!tablatureAlignerRestsOnly(*column) && (fretted[at] || tablatureAlignerInTuplet(*column))))
            continue;
        // The new column gets no profile in m_tablature, so TimeUnpartneredFrets does not take it
        // for a fret without a partner.
        CVerticalEventChunk* event = InsertVerticalEvent(transaction, tablature, std::uint32_t(columns[at]));
        for (int slot = 0; event && slot < CVerticalEventChunk::kSlots; ++slot) {
            const CDurationChunk* element = column->GetVoiceElement(slot);
            CRestChunk* copy =
                element ? CRestChunk::CreateInVoice(transaction, event, slot, element->GetDurationCode())
                        : nullptr;
            if (!copy)
                continue;
            copy->ChangeDots(transaction, element->GetDots(), false);
            copy->ChangeHidden(transaction, true);
        }
    }
}

// Tries each code from 1 up to the first invalid one, plain and with one dot. If a code lasts 100
// plain and 150 dotted and the next longer value is 200, a length of 180 gives that code with a
// dot. When nothing fits, code and dots are left untouched.
bool CTablatureAligner::LongestValueWithin(std::int32_t length, std::int32_t& code, std::int32_t& dots)
{
    std::int32_t best = 0;
    for (std::int32_t c = 1; CDurationChunk::IsValidCode(c); ++c)
        for (std::int32_t d = 0; d <= 1; ++d) {
            const std::int32_t value = CDurationChunk::DottedDurationToTime(c, d);
            if (value <= length && value > best) {
                best = value;
                code = c;
                dots = d;
            }
        }
    return best > 0;
}

// A fret without a partner lasts until the next notation column after it, or to the end of the
// measure. If it starts at 400 and that column at 600, it takes the longest value within 200.
void CTablatureAligner::TimeUnpartneredFrets(CUndoTransaction* transaction, CMeasure* tablature,
                                             const CMeasure* notation, size_t index)
{
    if (!tablature || !notation || index >= m_tablature.size())
        return;
    // The stems of a fret column take the longest note value within the length.
    const auto last = [&](CVerticalEventChunk* event, std::int64_t length) {
        std::int32_t code = 0, dots = 0;
        if (length <= 0 || length > INT32_MAX || !LongestValueWithin(std::int32_t(length), code, dots))
            return;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(event->GetVoiceElement(slot))) {
                stem->ChangeDurationCode(transaction, code);
                stem->ChangeDots(transaction, dots, false);
            }
        // The new duration shifts what follows, and the next lone fret measures from its own time,
        // so times are refreshed after each change.
        tablature->ComputeEventTimes();
    };
    // The steps before changed durations and inserted rests, so the old event times cannot be
    // relied on here.
    tablature->ComputeEventTimes();
    std::vector<CVerticalEventChunk*> alone;
    for (const auto& x : m_tablature[index]) {
        CVerticalEventChunk* event = x->GetEvent();
        if (x->GetPartner() || x->GetGroups().empty() || !event || event->GetGrace() ||
            event->GetMeasure() != tablature)
            continue;
        alone.push_back(event);
        std::int64_t until = notation->GetMeasureLength();
        // Columns are compared by their place translated into the tablature, since the two staves
        // may be spaced differently; the time then comes from the notation. Grace columns and
        // those with a negative time do not end a fret.
        for (const CVerticalEventChunk* column : notation->GetVerticalEvents())
            if (!column->GetGrace() && column->GetTime() >= 0 &&
                TablaturePlace(index, column->GetPosition()) > std::int64_t(event->GetPosition())) {
                until = column->GetTime();
                break;
            }
        last(event, until - event->GetTime());
    }
    // The notation lost the note above a lone fret as well when the measure still falls short and its
    // spacing leaves room for a column there: that fret takes what is missing.
    const std::int64_t missing = std::int64_t(notation->GetMeasureLength()) - tablature->GetUsedLength();
    // With several lone frets nothing shows which one is short, so only a single one is extended.
    // The first occupied slot gives its present length: 100 with 100 missing asks for 200.
    if (alone.size() == 1 && missing > 0 && LeavesRoomAt(*notation, alone.front()->GetPosition()))
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* stem = alone.front()->GetVoiceElement(slot)) {
                last(alone.front(), stem->GetLength(true) + missing);
                break;
            }
}

// Tells whether the notation's spacing at this position is wide enough to have held another
// column, judged against the measure's usual gap.
bool CTablatureAligner::LeavesRoomAt(const CMeasure& notation, std::uint32_t position)
{
    std::vector<std::int64_t> places;
    for (const CVerticalEventChunk* column : notation.GetVerticalEvents())
        if (!column->GetGrace())
            places.push_back(column->GetPosition());
    std::sort(places.begin(), places.end());
    // Two columns have only one gap and nothing to compare it with, so the answer is yes.
    if (places.size() < 3)
        return true;
    std::vector<std::int64_t> gaps;
    for (size_t k = 1; k < places.size(); ++k)
        gaps.push_back(places[k] - places[k - 1]);
    // The middle gap is used rather than the average, so that one very wide gap, the kind being
    // looked for, does not raise the measure it is judged by.
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    const std::int64_t usual = gaps[gaps.size() / 2];
    const auto next = std::upper_bound(places.begin(), places.end(), std::int64_t(position));
    // Before the first column or after the last the fret stands in room of the measure's own.
    if (next == places.begin() || next == places.end())
        return true;
    // One and a half times the usual gap is enough, written in whole numbers: with a usual gap of
    // 200 the one around the position must reach 300.
    return 2 * (*next - *(next - 1)) >= 3 * usual;
}

// Narrows tuplets the tablature already had to the frets whose partner column is in a tuplet of
// the same ratio. Tuplets without any such fret get no entry in spans and stay as they are.
void CTablatureAligner::TrimOwnTuplets(CUndoTransaction* transaction, CMeasure* tablature, size_t index)
{
    if (!tablature || index >= m_tablature.size())
        return;
    // Whether a column holds an element in a tuplet of the ratio.
    const auto inTuplet = [](const CVerticalEventChunk* column, const CTupletChunkData& ratio) {
        for (int slot = 0; column && slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = column->GetVoiceElement(slot))
                for (const CTupletChunkData* tuplet : element->GetTuplets())
                    if (tuplet->GetActual() == ratio.GetActual() && tuplet->GetNormal() == ratio.GetNormal())
                        return true;
        return false;
    };
    // All spans are complete before the first anchor moves, because moving one could change which
    // stems belong to a tuplet while they are still being read.
    std::map<CTupletChunkData*, std::pair<std::uint32_t, std::uint32_t>> spans;
    for (const auto& x : m_tablature[index]) {
        const CEventPitchProfile* y = x->GetPartner();
        const CVerticalEventChunk* event = x->GetEvent();
        if (!y || !event || event->GetMeasure() != tablature)
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const CDurationChunk* stem = event->GetVoiceElement(slot);
            if (!stem)
                continue;
            for (CTupletChunkData* own : stem->GetTuplets()) {
                if (!HoldsOwnTuplet(*stem, *own) || !inTuplet(y->GetEvent(), *own))
                    continue;
                const std::uint32_t position = event->GetPosition();
                const auto [it, added] = spans.try_emplace(own, position, position);
                it->second.first = std::min(it->second.first, position);
                it->second.second = std::max(it->second.second, position);
            }
        }
    }
    for (const auto& [own, span] : spans) {
        CLongChunkEnd* begin = own->GetBeginAnchor();
        CLongChunkEnd* end = own->GetEndAnchor();
        // Anchors only move inward, and only those in this measure, so a tuplet reaching across a
        // barline keeps its far end. For frets from 100 to 300, a begin at 40 goes to 99 and an
        // end at 500 to 301.
        if (begin && begin->GetMeasure() == tablature && begin->GetPosition() < unitBefore(span.first))
            placeAnchor(transaction, begin, tablature, unitBefore(span.first));
        if (end && end->GetMeasure() == tablature && end->GetPosition() > unitAfter(span.second))
            placeAnchor(transaction, end, tablature, unitAfter(span.second));
    }
}

// A tuplet counts as the tablature's own when it is not among the mirrors in m_tuplets, so the
// answer depends on each mirror being entered there when it is made. Both parts of the ratio must
// agree: 6 to 4 is not taken for 3 to 2.
bool CTablatureAligner::HoldsOwnTuplet(const CDurationChunk& stem, const CTupletChunkData& tuplet) const
{
    for (const CTupletChunkData* own : stem.GetTuplets()) {
        // The ratio first: only a tuplet of the same ratio needs the search through the mirrors made.
        if (own->GetActual() != tuplet.GetActual() || own->GetNormal() != tuplet.GetNormal())
            continue;
        if (std::none_of(m_tuplets.begin(), m_tuplets.end(),
                         [own](const auto& entry) { return entry.second == own; }))
            return true;
    }
    return false;
}
