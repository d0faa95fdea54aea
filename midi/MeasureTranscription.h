#pragma once
// Writing the notes of one MIDI measure (one track in one system) into a score measure: each voice
// (given by midi/VoiceAllocator) becomes a sequence of notes and rests whose lengths are single note
// values with their dots, split on the beat grid and tied where a sound does not fit one value; pieces
// of sounds that run over a barline are tied once a track's measures are all written.
//
// Inside a measure times are counted in 512ths of a whole note from the measure's start (64-bit), for
// positions and lengths alike and in whole 128ths, so that a note's end is where the next one starts. Every
// element is made through the measure's inserts and the heads' tie operation inside the caller's transaction.

#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CMidiMeasure;
class CMidiNote;
class CMidiTrackEvent;
class CNoteBaseChunk;
class CPart;
class CUndoTransaction;

// Two MIDI notes whose score pieces are to be tied after a track is written. A measure left null is
// found from the note's MIDI measure (its score twin) or from the other side's neighbour in its staff.
struct MidiTiePair
{
    CMidiNote* earlier = nullptr;
    CMidiNote* later = nullptr;
    CMeasure* earlierMeasure = nullptr;
    CMeasure* laterMeasure = nullptr;
};
using MidiTiePairList = std::vector<MidiTiePair>;

// Refresh requests of TranscribeMeasure; the first byte is not used.
enum : int {
    kRefreshVoiceTables = 1, // rebuild the measure's voices
    kRefreshInnerStems = 2,  // the stems of the voice slots 1 and 3
    kRefreshVoiceStems = 3,  // the stems of each voice as groups
};

// The key signature to write under notes transposed by `transposition` semitones (sounding = written +
// transposition) for a signed count of sharps: the notes move by the interval, so the key moves by
// -7 fifths per semitone, brought into -7..7 by steps of 12 (a B-flat instrument in concert C reads
// D major).
int TransposedKeySignature(int count, int transposition);

// The key signature, the notes and rests of every voice, the refreshes asked for, the measure shown
// when it holds notes and hidden otherwise; the MIDI measure is linked to the score measure when its
// song belongs to that score. A note that runs to the measure's end and goes on as a note of the same
// key at the start of the next measure gives that note its voice and the pair goes to tiePairs.
CMeasure* TranscribeMeasure(CMidiMeasure* midiMeasure, CMeasure* measure, CUndoTransaction* transaction,
                            const BYTE refresh[4], int transposition, MidiTiePairList* tiePairs);
// One voice's events (note-ons, note-offs, others ignored) as notes with rests in the gaps.
void TranscribeVoice(const std::vector<CMidiTrackEvent*>& events, CMidiMeasure* midiMeasure,
                     CMeasure* measure, CUndoTransaction* transaction, int voice, int transposition);
// One note at key - transposition, split and tied as needed and cut at the time points (512ths) inside
// it; the note keeps its first and last heads. A note shorter than a 128th is written as a 128th.
// Returns the first head; null when nothing was written.
CNoteBaseChunk* TranscribeNote(CMidiNote* note, CMidiMeasure* midiMeasure, CMeasure* measure,
                               CUndoTransaction* transaction, int transposition,
                               const std::vector<long long>& timePoints);
// Rests over position..position + length (512ths) in the voice, split on the grid (512ths, a whole
// note for the first call) and cut at the time points. Gaps shorter than a 128th are left empty.
void FillRests(CUndoTransaction* transaction, CMeasure* measure, CMidiMeasure* midiMeasure,
               long long position, long long length, long long grid, int voice,
               const std::vector<long long>& timePoints);

// After a rebuild of the MIDI measure's score twin: the heads of notes tied to a note of another measure
// are tied at once when both sides are written, else the pair is kept for TieConvertedNotes.
void CollectTiePairs(CMidiMeasure* midiMeasure, CUndoTransaction* transaction, MidiTiePairList& tiePairs);
// Ties the last head of each earlier note (after the ties it already has) to the first head of the
// later one. Measures outside the part are replaced by the other side's neighbour in its staff.
void TieConvertedNotes(CUndoTransaction* transaction, const MidiTiePairList& tiePairs, CPart* part);

// The head with the id among the measure's voices; null when no such head is there (0 never is).
CNoteBaseChunk* FindNoteHead(const CMeasure* measure, std::uint32_t id);

// The split grid of the note writer (SplitNoteSpan, PlaceNoteSpan, CreateNotePieces and their rest
// counterparts), open for the tests of its cases.
class CNoteSpanWriter
{
public:
    // Writes notes of the key (rests for a key below 0) into the voice of the measure, whose length in
    // 512ths is measureUnits.
    CNoteSpanWriter(CMeasure* measure, CUndoTransaction* transaction, int voice, int key,
                    long long measureUnits, const std::vector<long long>& timePoints);

    // start and start + length brought down to the grid g: inside one cell the span is placed; over one
    // line the parts before and after it, over several the parts before the first line, between the first
    // and the last and after the last.
    void SplitNoteSpan(long long start, long long length, long long grid);
    // A single value is cut into pieces; a span that lies on the grid at both ends is written as tied
    // single values, longest first (halving the grid would never split it); anything else is split on
    // half the grid.
    void PlaceNoteSpan(long long start, long long length, long long grid);
    // Cuts the span at the time points inside it; each single-valued piece becomes a note (rest), others
    // are split on the grid.
    void CreateNotePieces(long long start, long long length, long long grid);
    // One piece of a single value (shorter than a 128th: a 128th), tied to the previous note piece.
    void WritePiece(long long start, long long length);
    // The same at a measure time in score units, for the values of a tuplet, which lie between 128ths.
    void WriteValueAt(std::int64_t time, long long value);

    CNoteBaseChunk* GetFirstHead() const { return m_first; }
    CNoteBaseChunk* GetLastHead() const { return m_last; }
    const std::vector<CNoteBaseChunk*>& GetHeads() const { return m_heads; }
    int GetRestCount() const { return m_rests; }

private:
    void writeTied(long long start, long long length, long long grid);
    double fractionAt(std::int64_t time) const;

    CMeasure* m_measure;
    CUndoTransaction* m_transaction;
    int m_voice;
    int m_key;
    long long m_measureUnits;
    const std::vector<long long>& m_points;
    int m_depth = 0;
    int m_rests = 0;
    CNoteBaseChunk* m_first = nullptr;
    CNoteBaseChunk* m_last = nullptr;
    std::vector<CNoteBaseChunk*> m_heads;
};

// Whether a length (512ths) is one note value the measure's inserts can write: a 128th up to a breve
// with at most six dots, in whole 128ths.
bool IsWritableNoteValue(long long length);
// The longest such value not above the length; 0 when the length is below a 128th.
long long LongestWritableNoteValue(long long length);
