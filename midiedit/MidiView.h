#pragma once
// CMidiView: what every MIDI view answers: the document's notice of a change of the MIDI song, with the
// view that made it (or none), a hint code and a hint object.

#include "platform/core/Types.h"

class CHint;

class CMidiView
{
public:
    virtual void OnMidiUpdate(void* sender, DWORD code, CHint* hint) = 0;

protected:
    ~CMidiView() = default;
};
