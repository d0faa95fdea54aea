/*
 * Declares one operation class per kind of mark, each built on the shared value operation with the
 * mark's class and the value's type as parameters. The base holds the new and old value, while a
 * derived class adds the three things that depend on the kind: building the locator, finding the
 * mark and writing the value. The unnamed int in each Apply is the base's key, which these classes
 * set to 0.
 */
#pragma once
// Undoable values of the marks in a measure: a tempo word's tempo, a dynamics symbol's volume, a tempo
// mark's note value, tempo and display flag, and a text element's lines and style.

#include "elements/DynaSymbolChunk.h"
#include "elements/ScoreValueOperation.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "score/records/TextLines.h"

#include <cstdint>

class COpChangeTempo : public CScoreValueOperation<COpChangeTempo, CTempoSymbolChunk,
                                                   CScoreAtomOperation::kElementLevel, std::int32_t>
{
public:
    COpChangeTempo(CTempoSymbolChunk* symbol, std::int32_t tempo);
    static bool Apply(CTempoSymbolChunk* symbol, int, std::int32_t tempo);

private:
    // The default constructor is private, so friendship is what lets the base create an empty
    // instance.
    friend Base;
    COpChangeTempo() = default;
    // Gives null if the locator leads to something other than a tempo symbol.
    CTempoSymbolChunk* FindTarget() override;
};

class COpDynamicsSymbolVolume : public CScoreValueOperation<COpDynamicsSymbolVolume, CDynaSymbolChunk,
                                                            CScoreAtomOperation::kElementLevel, std::int32_t>
{
public:
    COpDynamicsSymbolVolume(CDynaSymbolChunk* symbol, std::int32_t volume);
    static bool Apply(CDynaSymbolChunk* symbol, int, std::int32_t volume);

private:
    friend Base;
    COpDynamicsSymbolVolume() = default;
    CDynaSymbolChunk* FindTarget() override;
};

// The value is the complete Data record, so a single undo step restores beat, dots, tempo and
// display together.
class COpTempoMarkData
    : public CScoreValueOperation<COpTempoMarkData, CTempoMarkChunk, CScoreAtomOperation::kElementLevel,
                                  CTempoMarkChunk::Data>
{
public:
    COpTempoMarkData(CTempoMarkChunk* mark, const CTempoMarkChunk::Data& data);
    static bool Apply(CTempoMarkChunk* mark, int, const CTempoMarkChunk::Data& data);

private:
    friend Base;
    COpTempoMarkData() = default;
    CTempoMarkChunk* FindTarget() override;
};

class COpTextChangeData : public CScoreValueOperation<COpTextChangeData, CTextChunk,
                                                      CScoreAtomOperation::kElementLevel, CTextLines>
{
public:
    COpTextChangeData(CTextChunk* text, const CTextLines& lines);
    static bool Apply(CTextChunk* text, int, const CTextLines& lines);

private:
    friend Base;
    // An instance made this way has no mark or values until they are filled in.
    COpTextChangeData() = default;
    CTextChunk* FindTarget() override;
};
