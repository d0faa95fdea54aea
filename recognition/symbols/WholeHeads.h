#pragma once
// Open oval heads without stems (whole notes and their chords) stacked in a blob of ink: one head per
// band of about a line distance, each at its own staff position with the ledger lines that position
// needs, judged by the ring's opening and the band's moments.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"

#include <cstdint>

class CRunLengthImage;

constexpr int kMaxBlobHeads = 10;

class TWholeHeadFinder
{
public:
    TWholeHeadFinder(const CRunLengthImage& runs, const TStaveBlock& block) : m_runs(runs), m_block(block) {}

    // The heads of the blob on stave s; true when at least one was found (GetFoundCount, GetHead).
    bool FindStemlessHeads(TRect16& blob, int stave);
    bool PrepareBlob(const TRect16& blob, int stave);
    bool TryHead(TRect16& band);
    bool TryHeadAround(const TRect16& band);
    bool PrepareBand(TRect16& band);
    bool ClassifyHead(const TRect16& band);
    int PositionCode(const TRect16& band) const;
    int CountLedgerLines(const TRect16& band) const;
    bool CheckLedgerLines(const TRect16& band) const;
    int FindCrossingBar(const TRect16& band);
    int CountRowRuns(const TRect16& band) const;
    int MeasureRing(const TRect16& band);
    int MeasureOpeningWidth(const TRect16& rect, int& left, int& right);
    int MeasureOpeningHeight(const TRect16& rect, int& top, int& bottom, double& rise) const;
    void TrimBandRows(TRect16& band) const;
    void TrimBandColumns(TRect16& band) const;
    void ExtendShortBand(TRect16& band) const;
    void UpdateMeanSize(const TRect16& band);

    int GetFoundCount() const { return m_found; }
    const TRect16& GetHead(int i) const { return m_heads[i]; }
    int GetPosition(int i) const { return m_positions[i]; }
    int LedgerCount() const { return m_ledgers; }
    int LineDistance() const { return m_stave.lineDistance; }

private:
    int columnRunLength(int x, int y, bool& black) const;

    const CRunLengthImage& m_runs;
    const TStaveBlock& m_block;
    TStaveRecord m_stave;
    int m_bands = 0;
    int m_openWidth = 65535, m_openHeight = 65535;
    bool m_bar = false;
    int m_barRow = 0;
    double m_rise = 0;
    double m_meanOpenWidth = 0;
    int m_ledgers = -1;
    double m_spread = 0, m_elongation = 0;
    double m_meanHeight = 0, m_meanWidth = 0;
    int m_meanCount = 0;
    int m_position = 0;
    int m_runsCount = 0;
    int m_found = 0;
    TRect16 m_heads[kMaxBlobHeads];
    int m_positions[kMaxBlobHeads] = {};
};
