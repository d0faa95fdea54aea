#pragma once
// What the tests of the image pane, the score window's splitter and the Scan View share: a scanned page
// written to a file, and a frame whose client is the score window's splitter.

#include "dialogs/EMFSplitter.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "platform/docview/FrameWnd.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vl::test {

// A scanned page of 3 x 4 inches at 300 dpi with one block of ink from (0.5, 0.5) to (1.5, 1) inches.
inline void writeScannedPage(const std::string& path)
{
    ImagePtr page = blankBilevel(1200, 900);
    SetResolutionX(page.get(), 300);
    SetResolutionY(page.get(), 300);
    SetBitsInRect(page.get(), 150, 150, 300, 150, 1);
    ASSERT_EQ(SaveImage(path.c_str(), page.get(), kFormatTiffGroup4), 0);
}

// A score window's frame: its client is the splitter that holds the score view and the image pane.
class SplitScoreFrame : public CFrameWnd
{
public:
    CEMFSplitter split;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        return split.CreateClient(this, context);
    }
};

} // namespace vl::test
