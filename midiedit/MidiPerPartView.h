#pragma once
// CMidiPerPartView: a MIDI view that shows one part of the song.

class CMidiPart;

class CMidiPerPartView
{
public:
    virtual CMidiPart* GetPart() const = 0;
    virtual void SetPart(CMidiPart* part) = 0;

protected:
    ~CMidiPerPartView() = default;
};
