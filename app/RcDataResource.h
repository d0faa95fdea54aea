#pragma once
// A raw-data resource of the program (file dialog filter lists and the like): the file
// resources/rcdata/<id>.<any extension> beside the program. Resources are loaded once and stay loaded for
// the program's lifetime, so a holder never frees what it points to.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <string>

class CRcDataResource
{
public:
    CRcDataResource() = default;
    // An empty holder, then Load.
    CRcDataResource(UINT id, void* buffer, DWORD size);

    // Forgets the previous resource and finds resource `id`. When a buffer is given, fills `size` bytes of
    // it with zero and copies min(size, resource size) bytes of the resource into it. Returns the
    // resource size (0 when there is no such resource).
    DWORD Load(UINT id, void* buffer = nullptr, DWORD size = 0);
    void Release();

    const BYTE* GetData() const { return m_data; }
    DWORD GetSize() const { return m_size; }

private:
    const BYTE* m_data = nullptr;
    DWORD m_size = 0;
};

namespace vl {
// The folder that raw-data resources are read from (default <program folder>/resources/rcdata); for
// tests. Resources already loaded stay loaded.
void setRcDataFolder(const std::string& folder);
// A raw-data filter list (description and pattern texts, each ended by a zero, the list by an empty
// text) in the file dialog's "description|pattern|...||" form.
CString rcDataFilterList(UINT id);
} // namespace vl
