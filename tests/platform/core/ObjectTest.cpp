/*
 * Builds a small class tree with the runtime-class macros, then asks objects for their kind and
 * creates objects from their class records. CHintDerived sits under CHintBase, while COther is a
 * sibling declared without dynamic creation, so it serves as the negative case.
 */
#include "platform/core/Object.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class CHintBase : public CObject
{
    DECLARE_DYNCREATE(CHintBase)
};
class CHintDerived : public CHintBase
{
    DECLARE_DYNCREATE(CHintDerived)
};
class COther : public CObject
{
    DECLARE_DYNAMIC(COther)
};

IMPLEMENT_DYNCREATE(CHintBase, CObject)
IMPLEMENT_DYNCREATE(CHintDerived, CHintBase)
IMPLEMENT_DYNAMIC(COther, CObject)

TEST(CObject, IsKindOfFollowsTheClassChain)
{
    CHintDerived d;
    COther o;
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CHintDerived)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CHintBase)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(d.IsKindOf(RUNTIME_CLASS(COther)));
    EXPECT_FALSE(o.IsKindOf(RUNTIME_CLASS(CHintBase)));
}

TEST(CObject, CreatesDynamicallyByClassAndByName)
{
    // CreateObject hands back a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<CObject> a(RUNTIME_CLASS(CHintDerived)->CreateObject());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetRuntimeClass(), RUNTIME_CLASS(CHintDerived));
    // Here the class is found by the name given to its IMPLEMENT macro.
    std::unique_ptr<CObject> b(CRuntimeClass::CreateObject("CHintBase"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetRuntimeClass(), RUNTIME_CLASS(CHintBase));
    // Not creatable, and unknown.
    EXPECT_EQ(RUNTIME_CLASS(COther)->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
}

} // namespace
