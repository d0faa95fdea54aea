/*
 * Creates, changes and deletes texts and expression marks through the context's transaction.
 * insertText and setExpression test their input before they open an undo step, so refused input
 * leaves none. changeText opens no step and works in the transaction the context already holds.
 */
#include "edit/TextCommands.h"

#include "elements/ExpressionChunk.h"
#include "elements/TextChunk.h"
#include "score/Measure.h"
#include "score/records/TextLines.h"

namespace vl::edit {

namespace {

constexpr UINT kTextStepInsert = 44125, kTextStepInsertExpression = 44189, kTextStepChangeExpression = 44190;

} // namespace

CTextChunk* insertText(const CEditContext& context, CMeasure& measure, MeasureTime time,
                       PitchPosition position, const CTextLines& lines)
{
    if (lines.IsBlank() || !CTextChunk::FitsRecord(lines))
        return nullptr;
    CEditStep step(context, kTextStepInsert);
    CUndoTransaction* transaction = context.transaction();
    CTextChunk* created = CTextChunk::Create(transaction, &measure, time.value());
    if (created) {
        created->ChangePitchPosition(transaction, position.word());
        created->ChangeText(transaction, lines);
    }
    return created;
}

void changeText(const CEditContext& context, CTextChunk& text, const CTextLines& lines)
{
    if (lines.IsBlank())
        text.Delete(context.transaction(), 0);
    else if (!(lines == text.GetText()))
        text.ChangeText(context.transaction(), lines);
}

void setExpression(const CEditContext& context, CExpressionChunk* expression, CMeasure* measure,
                   MeasureTime time, PitchPosition position, const CString& text)
{
    // The mark's own measure overrides the caller's, so the measure made visible below is the one
    // that holds the mark.
    if (expression && expression->GetMeasure())
        measure = expression->GetMeasure();
    if (!measure)
        return;
    // The step's text is chosen before the creation below assigns `expression`; after that an
    // insertion would look like a change.
    CEditStep step(context, expression ? kTextStepChangeExpression : kTextStepInsertExpression);
    CUndoTransaction* transaction = context.transaction();
    // Time and position count for a new mark alone; an existing one stays where it is.
    if (!expression) {
        expression = CExpressionChunk::Create(transaction, measure, time.value());
        if (expression)
            expression->ChangePitchPosition(transaction, position.word());
    }
    measure->ChangeVisibility(transaction, false);
    if (expression)
        expression->ChangeUncommonName(transaction, text);
}

} // namespace vl::edit
