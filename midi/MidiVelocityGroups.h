#pragma once
// The performance groups that set velocities from their own sources: CMidiCrescendo (a hairpin or
// crescendo line ramps its notes from its begin to its end velocity by time) and CMidiVelocityAsMod (an
// element that plays its velocity as modulation sends one controller-1 event with its heads' mean
// velocity).

#include "midi/MidiNoteGroup.h"

class CDurationChunk;
class CMidiControlEvent;

class CMidiCrescendo : public CMidiNoteGroup
{
public:
    static constexpr int kOrderKey = 3;
    explicit CMidiCrescendo(std::uint32_t id) : CMidiNoteGroup(kOrderKey, id) {}
    void Render(CMidiMeasure* measure) override;
};

class CMidiVelocityAsMod : public CMidiNoteGroup
{
public:
    static constexpr int kOrderKey = 0;
    // The program setting that makes elements play their velocity as modulation.
    static constexpr unsigned kModulationSetting = 1825;
    CMidiVelocityAsMod(CDurationChunk* element, std::uint32_t id);
    ~CMidiVelocityAsMod() override;

    CMidiControlEvent* GetControlEvent() const { return m_event; }
    // Whether the element plays its velocity as modulation: a stem with heads while the setting is on.
    static bool CarriesModifier(const CDurationChunk* element);

    void GetMeasures(std::vector<CMidiMeasure*>& out) const override;
    void AttachToMeasures() override;
    void OnEventDeleted(CMidiTrackEvent* event) override;
    void Render(CMidiMeasure* measure) override;

private:
    void deleteEvent();

    CDurationChunk* m_element;
    CMidiControlEvent* m_event = nullptr;
    bool m_busy = false;
};
