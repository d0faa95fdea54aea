/*
 * Writes the values from a properties dialog either to the clicked mark or, through the score, to
 * a whole group of marks. The score's calls take the transaction by reference, so each "apply to
 * all" path also needs one to exist; without it the change falls back to the single mark, whose
 * methods take the pointer. Names go to the clicked mark alone, even when the values go to all.
 * The hairpin, slur and trill commands open no step and rely on the caller for one; the others
 * open theirs first.
 */
#include "edit/MarkPropertyCommands.h"

#include "elements/ArpeggioChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/SlurChunkData.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "score/Score.h"

namespace vl::edit {

namespace {

constexpr UINT IDS_DYNAMICS_PROPERTIES = 44104, IDS_ACCELERANDO_PROPERTIES = 44108,
               IDS_DYNAMIC_SYMBOL_PROPERTIES = 44109, IDS_TEMPO_PROPERTIES = 44111,
               IDS_ARPEGGIO_PROPERTIES = 44163, IDS_MARK_PROPERTIES = 44164;

// Tempo line kinds the program knows: only those change all together.
bool markIsKnownTempoLine(std::int32_t kind)
{
    // A line of another kind, say 5, changes alone even when the user asks for all.
    return kind == 3 || kind == 4 || kind == 9;
}

bool markIsHairpinKind(std::int32_t kind)
{
    // Tells the two directions from every other variant a dynamics line may have; only these two
    // are passed on to the score as a group.
    return kind == CDynamicsChunkData::kCrescendo || kind == CDynamicsChunkData::kDecrescendo;
}

} // namespace

void changeHairpin(const CEditContext& context, CDynamicsChunkData& hairpin, std::int32_t begin,
                   std::int32_t end, bool applyAll)
{
    // The variant both decides whether a group change is possible and tells the score which
    // direction to change, so a crescendo leaves the decrescendos as they are.
    const std::int32_t kind = hairpin.GetVariant();
    // The score's dynamics velocities are its hairpins'; its "hairpin" velocities are the cresc. lines'.
    if (applyAll && markIsHairpinKind(kind) && context.transaction())
        context.score().ChangeDynamicsVelocities(*context.transaction(), kind, begin, end);
    else
        hairpin.ChangeVelocities(context.transaction(), begin, end);
}

void changeSlur(const CEditContext& context, CSlurChunkData& slur, std::int32_t percent, bool extends,
                bool applyAll)
{
    if (applyAll && context.transaction())
        context.score().ChangeSlurExtension(*context.transaction(), percent, extends);
    else
        slur.ChangeExtendDuration(context.transaction(), percent, extends);
}

// The group change is limited by direction as in changeHairpin, but it calls the score's other
// velocity method, so the two commands must not be merged into one without keeping that choice.
void changeCrescendoText(const CEditContext& context, CDynamicsChunkData& text, const CString& name,
                         std::int32_t begin, std::int32_t end, bool applyAll)
{
    CEditStep step(context, IDS_DYNAMICS_PROPERTIES);
    const std::int32_t kind = text.GetVariant();
    text.ChangeUncommonName(context.transaction(), name);
    if (applyAll && markIsHairpinKind(kind) && context.transaction())
        context.score().ChangeHairpinVelocities(*context.transaction(), kind, begin, end);
    else
        text.ChangeVelocities(context.transaction(), begin, end);
}

void changeDynamicsMark(const CEditContext& context, CDynaSymbolChunk& mark, const CString& name,
                        std::int32_t volume, bool applyAll)
{
    CEditStep step(context, IDS_DYNAMIC_SYMBOL_PROPERTIES);
    mark.ChangeUncommonName(context.transaction(), name);
    // The mark's kind limits the change: marks of other kinds keep their volume.
    if (applyAll && context.transaction())
        context.score().ChangeDynamicsSymbols(*context.transaction(), volume, mark.GetKind());
    else
        mark.ChangeVolume(context.transaction(), volume);
}

// The kind is passed along with the tempi so that lines of the other known kinds keep theirs. The
// new name is set before the choice between one and all, so it is applied on both paths.
void changeTempoLine(const CEditContext& context, CAccelerandoChunkData& line, const CString& name,
                     std::int32_t begin, std::int32_t end, bool applyAll)
{
    CEditStep step(context, IDS_ACCELERANDO_PROPERTIES);
    const std::int32_t kind = line.GetVariant();
    line.ChangeUncommonName(context.transaction(), name);
    if (applyAll && markIsKnownTempoLine(kind) && context.transaction())
        context.score().ChangeAccelerandoTempi(*context.transaction(), kind, begin, end);
    else
        line.ChangeTempi(context.transaction(), begin, end);
}

void changeTempoWord(const CEditContext& context, CTempoSymbolChunk& word, const CString& name,
                     std::int32_t tempo, bool applyAll)
{
    CEditStep step(context, IDS_TEMPO_PROPERTIES);
    word.ChangeUncommonName(context.transaction(), name);
    // Unlike the tempo lines, words have no list of known kinds: whatever kind the clicked word
    // has is the one changed throughout the score.
    if (applyAll && context.transaction())
        context.score().ChangeTempoSymbols(*context.transaction(), tempo, word.GetKind());
    else
        word.ChangeTempo(context.transaction(), tempo);
}

// On the single trill the value is cut to 0 to 63, so 70 is stored as 6 (70 - 64). The score's
// method gets the value uncut.
void changeTrill(const CEditContext& context, CTrillChunkData& trill, std::int32_t value, bool applyAll)
{
    if (applyAll && context.transaction())
        context.score().ChangeTrillValue(*context.transaction(), value);
    else
        trill.ChangeValue(context.transaction(), value & 63);
}

void changeArpeggio(const CEditContext& context, CArpeggioChunk& arpeggio, std::int32_t spread, bool applyAll)
{
    CEditStep step(context, IDS_ARPEGGIO_PROPERTIES);
    if (applyAll && context.transaction())
        context.score().ChangeArpeggios(*context.transaction(), spread);
    else
        arpeggio.ChangeProperty(context.transaction(), spread);
}

void changeTuplet(const CEditContext& context, CTupletChunkData& tuplet, std::int32_t actual,
                  std::int32_t normal, const CString& text, bool applyAll)
{
    CEditStep step(context, IDS_MARK_PROPERTIES);
    // Both counts are raised before the paths part, so one tuplet and all tuplets get the same
    // numbers: 0, 1 or a negative count becomes 1, while 3 and 2 stay. The text, unlike the other
    // marks' names, goes along to the score as well.
    actual = actual < 2 ? 1 : actual;
    normal = normal < 2 ? 1 : normal;
    if (applyAll && context.transaction())
        context.score().ChangeTupletTexts(*context.transaction(), actual, normal, text);
    else
        tuplet.ChangeData(context.transaction(), actual, normal, text);
}

} // namespace vl::edit
