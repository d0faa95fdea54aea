#pragma once
// The property dialogs' tests: the page dialogs' settings store with the program's settings built and
// registered, so that "Back to default" and "Reset Defaults" read and write them.

#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

namespace vl::test {

class PropertyDialogs : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        BuildProgramSettings(m_program, "");
        IPropertiesOwner::SetProgramSettings(&m_program);
    }
    void TearDown() override
    {
        IPropertiesOwner::SetProgramSettings(nullptr);
        PageDialogs::TearDown();
    }
    IPropertiesOwner m_program;
};

} // namespace vl::test
