/*
 * Connects the property dialogs to the edit commands. A request object built on the parent window
 * shows the dialog and returns an optional answer, and the matching vl::edit function receives
 * that answer together with the stored edit context. Most methods leave the OK or Cancel decision
 * to `propertiesApply`; `noteOrRest` does it by hand because its answer has to be completed before
 * the command runs.
 */
#include "dialogs/properties/PropertiesEdit.h"

#include "dialogs/properties/NotePropertiesRequest.h"
#include "dialogs/properties/SignaturePropertiesRequest.h"
#include "edit/MarkPropertyCommands.h"
#include "edit/NotePropertyCommands.h"
#include "edit/SelectionCommands.h"
#include "edit/SignatureCommands.h"
#include "edit/StructureCommands.h"
#include "edit/TempoCommands.h"
#include "elements/BarlineChunk.h"
#include "elements/DurationChunk.h"
#include "elements/TempoMarkChunk.h"
#include "score/System.h"

namespace vl::dialogs {

namespace {

// The edit runs with the dialog's answer, when there is one (OK); whether it ran.
template <typename Answer, typename Edit>
bool propertiesApply(const std::optional<Answer>& answer, Edit&& edit)
{
    // An empty optional skips the edit altogether. The result tells that the command was called,
    // not that the score differs afterwards: pressing OK on unchanged fields also gives true.
    if (answer)
        edit(*answer);
    return answer.has_value();
}

} // namespace

bool PropertiesEdit::hairpin(CDynamicsChunkData& data) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).hairpin(data), [&](const auto& answer) {
        vl::edit::changeHairpin(m_context, data, answer.first, answer.second, answer.applyAll);
    });
}

bool PropertiesEdit::slur(CSlurChunkData& data) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).slur(data), [&](const auto& answer) {
        // The flag is turned round on the way: the dialog says `none`, the command takes the
        // opposite, so none = true is passed as false.
        vl::edit::changeSlur(m_context, data, answer.second, !answer.none, answer.applyAll);
    });
}

bool PropertiesEdit::crescendoText(CDynamicsChunkData& data) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).crescendoText(data), [&](const auto& answer) {
        vl::edit::changeCrescendoText(m_context, data, answer.name, answer.first, answer.second,
                                      answer.applyAll);
    });
}

bool PropertiesEdit::dynamicsMark(CDynaSymbolChunk& symbol) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).dynamicsMark(symbol), [&](const auto& answer) {
        vl::edit::changeDynamicsMark(m_context, symbol, answer.name, answer.second, answer.applyAll);
    });
}

bool PropertiesEdit::tempoLine(CAccelerandoChunkData& data) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).tempoLine(data), [&](const auto& answer) {
        vl::edit::changeTempoLine(m_context, data, answer.name, answer.first, answer.second, answer.applyAll);
    });
}

bool PropertiesEdit::tempoWord(CTempoSymbolChunk& symbol, int scoreTempo, int preset,
                               const std::function<void(int)>& keepPreset) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).tempoWord(symbol, scoreTempo, preset),
                           [&](const TempoWordChoice& choice) {
                               // The preset is present only when it is to be kept, and it is
                               // handed over before the edit. An empty `keepPreset` would throw
                               // std::bad_function_call at this point, before the word is changed,
                               // so a caller must supply a function whenever a preset can come
                               // back.
                               if (choice.preset)
                                   keepPreset(*choice.preset);
                               vl::edit::changeTempoWord(m_context, symbol, choice.name, choice.tempo,
                                                         choice.applyAll);
                           });
}

bool PropertiesEdit::trill(CTrillChunkData& data) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).trill(data), [&](const auto& answer) {
        vl::edit::changeTrill(m_context, data, answer.value, answer.applyAll);
    });
}

bool PropertiesEdit::arpeggio(CArpeggioChunk& arpeggio) const
{
    return propertiesApply(MarkPropertiesRequest(m_parent).arpeggio(arpeggio), [&](const auto& answer) {
        vl::edit::changeArpeggio(m_context, arpeggio, answer.value, answer.applyAll);
    });
}

bool PropertiesEdit::metronomeMark(CTempoMarkChunk& mark) const
{
    // Leaving here gives the same false as a Cancel, so a caller can't tell the two apart.
    if (!mark.GetData().display)
        return false;
    return propertiesApply(MarkPropertiesRequest(m_parent).metronomeMark(&mark.GetData()),
                           [&](const auto& data) {
                               // Beat, dots and tempo are the parts of the returned data handed
                               // on; `display` is tested above but not passed to the command.
                               vl::edit::changeTempoMark(m_context, mark, data.beat, data.dots, data.tempo);
                           });
}

bool PropertiesEdit::keySignature(CKeySignatureChunk& key) const
{
    return propertiesApply(SignaturePropertiesRequest(m_parent).keySignature(key), [&](const auto& answer) {
        vl::edit::changeKeySignature(m_context, key, answer.count, answer.kind, answer.courtesy);
    });
}

bool PropertiesEdit::timeSignature(CTimeSignatureChunk& meter) const
{
    return propertiesApply(
        SignaturePropertiesRequest(m_parent).timeSignature(meter), [&](const auto& answer) {
            vl::edit::changeTimeSignature(m_context, meter, answer.beats, answer.unit, answer.courtesy);
        });
}

bool PropertiesEdit::barline(CBarlineChunk& barline, std::uint32_t areaFlags, CLayoutLine* line) const
{
    // Both bits are tested in one mask, so either is enough to forbid the split: with just
    // kAreaEndsLine set the result is nonzero and canSplit is false. Other bits in `areaFlags`
    // have no influence.
    const bool canSplit = (areaFlags & (CBarlineChunk::kAreaStartsLine | CBarlineChunk::kAreaEndsLine)) == 0;
    return propertiesApply(SignaturePropertiesRequest(m_parent).barline(barline, canSplit),
                           [&](const auto& properties) {
                               // `line` plays no part in the dialog; it is passed through for the
                               // command alone.
                               vl::edit::changeBarlineProperties(m_context, barline, line, properties);
                           });
}

bool PropertiesEdit::tuplet(CTupletChunkData& data) const
{
    return propertiesApply(SignaturePropertiesRequest(m_parent).tuplet(data), [&](const auto& answer) {
        vl::edit::changeTuplet(m_context, data, answer.actual, answer.normal, answer.text, answer.applyAll);
    });
}

// Duration codes 0 to 2 drop the head and code 3 is the first to keep it. Clearing `note` at the
// top makes the dialog and the command see the same null, so no head choice can come back for a
// note that was not offered one.
bool PropertiesEdit::noteOrRest(CDurationChunk& element, CNoteChunk* note, const CPart* part) const
{
    // Breves and whole notes have no head choice.
    if (element.GetDurationCode() < 3)
        note = nullptr;
    // The answer is kept in a mutable variable, unlike in the other edits, because the selected
    // stems are added to it below.
    auto choice = NotePropertiesRequest(m_parent).ask(element, note);
    if (!choice)
        return false;
    // The selection is collected only after OK and only when the user asked for it. With a null
    // `part` headToStems keeps its default, and the edit still runs for the clicked element.
    if (choice->headToSelected && part)
        choice->properties.headToStems = vl::edit::selectedStems(*part);
    vl::edit::changeNoteProperties(m_context, element, note, choice->properties);
    return true;
}

bool PropertiesEdit::multiRestCount(CSystem& system) const
{
    // The answer here is a bare bar count, not a struct, and goes to the command as it is.
    return propertiesApply(SignaturePropertiesRequest(m_parent).multiRestCount(system.GetMultiRestCount()),
                           [&](const auto& answer) { vl::edit::setMultiRest(m_context, system, answer); });
}

} // namespace vl::dialogs
