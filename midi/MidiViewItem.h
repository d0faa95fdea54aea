#pragma once
// IMidiViewItem: what a view draws for one event (a note's bar in a MIDI view). The event keeps its items
// by view and tells each one when it is destroyed, so that no view holds a dangling event.

class IMidiViewItem
{
public:
    virtual void OnEventDestroyed() = 0;

protected:
    ~IMidiViewItem() = default;
};
