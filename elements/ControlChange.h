#pragma once
// IControlChange: what the MIDI side asks of a score element that stands for MIDI controller events
// (pedal marks, pedal steps, controller elements): how many events, and for each the voice of the staff
// whose instrument receives it, the controller, the value and the time; and the edits it writes back.
// It also keeps the controller events that the MIDI side made for the element, so that they can be
// brought up to date or let go.

#include <cstdint>
#include <vector>

class CMidiControlEvent;
class CMidiSystem;
class CUndoTransaction;

class IControlChange
{
public:
    // Its events no longer name it (and stop playing).
    virtual ~IControlChange();

    virtual int GetEventCount() const = 0;
    virtual int GetVoice(int index) const = 0;
    virtual int GetController(int index) const = 0;
    virtual int GetValue(int index) const = 0;
    virtual bool SetValue(CUndoTransaction* transaction, int index, int value) = 0;
    virtual std::int32_t GetTimePosition(int index) const = 0;
    virtual bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time) = 0;

    // The controller events the MIDI side made for this element, by index.
    const std::vector<CMidiControlEvent*>& GetControlEvents() const { return m_controlEvents; }
    void AddControlEvent(CMidiControlEvent* event) { m_controlEvents.push_back(event); }
    // The MIDI side lets go of one of them (it is being destroyed).
    void ForgetControlEvent(const CMidiControlEvent* event)
    {
        std::erase_if(m_controlEvents, [event](const CMidiControlEvent* e) { return e == event; });
    }
    // Forgets every one of them as the element goes away: they no longer name it, and those in a measure
    // stop playing (while twins are made).
    void ForgetControlEvents();

protected:
    bool IsValidIndex(int index) const { return index >= 0 && index < GetEventCount(); }

private:
    std::vector<CMidiControlEvent*> m_controlEvents;
};
