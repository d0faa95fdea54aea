#pragma once
// CMidiView: what every MIDI view answers, so that the document reaches all of them at once: its song,
// the document's notice of a change (the view that made it or none, a hint code, a hint object), and the
// layer it shows: 1 the events as written (the edit layer), 0 as played.

#include "platform/core/Types.h"

class CMidi;
class CObject;
class CView;

class CMidiView
{
public:
    static constexpr int kPlaybackLayer = 0;
    static constexpr int kEditLayer = 1;

    virtual CMidi* GetMidi() const = 0;
    virtual void UpdateView(CView* sender, LPARAM hint, CObject* hintObject) = 0;
    // The caller's update redraws.
    virtual void SetLayerMode(int mode)
    {
        if (mode != m_layerMode)
            m_layerMode = mode;
    }
    int GetLayerMode() const { return m_layerMode; }

protected:
    ~CMidiView() = default;

private:
    int m_layerMode = kEditLayer;
};
