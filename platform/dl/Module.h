#pragma once
// Loading shared libraries by their Windows names. "name.dll" (any case) means "libname.so", looked for
// first in the program's folder, then along the library path; other names are passed to dlopen as given.

#include "platform/core/Types.h"

#include <string>

// A generic function pointer: callers cast it to the export's real type.
typedef void (*FARPROC)();

HMODULE LoadLibrary(LPCTSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// The path of a loaded module, or of the program when `module` is null. Returns the length copied.
DWORD GetModuleFileName(HMODULE module, LPTSTR fileName, DWORD size);
// The reason for the last failure of LoadLibrary or GetProcAddress on this thread.
namespace vl {

std::string lastModuleError();

// The folder that holds the program (and its libraries and resources), without a trailing slash.
std::string programFolder();
// The Linux file name for a Windows library name ("vl5Timer.dll" -> "libvl5Timer.so").
std::string libraryFileName(const std::string& windowsName);

} // namespace vl
