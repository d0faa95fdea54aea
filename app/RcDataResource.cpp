/*
 * Finds raw-data files by number, keeps their bytes in a process-wide cache and hands out plain
 * pointers into it. Load goes through the cache under its mutex and reads the disk only when no
 * bytes are held for that folder and id. The filter list function is built on Load and turns
 * zero-separated texts into the file dialog's form.
 */
#include "app/RcDataResource.h"

#include "platform/core/Log.h"
#include "platform/dl/Module.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A resource larger than this is not one of ours.
constexpr std::uintmax_t kMaxResourceBytes = 16u << 20;

// The mutex guards both the folder and the map. Entries are never erased or replaced once filled,
// which keeps the pointers given to holders valid.
struct RcDataCache
{
    std::mutex mutex;
    std::string folder;
    // Per id: the bytes, or null when there is no such resource.
    std::map<std::pair<std::string, UINT>, std::unique_ptr<std::vector<BYTE>>> loaded;
};

// Allocated once and never deleted, so holders may still use their data while static objects are
// being destroyed.
RcDataCache& cache()
{
    static RcDataCache* c = new RcDataCache{{}, vl::programFolder() + "/resources/rcdata", {}};
    return *c;
}

// The file is matched by its name without extension: id 68 finds "68.bin" as well as "68.txt". A
// missing folder ends the loop through `ec` instead of throwing.
std::unique_ptr<std::vector<BYTE>> readResource(const std::string& folder, UINT id)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string stem = std::to_string(id);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.stem().string() != stem || !it->is_regular_file(ec))
            continue;
        // Checked before reading, so an oversized file is never brought into memory.
        const std::uintmax_t size = fs::file_size(p, ec);
        if (ec || size > kMaxResourceBytes) {
            VL_LOG_WARNING("raw data resource %s is unreadable or too large", p.c_str());
            return nullptr;
        }
        std::ifstream in(p, std::ios::binary);
        auto bytes = std::make_unique<std::vector<BYTE>>(std::istreambuf_iterator<char>(in),
                                                         std::istreambuf_iterator<char>());
        return bytes;
    }
    VL_LOG_WARNING("no raw data resource %u", id);
    return nullptr;
}

} // namespace

namespace vl {
// The folder is part of the cache key, so an id loaded from the old folder is looked up afresh in
// the new one.
void setRcDataFolder(const std::string& folder)
{
    std::lock_guard lock(cache().mutex);
    cache().folder = folder;
}
} // namespace vl

CRcDataResource::CRcDataResource(UINT id, void* buffer, DWORD size)
{
    Load(id, buffer, size);
}

DWORD CRcDataResource::Load(UINT id, void* buffer, DWORD size)
{
    // A failed load must leave the holder empty, not pointing at the previous resource.
    Release();
    const std::vector<BYTE>* bytes = nullptr;
    {
        RcDataCache& c = cache();
        std::lock_guard lock(c.mutex);
        // A missing resource leaves a null slot, so the next Load of that id searches the folder
        // again.
        auto& slot = c.loaded[{c.folder, id}];
        if (!slot)
            slot = readResource(c.folder, id);
        bytes = slot.get();
    }
    if (bytes) {
        m_data = bytes->data();
        m_size = static_cast<DWORD>(bytes->size());
    }
    if (buffer) {
        std::memset(buffer, 0, size);
        // With no resource `m_data` is null, and the buffer keeps its zeros.
        if (m_size)
            std::memcpy(buffer, m_data, std::min<DWORD>(size, m_size));
    }
    return m_size;
}

void CRcDataResource::Release()
{
    m_data = nullptr;
    m_size = 0;
}

namespace vl {

// The texts "TIFF", "*.tif" and an empty one become "TIFF|*.tif||".
CString rcDataFilterList(UINT id)
{
    CRcDataResource resource;
    const DWORD size = resource.Load(id);
    const char* data = reinterpret_cast<const char*>(resource.GetData());
    std::string text;
    std::vector<std::string> parts;
    DWORD at = 0;
    while (at < size) {
        const char* start = data + at;
        DWORD n = 0;
        // Bounded by the size as well, so a last text without its zero is still taken.
        while (at + n < size && start[n] != '\0')
            ++n;
        if (n == 0)
            break;
        parts.emplace_back(start, n);
        at += n + 1;
    }
    // Texts are used in pairs; a description left without a pattern is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        text += parts[i] + "|" + parts[i + 1] + "|";
    return text.empty() ? CString() : CString(text + "|");
}

} // namespace vl
