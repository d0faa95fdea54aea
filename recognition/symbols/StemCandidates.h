#pragma once
// Stem candidates of one stave: thin vertical strokes longer than a line distance, found measure by
// measure in the zones above, on and below the stave, kept in one list of the stave in descending order
// of left x. Areas of recognized clefs, guitar chord diagrams, dynamics and pedal marks are kept out.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/MeasureZones.h"

#include <cstdint>
#include <vector>

class CRunLengthImage;
struct TStemCandidateList;

constexpr int kMaxCandidates = 1000;

class TStemCandidateFinder
{
public:
    explicit TStemCandidateFinder(const CRunLengthImage& runs) : m_runs(runs) {}

    // The rectangles of recognized symbols that no stem crosses; set before each call.
    void SetExclusions(const std::vector<TRect32>* clefs, const std::vector<TRect32>* guitarChords,
                       const std::vector<TRect32>* marks);
    // A new list when the stave differs from the one held.
    void ResetForStave(int stave);
    // The candidates of one measure (zone array words 4 to 15).
    int FindStemCandidates(const TStaveRefs& staves, std::int16_t* const* buffers, const std::int16_t* zones);
    int ScanZone(const TRect16& zone);
    // 1 with the white gap's ends when the row lies in a gap longer than the gap limit; 0 with a black
    // segment's ends otherwise.
    int FindStrokeSegment(int x, int& top, int& bottom) const;
    bool MeasureStrokeExtent(TRect16& candidate) const;
    bool MeasureStemWidth(TRect16& candidate) const;
    int BelongsToStave(const TRect16& candidate) const;
    bool ClipAgainstClefs(TRect16& candidate) const;
    bool ClipAgainstGuitarChords(TRect16& candidate) const;
    int InsertCandidate(const TRect16& candidate);
    int RemoveContainedCandidates();
    void CopyTo(TStemCandidateList& list) const;

    int Count() const { return m_count; }
    const TRect16& At(int i) const { return m_candidates[std::size_t(i)]; }
    int Stave() const { return m_stave; }
    int WidthLimit() const { return m_widthLimit; }
    // Sets the measures that derive from the stave record (also done by FindStemCandidates).
    void SetStave(const TStaveRefs& staves);

private:
    bool clipAgainst(const std::vector<TRect32>* symbols, TRect16& candidate) const;

    const CRunLengthImage& m_runs;
    const std::vector<TRect32>* m_clefs = nullptr;
    const std::vector<TRect32>* m_guitar = nullptr;
    const std::vector<TRect32>* m_marks = nullptr;
    int m_stave = -1;
    int m_lookAhead = 1;
    int m_drop = 0;
    int m_gap = 0;
    int m_probes = 2;
    int m_widthLimit = 6;
    int m_lineDistance = 0;
    std::int16_t* m_profile = nullptr;
    std::int16_t* m_profile2 = nullptr;
    TStaveRefs m_staves;
    TRect16 m_zones[3];
    int m_count = 0;
    TRect16 m_candidates[kMaxCandidates];
};
