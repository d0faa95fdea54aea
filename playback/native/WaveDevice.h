#pragma once
// Wave-out devices for the native sound engine. CWaveDevice keeps the format of an open device;
// COutWaveDevice wraps one waveOut handle, its capabilities and its completion callback, which it routes
// to virtual operations.

#include "platform/core/String.h"
#include "platform/wave/WaveOut.h"

#include <memory>

class CWaveDevice
{
public:
    CWaveDevice() = default;
    virtual ~CWaveDevice();
    CWaveDevice(const CWaveDevice&) = delete;
    CWaveDevice& operator=(const CWaveDevice&) = delete;

    virtual UINT GetNumDevs() = 0;
    // Keeps a copy of the format.
    virtual bool Open(const WAVEFORMATEX& format, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                      DWORD flags);
    virtual bool Close();
    virtual bool Reset() = 0;
    virtual int GetId() = 0;
    virtual WORD GetManufacturerId() = 0;
    virtual WORD GetProductId() = 0;
    virtual DWORD GetDriverVersion() = 0;
    virtual CString GetProductName() = 0;
    virtual DWORD GetFormats() = 0;
    virtual WORD GetChannels() = 0;
    virtual MMRESULT Message(UINT message, DWORD_PTR param1, DWORD_PTR param2) = 0;
    virtual bool GetPosition(MMTIME& time) = 0;
    virtual bool PrepareHeader(WAVEHDR* buffer) = 0;
    virtual bool UnprepareHeader(WAVEHDR* buffer) = 0;
    virtual bool GetErrorText(MMRESULT code, CString& text) = 0;
    virtual void OnCallback(UINT message, DWORD_PTR param1, DWORD_PTR param2) = 0;

    // Null while closed.
    const WAVEFORMATEX* GetFormat() const { return m_format.get(); }

private:
    std::unique_ptr<WAVEFORMATEX> m_format;
};

class COutWaveDevice : public CWaveDevice
{
public:
    ~COutWaveDevice() override;

    UINT GetNumDevs() override;
    // The flags must ask for a function callback; without a callback of the caller's the device's own
    // routes the driver's messages to OnCallback.
    bool Open(const WAVEFORMATEX& format, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
              DWORD flags) override;
    bool Close() override;
    bool Reset() override;
    // The device number, -2 when it cannot be told.
    int GetId() override;
    WORD GetManufacturerId() override;
    WORD GetProductId() override;
    DWORD GetDriverVersion() override;
    CString GetProductName() override;
    DWORD GetFormats() override;
    WORD GetChannels() override;
    MMRESULT Message(UINT message, DWORD_PTR param1, DWORD_PTR param2) override;
    bool GetPosition(MMTIME& time) override;
    bool PrepareHeader(WAVEHDR* buffer) override;
    bool UnprepareHeader(WAVEHDR* buffer) override;
    bool GetErrorText(MMRESULT code, CString& text) override;
    void OnCallback(UINT message, DWORD_PTR param1, DWORD_PTR param2) override;
    virtual void OnOpen() {}
    virtual void OnClose() {}
    virtual void OnDone(WAVEHDR* /*buffer*/) {}

    bool Write(WAVEHDR* buffer);
    bool IsOpen() const { return m_handle != nullptr; }
    HWAVEOUT GetHandle() const { return m_handle; }

    static void StaticCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2);

private:
    // The capabilities, fetched once while open; null when they cannot be read.
    const WAVEOUTCAPSA* caps();

    HWAVEOUT m_handle = nullptr;
    std::unique_ptr<WAVEOUTCAPSA> m_caps;
};
