#pragma once
// Printing a score: one drawing context per job at the device's resolution, then the pages one by one.
// The view's print job and tools/engraving-sheet print through these.

#include <memory>

class CDC;
class CScore;
class CScoreDrawContext;
class IPropertiesOwner;

namespace vl {

// A drawing context at the resolution that knows every page of every part at the origin; the program's
// settings (may be null) give its colours.
std::unique_ptr<CScoreDrawContext> createPrintContext(CScore& score, int dpi,
                                                      const IPropertiesOwner* program);

// Draws the page (from 0) for print on the device: in black unless colours are asked for. False past the
// last page.
bool printScorePage(CScore& score, CScoreDrawContext& context, CDC* dc, int index, bool colours,
                    bool rehearsalLetters);

} // namespace vl
