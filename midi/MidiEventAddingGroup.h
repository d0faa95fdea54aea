#pragma once
// The performance groups that add events of their own to the song. CMidiEventAddingGroup and
// CMidiNoteAddingGroup only mark a group as one that generates events or notes. The normal kinds keep
// what they generated in a CGeneratedEvents list, which the next render reuses; a generated event that
// someone else destroys leaves the list through OnEventDeleted, and a group that goes deletes all of it.

#include "midi/GeneratedEvents.h"
#include "midi/MidiNoteGroup.h"

#include <cstdint>

class CMidiEventAddingGroup
{
public:
    virtual ~CMidiEventAddingGroup() = default;
};

class CMidiNoteAddingGroup
{
public:
    virtual ~CMidiNoteAddingGroup() = default;
};

class CMidiNormalEventAddingGroup : public CMidiNoteGroup, public CMidiEventAddingGroup
{
public:
    CMidiNormalEventAddingGroup(int orderKey, std::uint32_t id) : CMidiNoteGroup(orderKey, id) {}
    ~CMidiNormalEventAddingGroup() override;

    void OnEventDeleted(CMidiTrackEvent* event) override { m_generated.OnEventDeleted(event); }
    CGeneratedEvents& Generated() { return m_generated; }
    const CGeneratedEvents& Generated() const { return m_generated; }
    bool IsBusy() const { return m_generated.IsBusy(); }

private:
    CGeneratedEvents m_generated{this, false};
};

class CMidiNormalNoteAddingGroup : public CMidiNoteGroup, public CMidiNoteAddingGroup
{
public:
    CMidiNormalNoteAddingGroup(int orderKey, std::uint32_t id) : CMidiNoteGroup(orderKey, id) {}
    ~CMidiNormalNoteAddingGroup() override;

    void OnEventDeleted(CMidiTrackEvent* event) override { m_generated.OnEventDeleted(event); }
    CGeneratedEvents& Generated() { return m_generated; }
    const CGeneratedEvents& Generated() const { return m_generated; }
    bool IsBusy() const { return m_generated.IsBusy(); }

private:
    CGeneratedEvents m_generated{this, true};
};
