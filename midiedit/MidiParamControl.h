#pragma once
// The in-place control of a MIDI event field's editor in a cell of the event list: none for data bytes,
// a drop-down list of the field's choices where it has them (a channel's or voice's entries in their
// colours), else an edit box; each opens on the field's value in the parent's font and ends the edit
// through the CMidiParam.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

#include <memory>

class CMidiParam;
class CWnd;

// The caller owns the control and keeps `param` alive as long as it; null when the field has no control or
// it could not be made.
std::unique_ptr<CWnd> CreateMidiParamControl(CMidiParam& param, const RECT& rect, CWnd* parent, UINT id);
