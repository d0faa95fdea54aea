#pragma once
// CMidiSystemDialog: metre, key and tempo of one MIDI system (the ruler's double click), opening on the
// tempo in force at the system's start.

#include "dialogs/midi/MidiMetreKeyDialog.h"

class CMidiSystemDialog : public CMidiMetreKeyDialog
{
public:
    static constexpr UINT IDD = 313;

    CMidiSystemDialog(const CMidiSystem* system, CWnd* pParent = nullptr)
        : CMidiMetreKeyDialog(IDD, system, true, pParent)
    {
    }
};
