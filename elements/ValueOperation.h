#pragma once
// The common shape of the score operations that set one value of one object: the new and the old value,
// read from the live object when the operation is made, and an inverse that exchanges them.

#include "elements/ScoreAtomOperation.h"

#include <utility>

namespace vl {

// Locator supplies SetTargetFrom(Object*) and Resolve() -> Object* (null when the target has gone);
// Derived supplies Apply(object, key, value) and Read(object, key). The key tells an index where the
// class has one (a parameter, a lyric verse).
template <class Derived, class Locator, class Object, class Value> class ValueOperation : public Locator
{
public:
    bool Execute() override
    {
        Object* object = this->Resolve();
        return object && Derived::Apply(*object, m_key, m_new);
    }
    COperation* CreateInverse() const override
    {
        auto* inverse = new Derived();
        this->CopyTargetTo(*inverse);
        inverse->m_key = m_key;
        inverse->m_new = m_old;
        inverse->m_old = m_new;
        return inverse;
    }
    int GetKey() const { return m_key; }
    const Value& GetNewValue() const { return m_new; }
    const Value& GetOldValue() const { return m_old; }

protected:
    ValueOperation() = default;
    void Init(Object* object, int key, Value value)
    {
        this->SetTargetFrom(object);
        m_key = key;
        m_new = std::move(value);
        m_old = Derived::Read(*object, key);
    }

    int m_key = 0;
    Value m_new{};
    Value m_old{};
};

} // namespace vl
