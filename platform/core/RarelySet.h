#pragma once
// A group of members that nearly every object of a kind leaves at their defaults, held behind one
// pointer: a large score makes tens of thousands of such objects when it opens, and each pays the
// pointer alone until something sets one of the group's members. Reading a group never set reads the
// shared defaults.

#include <memory>

namespace vl {

template <class Group> class RarelySet
{
public:
    const Group& get() const { return m_group ? *m_group : defaults(); }
    // The object's own group, made at its defaults when first asked for.
    Group& edit()
    {
        if (!m_group)
            m_group = std::make_unique<Group>();
        return *m_group;
    }

private:
    static const Group& defaults()
    {
        // Never destroyed: an object that outlives the program's statics still reads them.
        static const Group* const none = new Group{};
        return *none;
    }

    std::unique_ptr<Group> m_group;
};

} // namespace vl
