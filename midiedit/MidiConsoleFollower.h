#pragma once
// IMidiConsoleFollower: what the document windows ask of the playback console when one of them becomes
// active. The console registers itself with CMidiBaseFrame::SetConsole while it exists.

class CVelmora4Doc;

class IMidiConsoleFollower
{
public:
    // False while a pop-up list of the console hides (the console then stays with its document).
    virtual bool IsFollowingActiveDocument() const = 0;
    // Moves the console to the document's song without offering a conversion to score: closes it and
    // opens it for the document.
    virtual void FollowDocument(CVelmora4Doc* document) = 0;

protected:
    ~IMidiConsoleFollower() = default;
};
