/*
 * Loads a plug-in library and picks its entry point, accepting a symbol only if SymbolBelongsTo
 * finds it in that very library. When any step fails, the caller gets an empty result and a
 * message prefixed with the path.
 */
#include "platform/vst/PluginLibrary.h"

#include "platform/dl/Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace vl::vst {

bool SymbolBelongsTo(HMODULE module, const void* symbol)
{
    Dl_info info{};
    if (!module || !symbol || !dladdr(symbol, &info) || !info.dli_fname)
        return false;
    // The image that holds the symbol, asked for by its own file name without loading anything: the same
    // handle means the same library.
    void* owner = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!owner)
        return false;
    const bool same = owner == static_cast<void*>(module);
    // RTLD_NOLOAD still adds a reference on success, which must be given back or the library could
    // never be unloaded.
    dlclose(owner);
    return same;
}

LoadedLibrary LoadPluginLibrary(const std::string& path, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = path + ": " + why;
        return LoadedLibrary{};
    };
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("not a plain file");
    HMODULE module = LoadLibrary(path.c_str());
    if (!module)
        return fail(vl::lastModuleError());
    // A name that is missing or resolves into another image is passed over and the next one tried.
    for (const char* name : {"VSTPluginMain", "main"}) {
        FARPROC proc = GetProcAddress(module, name);
        if (proc && SymbolBelongsTo(module, reinterpret_cast<const void*>(proc)))
            return LoadedLibrary{module, reinterpret_cast<EntryProc>(proc)};
    }
    FreeLibrary(module);
    return fail("no plug-in entry point");
}

} // namespace vl::vst
