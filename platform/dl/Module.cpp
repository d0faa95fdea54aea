/*
 * Provides the Windows library calls on top of dlopen and its relatives. LoadLibrary maps the
 * name, tries the program's folder and then the loader's own search; the handle it returns is the
 * dlopen handle itself, which the other functions pass straight back to the dl calls. Failures in
 * loading and symbol lookup leave their text in a per-thread string.
 */
#include "platform/dl/Module.h"

#include "platform/core/Log.h"
#include "platform/core/String.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <unistd.h>

namespace {

// Success does not clear it, so it is meaningful only right after a failed load or symbol lookup
// on the same thread.
thread_local std::string t_lastError;

void* openLibrary(const std::string& path)
{
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols from resolving those of libraries loaded later.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        t_lastError = e ? e : "unknown error";
    }
    return h;
}

DWORD copyPath(const std::string& path, LPTSTR out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    // Cuts the path to leave room for the terminator; the return value is the length actually
    // stored.
    const DWORD n = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return n;
}

} // namespace

namespace vl {

std::string programFolder()
{
    // Worked out once and kept; if the link cannot be read, the current directory stands in.
    static const std::string folder = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string(".") : exe.parent_path().string();
    }();
    return folder;
}

std::string libraryFileName(const std::string& windowsName)
{
    const std::filesystem::path p(windowsName);
    const std::string ext = p.extension().string();
    if (compareNoCase(ext, ".dll") != 0)
        return windowsName;
    // "plugins/Foo.DLL" becomes "plugins/libFoo.so". A bare "Foo.dll" gains no slash, which
    // LoadLibrary relies on to recognise bare names.
    std::filesystem::path mapped = p.parent_path() / ("lib" + p.stem().string() + ".so");
    return mapped.string();
}

} // namespace vl

HMODULE LoadLibrary(LPCTSTR fileName)
{
    if (!fileName || !*fileName) {
        t_lastError = "no library name";
        return nullptr;
    }
    const std::string name = vl::libraryFileName(fileName);
    void* h = nullptr;
    // A bare name is looked for beside the program first, as Windows does.
    if (name.find('/') == std::string::npos) {
        const std::string local = vl::programFolder() + "/" + name;
        if (std::filesystem::exists(local))
            h = openLibrary(local);
    }
    // Also reached when the copy beside the program exists but fails to open; a second failure
    // then replaces the first error text.
    if (!h)
        h = openLibrary(name);
    if (!h)
        VL_LOG_DEBUG("LoadLibrary(%s): %s", fileName, t_lastError.c_str());
    return static_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!module || !procName) {
        t_lastError = "no module or name";
        return nullptr;
    }
    // Clears any older error, so the text read after dlsym belongs to this lookup.
    dlerror();
    void* sym = dlsym(static_cast<void*>(module), procName);
    if (!sym) {
        const char* e = dlerror();
        t_lastError = e ? e : std::string("no symbol ") + procName;
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    // dlclose returns 0 on success. Loads are counted, so each successful LoadLibrary needs its
    // own FreeLibrary.
    return dlclose(static_cast<void*>(module)) == 0;
}

DWORD GetModuleFileName(HMODULE module, LPTSTR fileName, DWORD size)
{
    // A null module stands for the program itself.
    if (!module) {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return copyPath(ec ? std::string() : exe.string(), fileName, size);
    }
    link_map* map = nullptr;
    // When the loader gives no name, the buffer receives an empty string and the result is 0.
    if (dlinfo(static_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return copyPath(std::string(), fileName, size);
    return copyPath(map->l_name, fileName, size);
}

std::string vl::lastModuleError() { return t_lastError; }
