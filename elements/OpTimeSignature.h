#pragma once
// The undoable time signature edits. A time signature is reached through the first system it governs
// (the system's time signature in force); insertion and deletion hand a run of systems from one time
// signature to another.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class CTimeSignatureChunk;

class COpTimeSignatureIns : public CScoreAtomOperation
{
public:
    COpTimeSignatureIns(CSystem* system, std::uint32_t id);

    // The new time signature governs the system and the following ones that shared the old one. False
    // when one begins at the system already.
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpTimeSignatureDel;
    COpTimeSignatureIns() = default;
};

class COpTimeSignatureDel : public CScoreAtomOperation
{
public:
    explicit COpTimeSignatureDel(CTimeSignatureChunk* timeSignature);

    // Its systems go to the time signature before it (or to none) and it is deleted.
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpTimeSignatureIns;
    COpTimeSignatureDel() = default;
};

class COpTimeSignatureChg : public CScoreAtomOperation
{
public:
    COpTimeSignatureChg(CTimeSignatureChunk* timeSignature, std::uint32_t numerator, std::uint32_t denominator,
                        std::uint8_t courtesy);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpTimeSignatureChg(const COpTimeSignatureChg& other);

    std::uint32_t m_numerator, m_denominator;
    std::uint8_t m_courtesy;
    std::uint32_t m_oldNumerator, m_oldDenominator;
    std::uint8_t m_oldCourtesy;
};

class COpHideTimeSignature : public CScoreAtomOperation
{
public:
    COpHideTimeSignature(CTimeSignatureChunk* timeSignature, bool hidden);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpHideTimeSignature(const COpHideTimeSignature& other);

    BYTE m_hidden;
    BYTE m_oldHidden;
};
