#pragma once
// The undoable key signature edits. A key signature is reached through the first measure it governs
// (the measure finds its key signature by id before its other elements); when a key signature comes or
// goes the staff chains its key signatures again (a change of accidentals leaves the chain as it is).

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class CKeySignatureChunk;

class COpKeySignatureIns : public CScoreAtomOperation
{
public:
    COpKeySignatureIns(CMeasure* measure, std::uint32_t id);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // A new key signature with the id begins at the measure and governs it until the next key signature
    // of the staff. False when the measure has no staff or a key signature begins there already.
    static bool Apply(CMeasure* measure, std::uint32_t id);

private:
    friend class COpKeySignatureDel;
    COpKeySignatureIns() = default;
};

class COpKeySignatureDel : public CScoreAtomOperation
{
public:
    explicit COpKeySignatureDel(CKeySignatureChunk* key);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpKeySignatureIns;
    COpKeySignatureDel() = default;
};

class COpKeySignatureChg : public CScoreAtomOperation
{
public:
    COpKeySignatureChg(CKeySignatureChunk* key, std::uint32_t count, std::uint8_t kind,
                       std::uint8_t courtesy);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpKeySignatureChg(const COpKeySignatureChg& other);

    std::uint32_t m_count;
    std::uint8_t m_kind;
    std::uint8_t m_courtesy;
    std::uint32_t m_oldCount;
    std::uint8_t m_oldKind;
    std::uint8_t m_oldCourtesy;
};

class COpHideKeySignature : public CScoreAtomOperation
{
public:
    COpHideKeySignature(CKeySignatureChunk* key, bool hidden);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpHideKeySignature(const COpHideKeySignature& other);

    BYTE m_hidden;
    BYTE m_oldHidden;
};
