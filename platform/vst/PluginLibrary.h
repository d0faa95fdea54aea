#pragma once
// Loading a plug-in library: the path must name a plain file; the entry point is "VSTPluginMain", else
// "main", and only a symbol that lies inside the loaded library counts (a library without an entry of its
// own would otherwise hand back the program's main function).

#include "platform/core/Types.h"
#include "platform/vst/VstAbi.h"

#include <string>

namespace vl::vst {

struct LoadedLibrary
{
    HMODULE module = nullptr;
    EntryProc entry = nullptr;
};

// The library and its entry point, or an empty result (nothing stays loaded) with `error` set.
LoadedLibrary LoadPluginLibrary(const std::string& path, std::string* error = nullptr);
// True when `symbol` lies in the image of `module`.
bool SymbolBelongsTo(HMODULE module, const void* symbol);

} // namespace vl::vst
