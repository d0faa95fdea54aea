#pragma once
// A properties-mode edit of one element: its dialog is asked, filled from the element and the program's
// defaults, and the edit layer's command runs with the answer as one undo step. Each edit answers whether
// it ran (false on Cancel, when the score is left alone).

#include "dialogs/properties/MarkPropertiesRequest.h"
#include "edit/EditContext.h"

#include <cstdint>
#include <functional>
#include <optional>

class CAccelerandoChunkData;
class CArpeggioChunk;
class CBarlineChunk;
class CDurationChunk;
class CDynaSymbolChunk;
class CDynamicsChunkData;
class CKeySignatureChunk;
class CLayoutLine;
class CNoteChunk;
class CPart;
class CSlurChunkData;
class CSystem;
class CTempoMarkChunk;
class CTempoSymbolChunk;
class CTimeSignatureChunk;
class CTrillChunkData;
class CTupletChunkData;
class CWnd;

namespace vl::dialogs {

class PropertiesEdit
{
public:
    PropertiesEdit(CWnd* parent, const vl::edit::CEditContext& context) : m_parent(parent), m_context(context)
    {
    }

    bool hairpin(CDynamicsChunkData& data) const;
    bool slur(CSlurChunkData& data) const;
    bool crescendoText(CDynamicsChunkData& data) const;
    bool dynamicsMark(CDynaSymbolChunk& symbol) const;
    bool tempoLine(CAccelerandoChunkData& data) const;
    // A preset the user asked for goes to `keepPreset` before the word changes, as the dialog's other
    // settings are kept before their change.
    bool tempoWord(CTempoSymbolChunk& symbol, int scoreTempo, int preset,
                   const std::function<void(int)>& keepPreset) const;
    bool trill(CTrillChunkData& data) const;
    bool arpeggio(CArpeggioChunk& arpeggio) const;
    // Marks made from MIDI tempo events are not the user's to edit: no dialog for them.
    bool metronomeMark(CTempoMarkChunk& mark) const;
    bool keySignature(CKeySignatureChunk& key) const;
    bool timeSignature(CTimeSignatureChunk& meter) const;
    // `areaFlags`: the touched area's; a barline at a line's start or end cannot split the systems.
    bool barline(CBarlineChunk& barline, std::uint32_t areaFlags, CLayoutLine* line) const;
    bool tuplet(CTupletChunkData& data) const;
    // A stem with the clicked head (breves and whole notes have no head choice) or a rest; a head chosen
    // for the selected notes goes to the selected stems of `part`.
    bool noteOrRest(CDurationChunk& element, CNoteChunk* note, const CPart* part) const;
    bool multiRestCount(CSystem& system) const;

private:
    CWnd* m_parent;
    vl::edit::CEditContext m_context;
};

} // namespace vl::dialogs
