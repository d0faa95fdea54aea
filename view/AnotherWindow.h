#pragma once
// Another window on a score view's document, as Go To opens one: a new frame made by the document's
// template, which a document without a template cannot have.

class CVelmora4View;

namespace vl::view {

class AnotherWindow
{
public:
    explicit AnotherWindow(CVelmora4View* view) : m_view(view) {}

    bool possible() const;
    // The new window's score view; null when no window (or no score view in it) could be made.
    CVelmora4View* open() const;

private:
    CVelmora4View* m_view;
};

} // namespace vl::view
