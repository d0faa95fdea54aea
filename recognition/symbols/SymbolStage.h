#pragma once
// The symbol stage of a page: after staves, barlines and measure columns are known, `RecognizeSigns` runs
// every symbol pass in a fixed order (start clefs, key and time signatures, signature changes at
// barlines, free symbols, the measure passes of every stave, stems and heads, beams, ..., the commit of
// all managers) and resets the page localizer at the end; `LocateOssias` looks for small staves above
// the measures first when the ossia setting is on.

#include <cstdint>
#include <vector>

class CPageLocalizer;
class CPageRecognizer;
class CRecogPageResult;
class IProgressSink;
struct TBarlineList;
struct TRecogPageJob;
struct TStaveBlock;
struct TSystemStaves;

constexpr unsigned kTextSetting = 515;
constexpr unsigned kOssiaSetting = 529;
// "Recognize tablature, percussion and/or split systems (coda fragments)".
constexpr unsigned kTablatureSetting = 531;
constexpr int kSignStageSteps = 15;

// The stave above and below s that the passes look at: ossia staves are passed over, and a stave next to
// one part of a side-by-side system passes over that part. -1 for none.
int StaveAbove(const TStaveBlock& block, int s);
int StaveBelow(const TStaveBlock& block, int s);
// Writes the current index and the neighbours of stave s into the block's header.
void SetStaveContext(TStaveBlock& block, int s);
// The head size word of a stave: high byte and low byte from its height (or line distance).
int HeadSizeWord(const TStaveBlock& block, int s);
// The index into the page barline table of stave s: an ossia stave takes the list of the stave after it.
int BarlineListIndex(const TStaveBlock& block, int s);
// The staves of every line of the result in cursor order (or, without lines, the block's joined staves).
std::vector<TSystemStaves> CollectSystems(CRecogPageResult* result, const TStaveBlock& block);

// 1 when every pass ran; 0 when cancelled, when memory failed, when an index error left a pass (the page
// fails; the localizer is reset all the same), or when the page has no stave.
int RecognizeSigns(CPageRecognizer& recognizer, CPageLocalizer& localizer, TStaveBlock& block,
                   TBarlineList* table, TRecogPageJob& job, IProgressSink* progress,
                   CRecogPageResult& result);
// Inserts the ossia staves found above the measures; never grows the block past its 36 records.
int LocateOssias(CPageRecognizer& recognizer, CPageLocalizer& localizer, TStaveBlock& block,
                 TBarlineList* table, IProgressSink* progress);
