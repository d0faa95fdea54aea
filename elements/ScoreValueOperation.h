#pragma once
// CScoreValueOperation: the common frame of score operations that set one value of one target: the
// target found through the locator, a key (a parameter index or a voice, 0 where the value has none),
// the new and the old value; the inverse exchanges the two. Derived classes give the constructor from
// the live target and the static Apply(target, key, value) that the direct path shares. Kinds whose
// target lies below the locator's levels name their own locator class, which also serves their
// operations that are not single values.

#include "elements/ScoreAtomOperation.h"

#include <utility>

template <class Derived, class Object, CScoreAtomOperation::Level kLevel, class Value,
          class Locator = CScoreAtomOperation>
class CScoreValueOperation : public Locator
{
public:
    bool Execute() override
    {
        Object* target = this->ResolveMainTarget() ? FindTarget() : nullptr;
        return target && Derived::Apply(target, m_key, m_value);
    }
    COperation* CreateInverse() const override
    {
        auto* inverse = new Derived();
        this->CopyTargetTo(*inverse);
        inverse->SetMergeKind(this->GetMergeKind());
        inverse->m_key = m_key;
        inverse->m_value = m_oldValue;
        inverse->m_oldValue = m_value;
        return inverse;
    }

    const Value& GetValue() const { return m_value; }
    const Value& GetOldValue() const { return m_oldValue; }

protected:
    using Base = CScoreValueOperation;

    CScoreValueOperation() = default;
    CScoreValueOperation(int key, Value value, Value oldValue)
        : m_key(key), m_value(std::move(value)), m_oldValue(std::move(oldValue))
    {
    }

    // The object the resolved locator names; kinds kept outside the locator's chain find theirs here.
    virtual Object* FindTarget() { return this->template Target<Object>(kLevel); }

    int m_key = 0;
    Value m_value{};
    Value m_oldValue{};
};
