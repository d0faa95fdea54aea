#pragma once
// Commands behind the marks' properties dialogs: the values a dynamics line, slur, dynamics mark, tempo
// line or word, trill, arpeggio or tuplet plays or shows, on the one clicked or (`applyAll`) on every mark
// of its kind in the score. The program's defaults the dialogs also set are the caller's.

#include "edit/EditContext.h"
#include "platform/core/String.h"

#include <cstdint>

class CAccelerandoChunkData;
class CArpeggioChunk;
class CDynaSymbolChunk;
class CDynamicsChunkData;
class CSlurChunkData;
class CTempoSymbolChunk;
class CTrillChunkData;
class CTupletChunkData;

namespace vl::edit {

/// A hairpin's velocities; to all hairpins of its direction (not the cresc. texts) only for a crescendo
/// or decrescendo hairpin.
void changeHairpin(const CEditContext& context, CDynamicsChunkData& hairpin, std::int32_t begin,
                   std::int32_t end, bool applyAll);

/// How far a slur extends its notes (a percentage), and whether it does.
void changeSlur(const CEditContext& context, CSlurChunkData& slur, std::int32_t percent, bool extends,
                bool applyAll);

/// A cresc. or decresc. text's name and velocities, one step; to all texts of its direction (not the
/// hairpins).
void changeCrescendoText(const CEditContext& context, CDynamicsChunkData& text, const CString& name,
                         std::int32_t begin, std::int32_t end, bool applyAll);

/// A dynamics mark's name and volume, one step; to all marks of its kind.
void changeDynamicsMark(const CEditContext& context, CDynaSymbolChunk& mark, const CString& name,
                        std::int32_t volume, bool applyAll);

/// A tempo line's name and its begin and end tempi in percent, one step; `applyAll` to every line of
/// its kind.
void changeTempoLine(const CEditContext& context, CAccelerandoChunkData& line, const CString& name,
                     std::int32_t begin, std::int32_t end, bool applyAll);

/// A tempo word's name and tempo (0: the score's default tempo), one step.
void changeTempoWord(const CEditContext& context, CTempoSymbolChunk& word, const CString& name,
                     std::int32_t tempo, bool applyAll);

/// A trill's value (one trill keeps the low six bits).
void changeTrill(const CEditContext& context, CTrillChunkData& trill, std::int32_t value, bool applyAll);

/// An arpeggio's spread, one step.
void changeArpeggio(const CEditContext& context, CArpeggioChunk& arpeggio, std::int32_t spread,
                    bool applyAll);

/// A tuplet's counts and text, one step; `applyAll` to every tuplet of the same counts. A count below two
/// groups nothing and is taken as one.
void changeTuplet(const CEditContext& context, CTupletChunkData& tuplet, std::int32_t actual,
                  std::int32_t normal, const CString& text, bool applyAll);

} // namespace vl::edit
