#pragma once
// CETextStyleLib: the user's text style library (Veltrisc.tsl), a style set loaded when made. It is
// written back, beside the file and renamed over it, only when a command marked it changed, so merely
// opening it never rewrites or empties the user's file.

#include "platform/core/String.h"
#include "score/records/ETextStyleMgr.h"

#include <string>

class CETextStyleLib : public CETextStyleMgr
{
public:
    static constexpr int kRecordSize = 132;

    // Empty, then loaded from the user's copy or else the program's.
    CETextStyleLib();
    // Saves when changed.
    ~CETextStyleLib();
    CETextStyleLib(const CETextStyleLib&) = delete;
    CETextStyleLib& operator=(const CETextStyleLib&) = delete;

    // True when a file was read to its end on a record boundary; records before a short one stay.
    bool Load();
    // The user's copy; false when it cannot be written.
    bool Save();
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }

    static CString GetUserPath();
    static CString GetProgramPath();

    // One style as its little-endian record, and back.
    static std::string ToRecord(const tagETextStyle& style);
    static tagETextStyle FromRecord(const unsigned char* record);

private:
    bool loadFile(const std::string& path, bool& opened);

    bool m_changed = false;
};
