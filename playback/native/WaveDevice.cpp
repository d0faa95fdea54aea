/*
 * Wraps the waveOut calls for one device handle. Open stores the format, picks the callback and
 * opens the handle; from then on the driver's messages come through StaticCallback to OnCallback,
 * which hands them to the virtual handlers. The capability getters share one record that is read
 * at first use and dropped on Close. Headers must be prepared before Write and unprepared after
 * the device is done with them.
 */
#include "playback/native/WaveDevice.h"

#include <cstring>

CWaveDevice::~CWaveDevice() = default;

bool CWaveDevice::Open(const WAVEFORMATEX& format, UINT, DWORD_PTR, DWORD_PTR, DWORD)
{
    m_format = std::make_unique<WAVEFORMATEX>(format);
    return true;
}

bool CWaveDevice::Close()
{
    m_format.reset();
    return true;
}

COutWaveDevice::~COutWaveDevice()
{
    // Virtual calls no longer reach a derived class here, so one with buffers of its own must
    // close in its own destructor.
    COutWaveDevice::Close();
}

UINT COutWaveDevice::GetNumDevs()
{
    return waveOutGetNumDevs();
}

bool COutWaveDevice::Open(const WAVEFORMATEX& format, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                          DWORD flags)
{
    if (IsOpen())
        return false;
    // Stored first, because waveOutOpen below is given the stored copy.
    CWaveDevice::Open(format, deviceId, callback, instance, flags);
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION) {
        Close();
        return false;
    }
    // The two defaults are chosen separately. The device's own callback takes the instance for a
    // COutWaveDevice, so a caller that passes an instance without a callback must pass such a
    // pointer.
    const DWORD_PTR useCallback = callback ? callback : reinterpret_cast<DWORD_PTR>(&StaticCallback);
    const DWORD_PTR useInstance = instance ? instance : reinterpret_cast<DWORD_PTR>(this);
    if (waveOutOpen(&m_handle, deviceId, GetFormat(), useCallback, useInstance, flags) != MMSYSERR_NOERROR) {
        m_handle = nullptr;
        Close();
        return false;
    }
    return true;
}

bool COutWaveDevice::Close()
{
    bool closed = true;
    if (m_handle) {
        closed = waveOutClose(m_handle) == MMSYSERR_NOERROR;
        // A device that refuses to close (buffers still queued) keeps its handle for a later try.
        if (closed)
            m_handle = nullptr;
    }
    m_caps.reset();
    // The format goes only with the handle, so GetFormat still answers for a device that refused
    // to close.
    if (closed)
        return CWaveDevice::Close();
    return false;
}

bool COutWaveDevice::Reset()
{
    return m_handle && waveOutReset(m_handle) == MMSYSERR_NOERROR;
}

int COutWaveDevice::GetId()
{
    UINT id = 0;
    // -1 could not mark the error: it is the id of the wave mapper.
    if (!m_handle || waveOutGetID(m_handle, &id) != MMSYSERR_NOERROR)
        return -2;
    return static_cast<int>(id);
}

const WAVEOUTCAPSA* COutWaveDevice::caps()
{
    if (!m_caps && m_handle) {
        auto caps = std::make_unique<WAVEOUTCAPSA>();
        // waveOutGetDevCaps accepts an open handle in place of a device number. A failed read is
        // not kept, so the next getter tries again.
        if (waveOutGetDevCapsA(reinterpret_cast<UINT_PTR>(m_handle), caps.get(), sizeof(WAVEOUTCAPSA)) ==
            MMSYSERR_NOERROR)
            m_caps = std::move(caps);
    }
    return m_caps.get();
}

WORD COutWaveDevice::GetManufacturerId()
{
    return caps() ? caps()->wMid : 0;
}

WORD COutWaveDevice::GetProductId()
{
    return caps() ? caps()->wPid : 0;
}

DWORD COutWaveDevice::GetDriverVersion()
{
    return caps() ? caps()->vDriverVersion : 0;
}

CString COutWaveDevice::GetProductName()
{
    if (!caps())
        return CString();
    // The extra zero byte ends a name that fills all MAXPNAMELEN characters.
    char name[MAXPNAMELEN + 1] = {};
    std::memcpy(name, caps()->szPname, MAXPNAMELEN);
    return CString(name);
}

DWORD COutWaveDevice::GetFormats()
{
    return caps() ? caps()->dwFormats : 0;
}

WORD COutWaveDevice::GetChannels()
{
    return caps() ? caps()->wChannels : 0;
}

MMRESULT COutWaveDevice::Message(UINT message, DWORD_PTR param1, DWORD_PTR param2)
{
    return waveOutMessage(m_handle, message, param1, param2);
}

bool COutWaveDevice::GetPosition(MMTIME& time)
{
    return waveOutGetPosition(m_handle, &time, sizeof(MMTIME)) == MMSYSERR_NOERROR;
}

bool COutWaveDevice::PrepareHeader(WAVEHDR* buffer)
{
    return waveOutPrepareHeader(m_handle, buffer, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

bool COutWaveDevice::UnprepareHeader(WAVEHDR* buffer)
{
    return waveOutUnprepareHeader(m_handle, buffer, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

bool COutWaveDevice::GetErrorText(MMRESULT code, CString& text)
{
    char buffer[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(code, buffer, MAXERRORLENGTH) != MMSYSERR_NOERROR)
        return false;
    text = CString(buffer);
    return true;
}

void COutWaveDevice::OnCallback(UINT message, DWORD_PTR param1, DWORD_PTR)
{
    switch (message) {
    case WOM_OPEN:
        OnOpen();
        break;
    case WOM_CLOSE:
        OnClose();
        break;
    case WOM_DONE:
        OnDone(reinterpret_cast<WAVEHDR*>(param1));
        break;
    default:
        break;
    }
}

bool COutWaveDevice::Write(WAVEHDR* buffer)
{
    // The device keeps using the header and its data until WOM_DONE, so neither may be freed or
    // moved before then.
    return waveOutWrite(m_handle, buffer, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

void COutWaveDevice::StaticCallback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                    DWORD_PTR param2)
{
    if (auto* device = reinterpret_cast<COutWaveDevice*>(instance))
        device->OnCallback(message, param1, param2);
}
