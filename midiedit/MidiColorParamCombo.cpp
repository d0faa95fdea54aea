#include "midiedit/MidiColorParamCombo.h"

#include "platform/dlg/ControlReflect.h"

BEGIN_MESSAGE_MAP(CMidiColorParamCombo, MidiParamList<CColorCombo>)
ON_CONTROL_REFLECT(CBN_SELCHANGE, m_editing.selectionChanged)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, m_editing.focusLost)
END_MESSAGE_MAP()
