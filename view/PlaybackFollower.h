#pragma once
// While a song plays the score view marks the first bar of the system being played and brings the line
// showing it into view. The follower keeps the system it marked by index: edits made while the song
// plays may replace the bars, so the old mark is found again before it goes.

class CLayoutLine;
class CLayoutPage;
class CPart;
class CSystem;
class ISelectionPainter;

namespace vl::view {

class PlaybackFollower
{
public:
    /// What one step of playback changed: whether another system is followed, and the page and line of
    /// the part that show its first bar (null when none does).
    struct Step
    {
        bool moved = false;
        const CLayoutPage* page = nullptr;
        const CLayoutLine* line = nullptr;
    };

    /// The index of the system marked; -1 while nothing plays.
    int followed() const { return m_followed; }
    /// The system now played (null: playback ended), of its own part or else the current one: the old
    /// mark goes and the system's first bar is marked through the painter.
    Step follow(CSystem* system, CPart* current, ISelectionPainter& painter);

private:
    int m_followed = -1;
};

} // namespace vl::view
