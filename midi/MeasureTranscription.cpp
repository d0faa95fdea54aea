#include "midi/MeasureTranscription.h"

#include "elements/DurationChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunkValues.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMeasureRebuild.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/NoteValueGrid.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kVoices = 4;
// Score time units (a whole note is CMeasure::kWholeNote) per 512th.
constexpr long long kUnitsPer512th = CMeasure::kWholeNote / 512;
// The longest value the inserts write: a breve with every dot down to a 128th.
constexpr long long kLongestValue = 2047;
constexpr long long kShortestValue = 4;
// Recursion guard of the span writer; the grid halves or the span shrinks on every level, so a real
// measure never comes near it.
constexpr int kMaxDepth = 96;

bool isVoice(int voice)
{
    return voice >= 0 && voice < kVoices;
}

long long floorTo(long long value, long long grid)
{
    const long long q = value / grid;
    return (value % grid != 0 && value < 0 ? q - 1 : q) * grid;
}

long long ceilTo(long long value, long long grid)
{
    const long long down = floorTo(value, grid);
    return down == value ? value : down + grid;
}

// The grids of one MIDI measure written into one score measure.
struct MeasureFrame
{
    NoteValueGrid grid{0, 4};
    long long measureUnits = 0; // the score measure's length in 512ths
    long long beat = 128;       // one beat in 512ths

    // Whole 128ths, the shortest value written, so that no piece or gap is left over below one.
    long long position(long long ticks) const { return floorTo(grid.ToLength(ticks), kShortestValue); }
};

bool makeFrame(const CMidiMeasure* midiMeasure, const CMeasure* measure, MeasureFrame& frame)
{
    const CMidiSystem* system = midiMeasure ? midiMeasure->GetSystem() : nullptr;
    if (!system || !measure)
        return false;
    const int denominator = std::max(system->GetDenominator(), 1);
    frame.grid = NoteValueGrid(system->GetTicksPerQuarter(), denominator);
    frame.measureUnits = static_cast<long long>(measure->GetMeasureLength()) / kUnitsPer512th;
    frame.beat = std::max(512LL / denominator, 1LL);
    return frame.measureUnits > 0;
}

// The time points of a voice: the positions of its note-ons and note-offs, sorted, once each.
std::vector<long long> collectTimePoints(const std::vector<CMidiTrackEvent*>& events,
                                         const MeasureFrame& frame)
{
    std::vector<long long> points;
    for (const CMidiTrackEvent* event : events)
        if (dynamic_cast<const CMidiNote*>(event) || dynamic_cast<const CMidiDurationEndEvent*>(event))
            points.push_back(std::clamp(frame.position(event->GetTime2()), 0LL, frame.measureUnits));
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// A stretch of a voice written as a triplet: three equal parts in the time of two written values, so
// that a rhythm on thirds is not left to ties of 128ths. Positions and lengths in 512ths; the length is
// the time of the two written values.
struct TripletSpan
{
    long long start = 0;
    long long length = 0;

    bool Holds(long long position) const { return position >= start && position < start + length; }
    // The third a position (floored to 128ths) lies on, by rounding: the floor is less than a sixth away.
    long long ThirdAt(long long position) const { return (3 * (position - start) + length / 2) / length; }
    // The measure time (score units) of a third, exact: a 512th holds a multiple of three units.
    std::int64_t TimeOfThird(long long third) const
    {
        return (3 * start + third * length) * kUnitsPer512th / 3;
    }
    // The written value of `thirds` parts: each part is half the span.
    long long WrittenValue(long long thirds) const { return thirds * length / 2; }
};

// The spans tried, longest first: quarter triplets in a half note down to 32nd triplets in a 16th.
constexpr long long kTripletSpans[] = {256, 128, 64, 32};

// A time (ticks from the measure's start) in thirds of the span, as numerator / denominator.
struct ThirdsOfSpan
{
    long long numerator;
    long long denominator;

    ThirdsOfSpan(long long ticks, const TripletSpan& span, long long wholeTicks)
        : numerator((ticks * 512 - span.start * wholeTicks) * 3), denominator(span.length * wholeTicks)
    {
    }
    // The nearest third; false when the time lies off it by more than an eighth of a third (a played
    // rhythm that is no triplet).
    bool Nearest(long long& third) const
    {
        const long long half = denominator / 2;
        third = (numerator >= 0 ? numerator + half : numerator - half) / denominator;
        return std::llabs(numerator - third * denominator) * 8 <= denominator;
    }
    bool AtOrBefore(long long third) const { return (numerator - third * denominator) * 8 <= denominator; }
    bool AtOrAfter(long long third) const { return (numerator - third * denominator) * 8 >= -denominator; }
};

// Whether every note of the voice that sounds inside the span starts and ends on its thirds within it,
// taking at least one part, and one of them starts or ends inside.
bool isTripletSpan(const std::vector<CMidiTrackEvent*>& events, const TripletSpan& span, long long wholeTicks)
{
    bool inside = false;
    for (const CMidiTrackEvent* event : events) {
        const auto* note = dynamic_cast<const CMidiNote*>(event);
        if (!note)
            continue;
        const long long startTicks = note->GetTime2();
        const ThirdsOfSpan start(startTicks, span, wholeTicks);
        const ThirdsOfSpan end(startTicks + std::max(note->GetDuration2(), 0), span, wholeTicks);
        if (end.AtOrBefore(0) || start.AtOrAfter(3))
            continue;
        long long first = 0, last = 0;
        if (!start.Nearest(first) || !end.Nearest(last) || first < 0 || last > 3 || last <= first)
            return false;
        inside = inside || (first > 0 && first < 3) || (last > 0 && last < 3);
    }
    return inside;
}

// The voice's triplet spans, longest first, each starting on a multiple of half its length and none
// overlapping another.
std::vector<TripletSpan> findTripletSpans(const std::vector<CMidiTrackEvent*>& events,
                                          const MeasureFrame& frame)
{
    std::vector<TripletSpan> spans;
    const long long wholeTicks = frame.grid.beatTicks * frame.grid.denominator;
    for (long long length : kTripletSpans)
        for (long long start = 0; start + length <= frame.measureUnits; start += length / 2) {
            const TripletSpan span{start, length};
            const bool overlaps = std::any_of(spans.begin(), spans.end(), [&](const TripletSpan& other) {
                return start < other.start + other.length && other.start < start + length;
            });
            if (!overlaps && isTripletSpan(events, span, wholeTicks))
                spans.push_back(span);
        }
    std::sort(spans.begin(), spans.end(),
              [](const TripletSpan& a, const TripletSpan& b) { return a.start < b.start; });
    return spans;
}

const TripletSpan* spanHolding(const std::vector<TripletSpan>& spans, long long position)
{
    const auto found = std::find_if(spans.begin(), spans.end(),
                                    [position](const TripletSpan& span) { return span.Holds(position); });
    return found == spans.end() ? nullptr : &*found;
}

// A measure time as a column position (0 .. 32768), as the inserts place a new column.
std::int64_t columnAt(const CMeasure* measure, std::int64_t time)
{
    const std::int64_t length = measure->GetMeasureLength();
    return length > 0 ? time * CMeasureChunk::kMeasureEnd / length : 0;
}

// The tuplet over the voice's elements of a written span: three in the time of two. The columns are
// found by position: until the tuplet holds them, the measure times them as plain values.
void markTriplet(CUndoTransaction* transaction, CMeasure* measure, const TripletSpan& span, int voice)
{
    const std::int64_t begin = columnAt(measure, span.TimeOfThird(0)) - 1;
    const std::int64_t end = columnAt(measure, span.TimeOfThird(3)) - 1;
    std::int64_t from = -1, to = -1;
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents()) {
        const std::int64_t position = event->GetPosition();
        if (position >= begin && position < end && event->GetVoiceElement(voice) && !event->GetGrace()) {
            from = from < 0 ? position : std::min(from, position);
            to = std::max(to, position);
        }
    }
    if (from < 0)
        return;
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(
        transaction, measure, static_cast<std::uint32_t>(std::max<std::int64_t>(from - 1, 0)), measure,
        static_cast<std::uint32_t>(std::min<std::int64_t>(to + 1, CMeasureChunk::kMeasureEnd)));
    if (!tuplet)
        return;
    tuplet->ChangeData(transaction, 3, 2, CString("3"));
    vl::RunOperation(transaction, new COpLongChunkVoice(tuplet, voice));
    tuplet->CollectElements();
    tuplet->PlaceBracket(transaction);
}

CScore* scoreOf(const CMeasure* measure)
{
    const CSystemManager* grid = measure ? measure->GetSystemManager() : nullptr;
    const CPart* part = grid ? grid->GetPart() : nullptr;
    return part ? part->GetScore() : nullptr;
}

CPart* partOfInMeasureTranscription(const CMeasure* measure)
{
    const CSystemManager* grid = measure ? measure->GetSystemManager() : nullptr;
    return grid ? grid->GetPart() : nullptr;
}

// The head of a note in a measure: by the id the transcription kept, else (a measure written before the
// ids were kept) the head of its key in its voice at its time, counted in 128ths of a beat.
CNoteChunk* headOf(const CMidiNote* note, const CMeasure* measure, bool last)
{
    if (!note || !measure)
        return nullptr;
    const std::uint32_t id = last ? note->GetLastHeadId() : note->GetFirstHeadId();
    if (auto* head = dynamic_cast<CNoteChunk*>(FindNoteHead(measure, id)))
        return head;
    const CMidiMeasure* midiMeasure = note->GetMeasure();
    if (!midiMeasure || !isVoice(note->GetVoice()))
        return nullptr;
    const long long beatTicks = std::max(midiMeasure->GetTicksPerBeat(), 1);
    const long long measureTicks = midiMeasure->GetLength();
    if (measureTicks < 1)
        return nullptr;
    const long long beats128 = std::max(static_cast<long long>(note->GetTime2()), 0LL) * 128 / beatTicks;
    const double fraction = static_cast<double>(beats128) * static_cast<double>(beatTicks) /
                            (128.0 * static_cast<double>(measureTicks));
    const CVerticalEventChunk* event = measure->FindVerticalEventAtFraction(fraction, false);
    const auto* stem =
        event ? dynamic_cast<const CStemChunk*>(event->GetVoiceElement(note->GetVoice())) : nullptr;
    if (!stem)
        return nullptr;
    CNoteChunk* head = stem->FindNoteByMidiPitch(note->GetKey());
    if (head && last)
        for (int guard = 0; guard < vl::midi::kChainLimit; ++guard) {
            CNoteChunk* next = head->GetOutgoingTieEnd();
            if (!next || next == head || next->GetStem() == nullptr ||
                next->GetStem()->GetMeasure() != measure)
                break;
            head = next;
        }
    return head;
}

// The key signature event of the measure's own system: the track's, else the first track's. One that
// an earlier system set is in force in the score already.
const CMidiMetaKeySignature* keyInSystem(const CMidiMeasure* measure)
{
    auto own = [](const CMidiMeasure* m) {
        return m ? dynamic_cast<const CMidiMetaKeySignature*>(
                       m->FindFirstMatchingFrom(0, vl::midi::kMeta, vl::midi::kMetaKeySignature))
                 : nullptr;
    };
    if (const CMidiMetaKeySignature* key = own(measure))
        return key;
    const CMidiSystem* system = measure->GetSystem();
    return system ? own(system->GetMeasureAt(0)) : nullptr;
}

// The note of the key that the measure starts with, as written.
CMidiNote* noteAtStart(const CMidiMeasure* measure, int key)
{
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (note && event->GetTime2() == 0 && note->GetKey() == key && !note->GetGeneratingGroup())
            return note;
    }
    return nullptr;
}

// Ties the last head along the earlier head's existing ties to the later head.
void tieHeads(CUndoTransaction* transaction, CNoteChunk* from, CNoteChunk* to)
{
    if (!from || !to || from == to)
        return;
    for (int guard = 0; guard < vl::midi::kChainLimit; ++guard) {
        CNoteChunk* next = from->GetOutgoingTieEnd();
        if (!next || next == to || next == from)
            break;
        from = next;
    }
    if (from->GetOutgoingTieEnd() == to || to->GetIncomingTieBegin())
        return;
    from->CreateTie(transaction, to, false, 0);
}

} // namespace

bool IsWritableNoteValue(long long length)
{
    if (length < kShortestValue || length > kLongestValue || length % kShortestValue != 0 ||
        !IsSingleNoteValue(length))
        return false;
    int dots = 0;
    LengthToNoteValue(length, nullptr, &dots);
    return dots <= CDurationChunk::kMaxDots;
}

long long LongestWritableNoteValue(long long length)
{
    long long best = 0;
    for (int top = 10; top >= 2; --top) {
        long long value = 0;
        for (int bit = top; bit >= 2 && top - bit <= CDurationChunk::kMaxDots; --bit) {
            value |= 1LL << bit;
            if (value <= length)
                best = std::max(best, value);
        }
    }
    return best;
}

int TransposedKeySignature(int count, int transposition)
{
    long long key = static_cast<long long>(std::clamp(count, -7, 7)) - 7LL * transposition;
    if (key > 7)
        key -= 12 * ((key - 7 + 11) / 12);
    if (key < -7)
        key += 12 * ((-7 - key + 11) / 12);
    return static_cast<int>(key);
}

CNoteBaseChunk* FindNoteHead(const CMeasure* measure, std::uint32_t id)
{
    if (!measure || id == 0)
        return nullptr;
    for (CVerticalEventChunk* event : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (CDurationChunk* element = event->GetVoiceElement(slot))
                if (auto* head = dynamic_cast<CNoteBaseChunk*>(element->FindChildById(id)))
                    return head;
    return nullptr;
}

// The span writer.

CNoteSpanWriter::CNoteSpanWriter(CMeasure* measure, CUndoTransaction* transaction, int voice, int key,
                                 long long measureUnits, const std::vector<long long>& timePoints)
    : m_measure(measure), m_transaction(transaction), m_voice(voice), m_key(key),
      m_measureUnits(measureUnits), m_points(timePoints)
{
}

void CNoteSpanWriter::SplitNoteSpan(long long start, long long length, long long grid)
{
    if (grid <= 0 || length <= 0 || m_depth > kMaxDepth)
        return;
    ++m_depth;
    const long long end = start + length;
    const long long a = floorTo(start, grid);
    const long long b = floorTo(end, grid);
    if (a == b) {
        PlaceNoteSpan(start, length, grid);
    } else if (b == a + grid) {
        PlaceNoteSpan(start, b - start, grid);
        PlaceNoteSpan(b, end - b, grid);
    } else {
        const long long c = ceilTo(start, grid);
        PlaceNoteSpan(start, c - start, grid);
        PlaceNoteSpan(c, b - c, grid);
        PlaceNoteSpan(b, end - b, grid);
    }
    --m_depth;
}

void CNoteSpanWriter::PlaceNoteSpan(long long start, long long length, long long grid)
{
    if (grid <= 0 || length <= 0 || m_depth > kMaxDepth)
        return;
    ++m_depth;
    if (IsWritableNoteValue(length))
        CreateNotePieces(start, length, grid);
    else if (start % grid == 0 && (start + length) % grid == 0)
        writeTied(start, length, grid);
    else
        SplitNoteSpan(start, length, grid / 2);
    --m_depth;
}

void CNoteSpanWriter::CreateNotePieces(long long start, long long length, long long grid)
{
    if (length <= 0 || m_depth > kMaxDepth)
        return;
    ++m_depth;
    const long long end = start + length;
    long long from = start;
    auto piece = [&](long long to) {
        if (to <= from)
            return;
        if (IsWritableNoteValue(to - from))
            WritePiece(from, to - from);
        else
            SplitNoteSpan(from, to - from, grid);
        from = to;
    };
    for (long long point : m_points)
        if (point > start && point < end)
            piece(point);
    piece(end);
    --m_depth;
}

void CNoteSpanWriter::writeTied(long long start, long long length, long long grid)
{
    // Longest values first; a remainder below a 128th is left out.
    const long long end = start + length;
    for (long long at = start; at < end;) {
        const long long value = LongestWritableNoteValue(end - at);
        if (value <= 0)
            break;
        CreateNotePieces(at, value, grid);
        at += value;
    }
}

double CNoteSpanWriter::fractionAt(std::int64_t time) const
{
    const long long measureLength = m_measure->GetMeasureLength();
    if (measureLength <= 0)
        return -1.0;
    // The inserts find the column at ceil(length x fraction): choose the fraction that lands exactly on
    // the time, whatever the rounding of the division.
    const auto lengthD = static_cast<double>(measureLength);
    double fraction = static_cast<double>(time) / lengthD;
    for (int i = 0; i < 8 && std::ceil(lengthD * fraction) > static_cast<double>(time); ++i)
        fraction = std::nextafter(fraction, 0.0);
    for (int i = 0; i < 8 && std::ceil(lengthD * fraction) < static_cast<double>(time); ++i)
        fraction = std::nextafter(fraction, 2.0);
    return fraction;
}

void CNoteSpanWriter::WritePiece(long long start, long long length)
{
    if (start < 0 || start >= m_measureUnits)
        return;
    WriteValueAt(start * kUnitsPer512th, length);
}

void CNoteSpanWriter::WriteValueAt(std::int64_t time, long long value)
{
    if (!m_measure || time < 0)
        return;
    const auto mask = static_cast<std::uint32_t>(std::clamp(value, kShortestValue, kLongestValue));
    const double fraction = fractionAt(time);
    if (m_key < 0) {
        if (m_measure->InsertRestAt(m_transaction, fraction, mask, m_voice))
            ++m_rests;
        return;
    }
    CNoteBaseChunk* head = nullptr;
    if (m_measure->IsTablature()) {
        head = m_measure->InsertTabNoteAt(m_transaction, m_key, fraction, mask, m_voice);
    } else {
        head = m_measure->InsertNoteAt(m_transaction, m_key, fraction, mask, m_voice);
        auto* previous = dynamic_cast<CNoteChunk*>(m_last);
        auto* note = dynamic_cast<CNoteChunk*>(head);
        if (previous && note)
            previous->CreateTie(m_transaction, note, false, 0);
    }
    if (!head)
        return;
    if (!m_first)
        m_first = head;
    m_last = head;
    m_heads.push_back(head);
}

// Transcription.

namespace {

// A note of the voice, in plain values split and tied, or inside a triplet span as the one written value
// of the thirds it takes.
CNoteBaseChunk* transcribeNoteIn(CMidiNote* note, CMidiMeasure* midiMeasure, CMeasure* measure,
                                 CUndoTransaction* transaction, int transposition,
                                 const std::vector<long long>& timePoints, const TripletSpan* span)
{
    const CMidiTwinsOff twinsOff;
    if (!note)
        return nullptr;
    note->SetScoreHeadIds(0, 0);
    MeasureFrame frame;
    if (!transaction || !makeFrame(midiMeasure, measure, frame))
        return nullptr;
    const long long time = note->GetTime2();
    const long long start = std::max(frame.position(time), 0LL);
    if (start >= frame.measureUnits)
        return nullptr;
    const long long endTicks = time + std::max(note->GetDuration2(), 0);
    const long long end = std::min(frame.position(endTicks), frame.measureUnits);
    const long long length = end - start;
    const int key = std::clamp(note->GetKey() - transposition, 0, 127);

    CNoteSpanWriter writer(measure, transaction, note->GetVoice(), key, frame.measureUnits, timePoints);
    long long first = 0, last = 0;
    const long long wholeTicks = frame.grid.beatTicks * frame.grid.denominator;
    if (span && ThirdsOfSpan(time, *span, wholeTicks).Nearest(first) &&
        ThirdsOfSpan(endTicks, *span, wholeTicks).Nearest(last) && last > first)
        writer.WriteValueAt(span->TimeOfThird(first), span->WrittenValue(last - first));
    else if (length < kShortestValue)
        writer.WritePiece(start, kShortestValue);
    else if (IsWritableNoteValue(length))
        writer.PlaceNoteSpan(start, length, frame.beat);
    else
        writer.SplitNoteSpan(start, length, frame.beat);
    if (!writer.GetFirstHead())
        return nullptr;
    note->SetScoreHeadIds(writer.GetFirstHead()->GetId(), writer.GetLastHead()->GetId());

    // A note rebuilt from a score note keeps that note's look.
    CopyNoteLookFromSource(note, measure, transaction);
    return writer.GetFirstHead();
}

} // namespace

CNoteBaseChunk* TranscribeNote(CMidiNote* note, CMidiMeasure* midiMeasure, CMeasure* measure,
                               CUndoTransaction* transaction, int transposition,
                               const std::vector<long long>& timePoints)
{
    return transcribeNoteIn(note, midiMeasure, measure, transaction, transposition, timePoints, nullptr);
}

void FillRests(CUndoTransaction* transaction, CMeasure* measure, CMidiMeasure* midiMeasure,
               long long position, long long length, long long grid, int voice,
               const std::vector<long long>& timePoints)
{
    const CMidiTwinsOff twinsOff;
    MeasureFrame frame;
    if (!transaction || !isVoice(voice) || !makeFrame(midiMeasure, measure, frame))
        return;
    position = std::max(position, 0LL);
    length = std::min(length, frame.measureUnits - position);
    if (length < kShortestValue)
        return;
    CNoteSpanWriter writer(measure, transaction, voice, -1, frame.measureUnits, timePoints);
    writer.SplitNoteSpan(position, length, grid);
}

void TranscribeVoice(const std::vector<CMidiTrackEvent*>& events, CMidiMeasure* midiMeasure,
                     CMeasure* measure, CUndoTransaction* transaction, int voice, int transposition)
{
    const CMidiTwinsOff twinsOff;
    MeasureFrame frame;
    if (!transaction || !isVoice(voice) || !makeFrame(midiMeasure, measure, frame))
        return;
    const std::vector<long long> points = collectTimePoints(events, frame);
    const std::vector<TripletSpan> spans = findTripletSpans(events, frame);
    // Rests from one position to another: plain values outside the triplet spans, the written value of
    // the thirds inside one.
    // A span is marked as soon as it is written: the inserts find columns by time, and the measure
    // times the span's values as plain ones until they belong to the tuplet.
    size_t marked = 0;
    auto markSpansUpTo = [&](long long position) {
        for (; marked < spans.size() && spans[marked].start + spans[marked].length <= position; ++marked)
            markTriplet(transaction, measure, spans[marked], voice);
    };
    auto fillGap = [&](long long from, long long to) {
        while (from < to) {
            markSpansUpTo(from);
            if (const TripletSpan* span = spanHolding(spans, from)) {
                const long long stop = std::min(to, span->start + span->length);
                const long long first = span->ThirdAt(from), last = span->ThirdAt(stop);
                if (last > first) {
                    CNoteSpanWriter rests(measure, transaction, voice, -1, frame.measureUnits, points);
                    rests.WriteValueAt(span->TimeOfThird(first), span->WrittenValue(last - first));
                }
                from = stop;
                continue;
            }
            long long stop = to;
            for (const TripletSpan& span : spans)
                if (span.start > from) {
                    stop = std::min(stop, span.start);
                    break;
                }
            FillRests(transaction, measure, midiMeasure, from, stop - from, 512, voice, points);
            from = stop;
        }
    };
    long long current = 0; // 512ths
    for (CMidiTrackEvent* event : events) {
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            const long long start = std::max(frame.position(note->GetTime2()), 0LL);
            if (start > current)
                fillGap(current, start);
            markSpansUpTo(start);
            transcribeNoteIn(note, midiMeasure, measure, transaction, transposition, points,
                             spanHolding(spans, start));
            // A note without a note-off of its own (tied on) still holds its voice to its end, and one
            // shorter than a 128th is written as one.
            const long long end =
                frame.position(static_cast<long long>(note->GetTime2()) + std::max(note->GetDuration2(), 0));
            current = std::max({current, end, start + kShortestValue});
        } else if (dynamic_cast<CMidiDurationEndEvent*>(event)) {
            current = std::max(current, frame.position(event->GetTime2()));
        }
    }
    if (points.empty())
        measure->InsertRestAt(transaction, 0.5, 512, voice);
    else if (current < frame.measureUnits)
        fillGap(current, frame.measureUnits);
    markSpansUpTo(std::numeric_limits<long long>::max());
}

CMeasure* TranscribeMeasure(CMidiMeasure* midiMeasure, CMeasure* measure, CUndoTransaction* transaction,
                            const BYTE refresh[4], int transposition, MidiTiePairList* tiePairs)
{
    const CMidiTwinsOff twinsOff;
    if (!midiMeasure || !measure || !transaction || !midiMeasure->GetSystem())
        return measure;
    transaction->Begin(0);

    // 1. The key, moved with the notes of a transposing staff.
    if (const CMidiMetaKeySignature* key = keyInSystem(midiMeasure)) {
        const int count = TransposedKeySignature(key->GetKey(), transposition);
        measure->ChangeKeySignature(transaction, count < 0 ? -count : count,
                                    count > 0   ? CKeySignatureChunk::kSharps
                                    : count < 0 ? CKeySignatureChunk::kFlats
                                                : 0);
    }

    // 2. The events by voice.
    std::vector<CMidiTrackEvent*> voices[kVoices];
    bool holdsNotes = false;
    const long long measureTicks = midiMeasure->GetLength();
    CMidiMeasure* next = midiMeasure->GetNext();
    for (CMidiTrackEvent* event : midiMeasure->GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            if (note->GetGeneratingGroup())
                continue;
            const long long end = static_cast<long long>(note->GetTime2()) + note->GetDuration2();
            if (!note->GetEndEvent() && end == measureTicks && next) {
                CMidiNote* later = note->GetTieNext();
                if (!later || later->GetMeasure() != next)
                    later = noteAtStart(next, note->GetKey());
                if (later && later != note && later->GetTime2() == 0 && later->GetKey() == note->GetKey()) {
                    later->SetVoice(note->GetVoice());
                    if (tiePairs)
                        tiePairs->push_back({note, later, measure, nullptr});
                }
            }
            if (!isVoice(note->GetVoice()))
                continue;
            voices[note->GetVoice()].push_back(note);
            holdsNotes = true;
        } else if (auto* end = dynamic_cast<CMidiDurationEndEvent*>(event)) {
            auto* note = dynamic_cast<CMidiNote*>(end->GetStart());
            if (note && !note->GetGeneratingGroup() && isVoice(note->GetVoice()))
                voices[note->GetVoice()].push_back(end);
        } else if (dynamic_cast<CMidiMetaEvent*>(event)) {
            voices[0].push_back(event);
        }
    }

    // 3. Each voice that holds notes; an empty measure gets its whole rest.
    midiMeasure->UpdateVoicesUsed();
    bool written = false;
    for (int v = 0; v < kVoices; ++v) {
        const bool hasNote = std::any_of(voices[v].begin(), voices[v].end(), [](const CMidiTrackEvent* e) {
            return dynamic_cast<const CMidiNote*>(e);
        });
        if (!hasNote)
            continue;
        TranscribeVoice(voices[v], midiMeasure, measure, transaction, v, transposition);
        written = true;
    }
    if (!written)
        TranscribeVoice({}, midiMeasure, measure, transaction, 0, transposition);

    // 4. Refreshes, visibility, order and the link.
    if (refresh && refresh[kRefreshVoiceTables])
        measure->RebuildVoices(transaction);
    if (refresh && (refresh[kRefreshInnerStems] || refresh[kRefreshVoiceStems]))
        measure->RefreshStemGeometry();
    if (static_cast<bool>(measure->IsShown()) != holdsNotes)
        measure->ChangeVisibility(transaction, !holdsNotes);
    midiMeasure->SortEvents();
    const CMidi* song = midiMeasure->GetSong();
    if (song && song->GetScore() && song->GetScore() == scoreOf(measure) && midiMeasure->GetPeer() != measure)
        midiMeasure->LinkPeer(measure);
    transaction->End();
    return measure;
}

// Ties over barlines.

void CollectTiePairs(CMidiMeasure* midiMeasure, CUndoTransaction* transaction, MidiTiePairList& tiePairs)
{
    const CMidiTwinsOff twinsOff;
    if (!midiMeasure || !transaction)
        return;
    CMeasure* measure = midiMeasure->GetScoreMeasure();
    for (CMidiTrackEvent* event : midiMeasure->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note)
            continue;
        CMidiNote* next = note->GetTieNext();
        if (next && next->GetTiePrev() == note) {
            CMeasure* nextMeasure = next->GetMeasure() ? next->GetMeasure()->GetScoreMeasure() : nullptr;
            CNoteChunk* from = headOf(note, measure, true);
            CNoteChunk* to = headOf(next, nextMeasure, false);
            if (from && to) {
                transaction->Begin(0);
                tieHeads(transaction, from, to);
                transaction->End();
            } else {
                tiePairs.push_back({note, next, measure, nextMeasure});
            }
        }
        CMidiNote* previous = note->GetTiePrev();
        if (previous && previous->GetTieNext() == note) {
            CMeasure* previousMeasure =
                previous->GetMeasure() ? previous->GetMeasure()->GetScoreMeasure() : nullptr;
            if (!headOf(previous, previousMeasure, true) && headOf(note, measure, false))
                tiePairs.push_back({previous, note, previousMeasure, measure});
        }
    }
}

void TieConvertedNotes(CUndoTransaction* transaction, const MidiTiePairList& tiePairs, CPart* part)
{
    const CMidiTwinsOff twinsOff;
    if (!transaction)
        return;
    auto twin = [](const CMidiNote* note) {
        return note && note->GetMeasure() ? note->GetMeasure()->GetScoreMeasure() : nullptr;
    };
    auto inPart = [part](const CMeasure* measure) {
        return measure && (!part || partOfInMeasureTranscription(measure) == part);
    };
    transaction->Begin(0);
    for (const MidiTiePair& pair : tiePairs) {
        CMeasure* earlier = pair.earlierMeasure ? pair.earlierMeasure : twin(pair.earlier);
        CMeasure* later = pair.laterMeasure ? pair.laterMeasure : twin(pair.later);
        if (!inPart(earlier) && inPart(later))
            earlier = later->GetPrevMeasure();
        else if (inPart(earlier) && !inPart(later))
            later = earlier->GetNextMeasure();
        tieHeads(transaction, headOf(pair.earlier, earlier, true), headOf(pair.later, later, false));
    }
    transaction->End();
}
