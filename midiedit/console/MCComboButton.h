#pragma once
// CMCComboButton: the unroll button of the console's combo box, a picture button of its own kind.

#include "midiedit/console/MCButton.h"

class CMCComboButton : public CMCButton
{
    DECLARE_DYNAMIC(CMCComboButton)
};
