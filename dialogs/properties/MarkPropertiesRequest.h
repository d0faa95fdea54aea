#pragma once
// The properties dialogs of the marks a properties-mode click edits: hairpins, slurs, cresc. texts,
// dynamic marks, tempo lines and words, trills, arpeggios and metronome marks. Each dialog is filled
// from the mark and from the program's defaults; on OK the defaults the user asked for are stored and
// the chosen values come back, on Cancel nothing is stored and nothing comes back.

#include "elements/TempoMarkChunk.h"
#include "platform/core/String.h"

#include <optional>

class CAccelerandoChunkData;
class CArpeggioChunk;
class CDynaSymbolChunk;
class CDynamicsChunkData;
class CSlurChunkData;
class CTempoSymbolChunk;
class CTrillChunkData;
class CWnd;

namespace vl::dialogs {

// What a range dialog gave back: its two values, the mark's name, its check box (a slur's "none", a
// tempo word's "back to default") and whether every mark of the kind takes the values.
struct MarkChoice
{
    int first = 0, second = 0;
    CString name;
    bool none = false;
    bool applyAll = false;
};

// A one-value dialog's answer (trill level, arpeggio spread).
struct LevelChoice
{
    int value = 0;
    bool applyAll = false;
};

// A tempo word's answer: its tempo (0 follows the score) and, when the user asked, the kind's new preset.
struct TempoWordChoice
{
    CString name;
    int tempo = 0;
    bool applyAll = false;
    std::optional<int> preset;
};

class MarkPropertiesRequest
{
public:
    explicit MarkPropertiesRequest(CWnd* parent) : m_parent(parent) {}

    std::optional<MarkChoice> hairpin(const CDynamicsChunkData& data) const;
    // `second` is the extension in percent, `none` that the slur does not extend its notes.
    std::optional<MarkChoice> slur(const CSlurChunkData& data) const;
    std::optional<MarkChoice> crescendoText(const CDynamicsChunkData& data) const;
    // `second` is the volume.
    std::optional<MarkChoice> dynamicsMark(const CDynaSymbolChunk& symbol) const;
    std::optional<MarkChoice> tempoLine(const CAccelerandoChunkData& data) const;
    // The dialog shows tempo 0 as the score's tempo; `preset` is the kind's stored preset.
    std::optional<TempoWordChoice> tempoWord(const CTempoSymbolChunk& symbol, int scoreTempo,
                                             int preset) const;
    std::optional<LevelChoice> trill(const CTrillChunkData& data) const;
    std::optional<LevelChoice> arpeggio(const CArpeggioChunk& arpeggio) const;
    // Beat, dots and tempo of a metronome mark; without a start the dialog's own values.
    std::optional<CTempoMarkChunk::Data> metronomeMark(const CTempoMarkChunk::Data* start) const;

private:
    std::optional<MarkChoice> velocityLine(const CDynamicsChunkData& data, bool hairpin) const;

    CWnd* m_parent;
};

} // namespace vl::dialogs
