// The measure's element-wide operations: loops over the element list that hand the work to the
// elements, and the lyric lines of its columns.

#include "score/Measure.h"

#include "elements/ArticulationSet.h"
#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "midi/BeatGroupTable.h"
#include "score/LongChunk.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Runs over the live chunk list, so the visitor must not add or remove chunks of the measure. Work
// that does so has to collect its targets first, as DeleteDegenerateBeams does.
template <typename Visit> void forEachColumn(const std::vector<CMeasureChunk*>& chunks, Visit visit)
{
    for (CMeasureChunk* chunk : chunks)
        if (chunk->GetTag() == vl::makeTag("vert"))
            visit(*static_cast<CVerticalEventChunk*>(chunk));
}

// Visits the filled slots in rising order, grace columns included. Empty slots are skipped, so the
// visitor gets a reference and need not test for null.
template <typename Visit> void forEachVoice(CVerticalEventChunk& column, Visit visit)
{
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (CDurationChunk* element = column.GetVoiceElement(slot))
            visit(*element);
}

// Accepts the tag "stem" alone. Tablature stems carry "tstm", so operations that ask only this
// question pass them by.
bool isStemInMeasureWide(const CDurationChunk& element)
{
    return element.GetTag() == vl::makeTag("stem");
}

bool isRest(const CDurationChunk& element)
{
    return element.GetTag() == vl::makeTag("rest");
}

using Lyrics = std::vector<CLyricEntry>;

// A copy in which the index is the line number. The lyric operations change such copies and write
// them back through applyLyrics.
Lyrics lyricsOf(const CVerticalEventChunk& column)
{
    Lyrics lyrics;
    for (int line = 0; line < column.GetLyricCount(); ++line)
        lyrics.push_back(column.GetLyric(line));
    return lyrics;
}

void dropTrailingEmpty(Lyrics& lyrics)
{
    while (!lyrics.empty() && lyrics.back().IsEmpty())
        lyrics.pop_back();
}

// Two empty entries are equal whatever else they carry. Others need the same text and separator;
// the verse number is not compared.
bool sameSyllable(const CLyricEntry& a, const CLyricEntry& b)
{
    return a.IsEmpty() == b.IsEmpty() && (a.IsEmpty() || (a.m_text == b.m_text && a.m_separator == b.m_separator));
}

// Stores the column's new lines through its undoable lyric change, top line first so that an emptied
// last line never trims a line still to be written.
void applyLyrics(CUndoTransaction* transaction, CVerticalEventChunk& column, Lyrics lyrics)
{
    // Covers the longer of the old and new lists, so that old lines beyond the new ones are
    // overwritten with empty entries.
    const int count = std::max(column.GetLyricCount(), static_cast<int>(lyrics.size()));
    for (int line = count - 1; line >= 0; --line) {
        CLyricEntry entry = line < static_cast<int>(lyrics.size()) ? lyrics[static_cast<size_t>(line)] : CLyricEntry();
        // An entry may have moved from another line, so its verse number is set to the place it
        // now has.
        entry.m_verse = line;
        // Unchanged lines are not written and add nothing to the transaction.
        if (!sameSyllable(entry, column.GetLyric(line)))
            column.SetLyricEntry(transaction, line, entry);
    }
}

// A line leaves the column: later lines move up, an empty one takes the last place.
void removeLine(Lyrics& lyrics, int line)
{
    if (line < 0 || line >= static_cast<int>(lyrics.size()))
        return;
    lyrics.erase(lyrics.begin() + line);
    lyrics.emplace_back();
}

// The beams that have a piece in the measure, each once, in list order.
std::vector<CBeamChunkData*> beamsOf(const std::vector<CMeasureChunk*>& chunks)
{
    std::vector<CBeamChunkData*> beams;
    for (const CMeasureChunk* chunk : chunks) {
        if (chunk->GetTag() != vl::makeTag("bea~"))
            continue;
        // The tag permits the cast to a beam piece. A beam may have several pieces here that share
        // the same data, which is why the data is looked up in the list before it is added.
        auto* beam = static_cast<CBeamChunkData*>(static_cast<const CBeamChunk*>(chunk)->GetData());
        if (beam && std::find(beams.begin(), beams.end(), beam) == beams.end())
            beams.push_back(beam);
    }
    return beams;
}

// Score units of one beat group.
std::int32_t beatGroupLength(const CTimeSignatureChunk* signature)
{
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 4;
    if (signature)
        signature->GetFraction(numerator, denominator);
    // A signature of 0/0 groups like none.
    if (denominator == 0 || denominator > CMeasure::kWholeNote) {
        // A denominator above kWholeNote would divide to 0 below. BeamVoice divides by this
        // result, so the fallback to 4/4 keeps that divisor from becoming zero here.
        numerator = 4;
        denominator = 4;
    }
    const int beats = GetBeatGroupSize(static_cast<int>(numerator), static_cast<int>(denominator));
    // Beats per group times the length of one beat: a group of 3 in 6/8 is three eighths of a
    // whole note.
    return beats * static_cast<std::int32_t>(CMeasure::kWholeNote / denominator);
}

// The smallest (or greatest) system index of the measures of the tie heads at one end of the measure's ties.
int tiedSystemIndex(const std::vector<CMeasureChunk*>& chunks, int own, int end)
{
    // Starts from the measure's own index, so without ties the own index comes back. End 0 can
    // only lower it and end 1 only raise it. Ties without a head at that end, or with a head that
    // has no stem or measure, do not count.
    int index = own;
    for (const CMeasureChunk* chunk : chunks) {
        if (chunk->GetTag() != vl::makeTag("tie~"))
            continue;
        const auto* tie = dynamic_cast<const CTieChunkData*>(static_cast<const CLongChunk*>(chunk)->GetData());
        const CNoteChunk* head = tie ? tie->GetNote(end) : nullptr;
        const CMeasure* measure = head && head->GetStem() ? head->GetStem()->GetMeasure() : nullptr;
        if (measure)
            index = end == 0 ? std::min(index, measure->GetIndex()) : std::max(index, measure->GetIndex());
    }
    return index;
}

} // namespace

// Null means that no tie leads to an earlier measure. The index found is looked up on this
// measure's own staff.
CMeasure* CMeasure::GetFirstTiedMeasure() const
{
    const int own = GetIndex();
    const int index = tiedSystemIndex(m_chunks, own, 0);
    return index == own || index < 0 || !m_staff ? nullptr : m_staff->GetMeasureAt(index);
}

CMeasure* CMeasure::GetLastTiedMeasure() const
{
    const int own = GetIndex();
    const int index = tiedSystemIndex(m_chunks, own, 1);
    return index == own || index < 0 || !m_staff ? nullptr : m_staff->GetMeasureAt(index);
}

void CMeasure::GetTieChainRange(CMeasure*& first, CMeasure*& last)
{
    // Each step moves strictly toward the staff's start (end), so the walks end.
    first = this;
    // If measure 5 is tied to 4 and 4 to 3, the walk from 5 ends at 3. A measure without such ties
    // is its own first and last.
    while (CMeasure* earlier = first->GetFirstTiedMeasure())
        first = earlier;
    last = this;
    while (CMeasure* later = last->GetLastTiedMeasure())
        last = later;
}

// The order matters: AutoBeam passes over stems that already belong to a beam, so invalid beams
// must be gone before it can group their stems anew. Valid beams stay as they are.
void CMeasure::RebuildBeams(CUndoTransaction* transaction)
{
    DeleteDegenerateBeams(transaction);
    AutoBeam(transaction);
}

void CMeasure::DeleteDegenerateBeams(CUndoTransaction* transaction)
{
    // Deleting a beam takes its pieces out of the list being walked: collect first.
    for (CBeamChunkData* beam : beamsOf(m_chunks))
        if (!beam->IsValid())
            beam->Delete(transaction, 0);
}

// Sorts the stems by voice slot first, since a beam is formed within one voice. Grace columns are
// left out. Rests are not collected either, so a rest between two stems does not by itself part
// them.
void CMeasure::AutoBeam(CUndoTransaction* transaction)
{
    std::array<std::vector<CDurationChunk*>, CVerticalEventChunk::kSlots> voices;
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        if (column.GetGrace())
            return;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            CDurationChunk* element = column.GetVoiceElement(slot);
            if (element && (isStemInMeasureWide(*element) || element->GetTag() == vl::makeTag("tstm")))
                voices[static_cast<size_t>(slot)].push_back(element);
        }
    });
    for (const auto& stems : voices)
        BeamVoice(transaction, stems);
}

// Cuts a voice into beat groups by dividing each stem's time by the group length. With a length of
// 1000, stems at 0, 500, 1000 and 1500 fall into groups 0, 0, 1 and 1 and form two runs. The event
// times must have been computed before.
void CMeasure::BeamVoice(CUndoTransaction* transaction, const std::vector<CDurationChunk*>& stems)
{
    if (stems.size() < 2)
        return;
    const std::int32_t length = beatGroupLength(GetTimeSignature());
    std::vector<CDurationChunk*> run;
    std::int32_t group = 0;
    for (CDurationChunk* stem : stems) {
        const std::int32_t own = stem->GetTime() / length;
        if (!run.empty() && own != group) {
            BeamGroup(transaction, run);
            run.clear();
        }
        group = own;
        run.push_back(stem);
    }
    // The loop hands over a run only when the next group begins, so the last one is still waiting
    // here.
    BeamGroup(transaction, run);
}

// Joins neighbouring stems of one run. A stem with a code below 5 takes no beam and closes the one
// being gathered, while a stem already beamed is skipped without closing it. Codes 5, 5, 4, 5 give
// one beam over the first two, and the last stem stays alone.
void CMeasure::BeamGroup(CUndoTransaction* transaction, const std::vector<CDurationChunk*>& stems)
{
    std::vector<CDurationChunk*> pending;
    const auto beam = [&] {
        // A single stem gets no beam. The list is emptied in any case, even if no beam could be
        // created.
        if (pending.size() >= 2) {
            if (CBeamChunkData* data = CBeamChunkData::CreateInStaff(transaction, m_staff)) {
                for (CDurationChunk* stem : pending)
                    data->AssociateChunk(transaction, stem);
                // The ends can be placed only once all the stems belong to the beam.
                data->PlaceBeamEnds(transaction);
            }
        }
        pending.clear();
    };
    for (CDurationChunk* stem : stems) {
        if (stem->GetDurationCode() < 5)
            beam();
        else if (!stem->IsBeamed())
            pending.push_back(stem);
    }
    beam();
}

// Carries beams over by voice and time, not stem by stem: for each beam of the other measure, this
// measure's stems in the same slot and time span are grouped. Both measures need their event times
// computed.
void CMeasure::CopyBeamsFrom(CUndoTransaction* transaction, const CMeasure& other)
{
    const std::vector<CBeamChunkData*> beams = beamsOf(other.m_chunks);
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        for (const CBeamChunkData* beam : beams) {
            const std::vector<CDurationChunk*>& stems = beam->GetStems();
            // Times compare only within one measure: a beam that leaves the other measure is not copied.
            if (stems.empty() || !isStemInMeasureWide(*stems.front()) ||
                stems.front()->GetVoiceSlot() != slot || stems.front()->GetMeasure() != &other ||
                stems.back()->GetMeasure() != &other)
                continue;
            // The span includes both ends. A stem of this measure that has no counterpart in the
            // other but lies between them joins the beam as well.
            const std::int32_t from = stems.front()->GetTime();
            const std::int32_t to = stems.back()->GetTime();
            std::vector<CDurationChunk*> own;
            forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
                CDurationChunk* element = column.GetVoiceElement(slot);
                if (element && isStemInMeasureWide(*element) && element->GetTime() >= from &&
                    element->GetTime() <= to)
                    own.push_back(element);
            });
            // BeamGroup applies its own rules again, so long or already beamed stems stay out of
            // the copy.
            BeamGroup(transaction, own);
        }
    }
}

void CMeasure::RefreshStemGeometry()
{
    forEachColumn(m_chunks, [](CVerticalEventChunk& column) { column.ArrangeVoices(); });
}

// Acts on selected stems and rests only; other kinds of element stay where they are even when
// selected.
void CMeasure::MoveSelectedVertically(CUndoTransaction* transaction, int steps, int staves)
{
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        forEachVoice(column, [&](CDurationChunk& element) {
            if ((isStemInMeasureWide(element) || isRest(element)) && element.IsSelected())
                element.MoveVertically(transaction, steps, staves);
        });
    });
}

// The two flags choose the kinds of element to change, regardless of selection. With both false
// nothing happens.
void CMeasure::ChangeDurationParam(CUndoTransaction* transaction, int index, std::int32_t value, bool rests,
                                   bool stems)
{
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        forEachVoice(column, [&](CDurationChunk& element) {
            if ((rests && isRest(element)) || (stems && isStemInMeasureWide(element)))
                element.ChangeParam(transaction, index, value);
        });
    });
}

void CMeasure::ChangeSelectedVoiceNumbers(CUndoTransaction* transaction, std::int32_t number)
{
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        forEachVoice(column, [&](CDurationChunk& element) {
            if (element.IsSelected())
                element.ChangeVoiceNumber(transaction, number);
        });
    });
}

// The tag is tested before the cast to CStemChunk, which other elements in the slots would not
// support.
void CMeasure::ToggleSelectedStemFlag(CUndoTransaction* transaction)
{
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        forEachVoice(column, [&](CDurationChunk& element) {
            if (isStemInMeasureWide(element) && element.IsSelected())
                static_cast<CStemChunk&>(element).ToggleHalfBeamDirection(transaction);
        });
    });
}

void CMeasure::ChangeSelectedArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations)
{
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        forEachVoice(column, [&](CDurationChunk& element) {
            if (isStemInMeasureWide(element) && element.IsSelected())
                static_cast<CStemChunk&>(element).ChangeArticulations(transaction, articulations);
        });
    });
}

// Decides column by column and returns whether any column was changed. The returns inside the
// visitor end the work on one column, not the whole operation.
bool CMeasure::ResetNoteValues(CUndoTransaction* transaction)
{
    bool changed = false;
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        std::vector<CNoteBaseChunk*> heads;
        forEachVoice(column, [&](CDurationChunk& element) { element.CollectNotes(heads); });
        if (heads.empty())
            return;
        std::int64_t sum = 0;
        for (const CNoteBaseChunk* head : heads)
            sum += head->GetVelocity();
        // Only the average is tested, and the integer division drops its fraction. Two heads at
        // the default and one above it average to the default and are left alone. In a column that
        // fails the test, each head is set to the default.
        if (sum / static_cast<std::int64_t>(heads.size()) == CNoteBaseChunk::kDefaultVelocity)
            return;
        for (CNoteBaseChunk* head : heads)
            head->ChangeVelocity(transaction, CNoteBaseChunk::kDefaultVelocity);
        changed = true;
    });
    return changed;
}

// Scales how far each velocity lies from the measure's average. Velocities 60 and 80 with factor 2
// become 50 and 90, and with factor 0 both become 70. A negative or non-finite factor changes
// nothing and returns false.
bool CMeasure::ScaleNoteVelocities(CUndoTransaction* transaction, double factor)
{
    if (!std::isfinite(factor) || factor < 0.0)
        return false;
    std::vector<CNoteBaseChunk*> heads;
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        forEachVoice(column, [&](CDurationChunk& element) { element.CollectNotes(heads); });
    });
    if (heads.empty())
        return false;
    std::int64_t sum = 0;
    for (const CNoteBaseChunk* head : heads)
        sum += head->GetVelocity();
    // Taken over all heads before the first one changes, so the result does not depend on their
    // order. The empty case has returned above, which keeps the divisor from being zero.
    const double average = static_cast<double>(sum) / static_cast<double>(heads.size());
    bool changed = false;
    for (CNoteBaseChunk* head : heads) {
        // Clamped before rounding, so that a huge factor stays in range.
        const double wanted = std::clamp(average + (head->GetVelocity() - average) * factor, 0.0, 127.0);
        const auto velocity = static_cast<std::int32_t>(std::lround(wanted));
        // The result is true only if a rounded velocity differs from the old one; a factor of 1
        // adds nothing to the transaction.
        if (velocity != head->GetVelocity()) {
            head->ChangeVelocity(transaction, velocity);
            changed = true;
        }
    }
    return changed;
}

// The greatest line count of a single column. It is also stored in m_lyricLines, so this has to
// run again after lyric changes to bring that field up to date.
std::uint32_t CMeasure::CountLyricLines()
{
    int lines = 0;
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) { lines = std::max(lines, column.GetLyricCount()); });
    m_lyricLines = static_cast<std::uint32_t>(lines);
    return m_lyricLines;
}

// True when no column has text on the line, and so also for a measure without columns.
bool CMeasure::IsLyricLineEmpty(int line) const
{
    bool empty = true;
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) { empty = empty && column.GetLyric(line).IsEmpty(); });
    return empty;
}

// Inserting at 1 turns a, b into a, an empty entry, b. A column with no line at that index has
// nothing to move down and stays untouched.
void CMeasure::InsertLyricLine(CUndoTransaction* transaction, int line)
{
    if (line < 0)
        return;
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        Lyrics lyrics = lyricsOf(column);
        if (line >= static_cast<int>(lyrics.size()))
            return;
        lyrics.insert(lyrics.begin() + line, CLyricEntry());
        applyLyrics(transaction, column, std::move(lyrics));
    });
}

// Each column is tested for itself, so those that lack the line are skipped while later lines move
// up in the others.
void CMeasure::DeleteLyricLine(CUndoTransaction* transaction, int line)
{
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) {
        Lyrics lyrics = lyricsOf(column);
        if (line < 0 || line >= static_cast<int>(lyrics.size()))
            return;
        removeLine(lyrics, line);
        applyLyrics(transaction, column, std::move(lyrics));
    });
}

// Closes up lines that are empty across the whole measure. The work is done on copies of the
// lyrics, and the columns are written once at the end.
void CMeasure::CompactLyricLines(CUndoTransaction* transaction)
{
    std::vector<CVerticalEventChunk*> columns;
    forEachColumn(m_chunks, [&](CVerticalEventChunk& column) { columns.push_back(&column); });
    std::vector<Lyrics> lyrics;
    int lines = 0;
    for (const CVerticalEventChunk* column : columns) {
        lyrics.push_back(lyricsOf(*column));
        lines = std::max(lines, column->GetLyricCount());
    }
    for (int line = lines - 2; line >= 0; --line)
        if (IsLyricLineEmpty(line))
            for (Lyrics& own : lyrics)
                removeLine(own, line);
    // One column with two syllables is enough to make this true, and then the lines keep their
    // places so that the verses do not mix.
    bool severalVerses = false;
    for (Lyrics& own : lyrics) {
        dropTrailingEmpty(own);
        severalVerses = severalVerses || std::count_if(own.begin(), own.end(), [](const CLyricEntry& entry) {
                                             return !entry.IsEmpty();
                                         }) > 1;
    }
    // A single verse, wherever each column had it, is sung on the first line.
    if (!severalVerses) {
        for (Lyrics& own : lyrics) {
            auto sung = std::find_if(own.begin(), own.end(), [](const CLyricEntry& entry) { return !entry.IsEmpty(); });
            // Skips columns without text and those whose syllable is already on the first line.
            if (sung != own.end() && sung != own.begin()) {
                own.front() = *sung;
                *sung = CLyricEntry();
            }
            // Moving the syllable leaves an empty entry at its old place, so the end is trimmed
            // once more.
            dropTrailingEmpty(own);
        }
    }
    // Columns and copies share their index. Lines trimmed from a copy are still cleared in its
    // column, because applyLyrics goes by the longer of the two.
    for (size_t i = 0; i < columns.size(); ++i)
        applyLyrics(transaction, *columns[i], std::move(lyrics[i]));
}
