#pragma once
// System exclusive events as a file holds them: CMidiSysExEvent for a message that starts with 0xF0,
// CMidiSysCommon for an escaped message (0xF7), whose first byte is kept apart as the status of the
// system message it carries (song position, tune request, real-time messages, or a plain continuation).

#include "midi/TrackEvent.h"

#include <vector>

class CMidiSysExEvent : public CMidiTrackEvent
{
public:
    explicit CMidiSysExEvent(std::uint32_t id) : CMidiSysExEvent(id, vl::midi::kSysEx, vl::midi::kSysEx) {}

    // The status of the system message: 0xF0 for a system exclusive message.
    BYTE GetSystemStatus() const { return m_systemStatus; }
    int GetFactorySubType() const override { return m_systemStatus; }
    // The data bytes (for an escaped message, its status byte first).
    virtual std::vector<BYTE> GetData() const { return m_data; }
    virtual void SetData(const std::vector<BYTE>& data) { m_data = data; }
    // Reads `length` bytes at the cursor; false when fewer remain.
    bool ReadData(int length, CMidiByteBuffer& buffer);

    int GetMessageCount() const override { return 0; }
    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool WriteBytes(CMidiByteBuffer& buffer, int layer) const override;
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    bool ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor) override;

protected:
    CMidiSysExEvent(std::uint32_t id, BYTE status, BYTE systemStatus)
        : CMidiTrackEvent(id, status), m_systemStatus(systemStatus)
    {
    }
    void setSystemStatus(BYTE status) { m_systemStatus = status; }
    // The bytes after the status (and, for an escaped message, after its system status).
    std::vector<BYTE> m_data;

private:
    BYTE m_systemStatus;
};

class CMidiSysCommon : public CMidiSysExEvent
{
public:
    CMidiSysCommon(std::uint32_t id, BYTE systemStatus)
        : CMidiSysExEvent(id, vl::midi::kSysExEscape, systemStatus)
    {
    }
    std::vector<BYTE> GetData() const override;
    // The first byte becomes the system status.
    void SetData(const std::vector<BYTE>& data) override;

private:
    // An escape of no bytes at all has no system status either.
    bool m_empty = false;
};
