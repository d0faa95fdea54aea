#pragma once
// CMidiPerTrackView: a MIDI view that shows one track of the song. A recording goes into the track of
// the view it was set up in, and is quantized to that view's grid when it ends.

class CMidiTrack;

class CMidiPerTrackView
{
public:
    virtual CMidiTrack* GetTrack() const = 0;
    virtual void SetTrack(CMidiTrack* track) = 0;
    // The grid that a recording into the view is quantized to, in ticks.
    virtual int GetQuantizeGrid() const = 0;

protected:
    ~CMidiPerTrackView() = default;
};
