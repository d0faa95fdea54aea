#pragma once
// Told when the user closes a plug-in's editor window or parameter dialog with its close box (which only
// hides the window), so that whatever shows the windows' state can refresh itself.

class CVstWndListener
{
public:
    virtual ~CVstWndListener() = default;
    virtual void OnVstWindowClosed() = 0;
};
