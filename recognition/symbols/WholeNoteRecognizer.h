#pragma once
// The free-symbol search's recognizer of whole notes: each blob offered goes to the stemless head finder
// on the blob's stave; the heads it finds are kept, one record per head, for the stemless groups.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/FreeSymbolSearch.h"
#include "recognition/symbols/WholeHeads.h"

#include <cstdint>
#include <vector>

class TStemlessGroups;

// A stemless head found by the free-symbol pass.
struct TStemlessHead
{
    std::int32_t stave = 0;
    TRect16 rect;
    std::int32_t position = 0;
    std::int32_t ledgers = 0;
};

class CWholeNoteRecognizer : public IBlobRecognizer
{
public:
    // Heads found are appended to `heads`, which the caller keeps, and handed to the stemless groups when
    // given.
    CWholeNoteRecognizer(const CRunLengthImage& runs, const TStaveBlock& block,
                         std::vector<TStemlessHead>& heads, TStemlessGroups* groups = nullptr)
        : m_finder(runs, block), m_runs(runs), m_heads(heads), m_groups(groups)
    {
    }
    // True when the blob holds a head; the rectangle then becomes the heads' union.
    bool Accept(TRect32& rect, int stave) override;

private:
    TWholeHeadFinder m_finder;
    const CRunLengthImage& m_runs;
    std::vector<TStemlessHead>& m_heads;
    TStemlessGroups* m_groups;
};
