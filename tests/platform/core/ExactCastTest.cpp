#include "platform/core/ExactCast.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

struct Shape
{
    virtual ~Shape() = default;
};
struct Circle final : Shape
{
};
struct Polygon : Shape
{
};
struct Square : Polygon
{
};
struct Line : Shape
{
};

// The likely classes are compared exactly, in order; any other object, a class derived from a likely one
// too, gets dynamic_cast's answer.
TEST(LikelyCast, GivesDynamicCastsAnswerForEveryClass)
{
    Circle circle;
    Polygon polygon;
    Square square;
    Line line;
    for (Shape* shape : std::initializer_list<Shape*>{&circle, &polygon, &square, &line, nullptr}) {
        EXPECT_EQ((vl::likelyCast<Shape, Circle, Polygon>(shape)), dynamic_cast<Shape*>(shape));
        EXPECT_EQ((vl::likelyCast<Polygon, Polygon>(shape)), dynamic_cast<Polygon*>(shape));
        EXPECT_EQ((vl::likelyCast<Polygon, Square, Polygon>(shape)), dynamic_cast<Polygon*>(shape));
        const Shape* fixed = shape;
        EXPECT_EQ((vl::likelyCast<Polygon, Polygon>(fixed)), dynamic_cast<const Polygon*>(fixed));
    }
    EXPECT_EQ(vl::exactCast<Circle>(static_cast<Shape*>(&circle)), &circle);
    EXPECT_EQ(vl::exactCast<Circle>(static_cast<Shape*>(&line)), nullptr);
}

} // namespace
