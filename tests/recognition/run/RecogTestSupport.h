#pragma once
// Stave blocks and program settings for the page result's and the run's tests.

#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertyBuilder.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "score/records/PageTemplate.h"

namespace vl::test {

// A stave record of `lines` lines from x0 to x1 whose top line lies at `top`, two slices.
inline TStaveRecord makeStave(int x0, int x1, int top, int distance, int lines = 5, int systemFlags = 0)
{
    TStaveRecord record;
    record.systemFlags = systemFlags;
    record.lineDistance = distance;
    record.left = x0;
    record.right = x1;
    record.sliceCount = 2;
    for (int s = 0; s < 2; ++s) {
        TStaveSlice& slice = record.slices[s];
        slice.x = s == 0 ? x0 : x1;
        slice.lineCount = lines;
        for (int l = 0; l < lines; ++l)
            slice.lineY[l] = top + l * distance;
    }
    return record;
}

// The result's part begun on a page of that many pixels at 300 dpi (a letter page by default) that holds
// the block's staves.
inline void beginPage(CRecogPageResult& result, const TStaveBlock& block, int width = 2550, int height = 3300)
{
    result.BeginPart();
    CPageTemplate page;
    page.SetSizeFromPixels(width, height, 300);
    result.BeginPage(nullptr, 1, page, 300);
    result.AddStaves(block);
}

// A letter page of one five-line stave from x 300 to 2300 (top line at row 400, lines 20 pixels apart),
// selected for the elements a test adds. False when the stave cannot be selected.
inline bool beginOneStavePage(CRecogPageResult& result)
{
    TStaveBlock block;
    block.count = 1;
    block.records[0] = makeStave(300, 2300, 400, 20);
    beginPage(result, block);
    return result.SelectStave(0, 0);
}

// Program settings of recognition, installed for the fixture's life.
class RecognitionSettings
{
public:
    explicit RecognitionSettings(int partLinking = 0)
    {
        m_program.CreateSettingsSet(0);
        CPropertyBuilder& builder = m_program.GetBuilder();
        builder.AddInt(524, 0, partLinking);
        builder.AddInt(525, 0, 1);
        builder.AddInt(513, 0, 0);
        builder.AddString(269, 0, "");
        for (UINT id : {515u, 517u, 520u, 521u, 522u, 523u, 529u, 531u, 533u})
            builder.AddBool(id, 0, FALSE);
        IPropertiesOwner::SetProgramSettings(&m_program);
    }
    ~RecognitionSettings() { IPropertiesOwner::SetProgramSettings(nullptr); }
    IPropertiesOwner& program() { return m_program; }

private:
    IPropertiesOwner m_program;
};

} // namespace vl::test
