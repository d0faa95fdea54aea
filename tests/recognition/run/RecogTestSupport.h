#pragma once
// Stave blocks and program settings for the page result's and the run's tests.

#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertyBuilder.h"
#include "recognition/driver/StaveBlock.h"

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
