/*
 * Reads and writes settings whose place is given by a string resource holding section, key and
 * default value, parted by line feeds. Each entry function splits the resource first, then calls
 * the profile store, or the frame for bar states. Writers and bar-state functions stop when the
 * resource is missing, while the readers go on to the store.
 */
#include "app/ProfileEntries.h"

#include "platform/docview/FrameWnd.h"
#include "platform/settings/ProfileStore.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

vl::ProfileStore& store()
{
    return vl::ProfileStore::application();
}

// The text after the first line feed moves into `next`; without one, `next` is a copy.
void splitOff(CString& current, CString& next)
{
    const int lf = current.Find('\n');
    if (lf < 0) {
        next = current;
        return;
    }
    // Taken before current is cut, since Left() drops this text.
    next = current.Mid(lf + 1);
    current = current.Left(lf);
}

// Stops at the first character that is not a digit, so text without a leading number gives 0. The
// low 32 bits are kept: "4294967295" gives -1.
int parseDefault(const CString& text)
{
    const char* p = text.c_str();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    long long value = 0;
    // The bound on value ends the loop long before a long long could overflow.
    for (; *p >= '0' && *p <= '9' && value <= 0xFFFFFFFFLL; ++p)
        value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

} // namespace

bool SplitProfileEntry(UINT id, CString& section, CString& key, CString& defaultValue)
{
    section.Empty();
    key.Empty();
    defaultValue.Empty();
    if (!section.LoadString(id))
        return false;
    // "Window\nWidth\n640" splits into Window, Width and 640. With "Window" alone, key and default
    // both become "Window".
    splitOff(section, key);
    splitOff(key, defaultValue);
    return true;
}

int GetProfileIntEntry(UINT id)
{
    CString section, key, defaultValue;
    SplitProfileEntry(id, section, key, defaultValue);
    return static_cast<int>(store().GetProfileInt(section, key, parseDefault(defaultValue)));
}

// A missing resource has no section to write to.
BOOL WriteProfileIntEntry(UINT id, int value)
{
    CString section, key, defaultValue;
    if (!SplitProfileEntry(id, section, key, defaultValue))
        return FALSE;
    return store().WriteProfileInt(section, key, value);
}

BOOL GetProfileBinaryEntry(UINT id, void* buffer, UINT size)
{
    CString section, key, defaultValue;
    SplitProfileEntry(id, section, key, defaultValue);
    BYTE* data = nullptr;
    UINT stored = 0;
    if (!store().GetProfileBinary(section, key, &data, &stored))
        return FALSE;
    // The array from the store is owned here and is freed on return, also when no buffer is given.
    const std::unique_ptr<BYTE[]> owned(data);
    // Copies at most size bytes; after a shorter record the rest of the buffer stays as it was.
    if (buffer)
        std::memcpy(buffer, data, std::min(stored, size));
    return TRUE;
}

BOOL WriteProfileBinaryEntry(UINT id, const void* data, UINT size)
{
    CString section, key, defaultValue;
    if (!SplitProfileEntry(id, section, key, defaultValue))
        return FALSE;
    return store().WriteProfileBinary(section, key, static_cast<const BYTE*>(data), size);
}

// Only a whole 8-byte record is a rectangle; anything shorter would leave coordinates undefined.
BOOL GetProfileRectEntry(UINT id, CRect& rect)
{
    CString section, key, defaultValue;
    SplitProfileEntry(id, section, key, defaultValue);
    BYTE* data = nullptr;
    UINT stored = 0;
    if (!store().GetProfileBinary(section, key, &data, &stored))
        return FALSE;
    const std::unique_ptr<BYTE[]> owned(data);
    if (stored != 8)
        return FALSE;
    // Two bytes, low one first, read as a signed number: F6 FF is 0xFFF6, which is -10.
    auto word = [&](int i) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    };
    rect.SetRect(word(0), word(1), word(2), word(3));
    return TRUE;
}

BOOL WriteProfileRectEntry(UINT id, const CRect& rect)
{
    BYTE data[8];
    const LONG values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    for (int i = 0; i < 4; ++i) {
        // Two bytes are kept per coordinate, so values from -32768 to 32767 come back unchanged
        // from GetProfileRectEntry().
        const auto v = static_cast<std::uint32_t>(values[i]);
        data[2 * i] = static_cast<BYTE>(v & 0xff);
        data[2 * i + 1] = static_cast<BYTE>((v >> 8) & 0xff);
    }
    return WriteProfileBinaryEntry(id, data, sizeof data);
}

void LoadBarStateEntry(UINT id, CFrameWnd* frame)
{
    CString section, key, defaultValue;
    // The split is still needed here: it cuts key and default off, so the frame gets the bare
    // section name.
    if (frame && SplitProfileEntry(id, section, key, defaultValue))
        frame->LoadBarState(section);
}

void SaveBarStateEntry(UINT id, CFrameWnd* frame)
{
    CString section, key, defaultValue;
    if (frame && SplitProfileEntry(id, section, key, defaultValue))
        frame->SaveBarState(section);
}
