/*
 * Supplies the runtime class data that DECLARE_DYNAMIC declares for CMCComboButton.
 */
#include "midiedit/console/MCComboButton.h"

IMPLEMENT_DYNAMIC(CMCComboButton, CMCButton)
