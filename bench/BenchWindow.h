#pragma once
// A score window over the generated score of BenchDocument.h, opened as the user sees it: the document
// laid out into pages, the window shown and its view's first update done, the palette at its defaults.

#include "BenchApplication.h"
#include "BenchDocument.h"
#include "app/toolbars/Palette.h"
#include "score/Part.h"
#include "score/Score.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Velmora4View.h"

#include <benchmark/benchmark.h>

namespace vl::bench {

class BenchWindow
{
public:
    // The run is skipped (and view is null) when the window has no view.
    BenchWindow(benchmark::State& state, int staves, int systems, int width = 1200, int height = 900)
        : application(Application()), window((fillDocument(doc, staves, systems), &doc), width, height),
          view(window.view), grid(doc.GetScore()->GetPart(0)->GetSystemManager())
    {
        CPalette::Instance().Reset();
        if (view)
            view->OnInitialUpdate();
        else
            state.SkipWithError("no view");
    }

    // The program's Qt application comes first: laying the document out measures texts.
    QApplication& application;
    CVelmora4Doc doc;
    vl::test::ScoreWindow window;
    CVelmora4View* view;
    // The generated part's systems and staves.
    CSystemManager& grid;
};

} // namespace vl::bench
