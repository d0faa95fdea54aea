#pragma once
// Scanner devices for tests: libsane's "test" backend alone, configured in a private folder that is the
// only one searched (SANE_CONFIG_DIR without a trailing ':'). Two devices drawing a 10 mm grid, a
// 0.0..200 mm area and resolutions 50..1200 dpi; `extra` adds test.conf lines per case
// (read-status-code, read-delay, read-limit ...). The folder is made once per
// process, since libsane reads its name only once.

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace vl::test {

class SaneTestDevices
{
public:
    explicit SaneTestDevices(const std::string& extra = std::string())
    {
        writeFile(file("dll.conf"), "test\n");
        writeFile(file("test.conf"), kBase + extra);
    }
    ~SaneTestDevices() { writeFile(file("test.conf"), kBase); }
    SaneTestDevices(const SaneTestDevices&) = delete;
    SaneTestDevices& operator=(const SaneTestDevices&) = delete;

    // libsane reads the folder's name once per process: the test program's own (set before anything
    // starts libsane), else one made here. Each sane_init reads the files again.
    static const std::string& folder()
    {
        static const std::string path = [] {
            if (const char* set = std::getenv("SANE_CONFIG_DIR"); set && *set)
                return std::string(set);
            static TempDir dir;
            setenv("SANE_CONFIG_DIR", dir.path().c_str(), 1);
            return dir.path();
        }();
        // Held open so that the backend's own leaks keep a module name the leak checker can pass over.
        static void* const backend = [] {
            for (const char* dir :
                 {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib/sane"})
                if (void* h =
                        dlopen((std::string(dir) + "/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE))
                    return h;
            return static_cast<void*>(nullptr);
        }();
        (void)backend;
        return path;
    }
    static std::string file(const char* name) { return folder() + "/" + name; }

private:
    static inline const std::string kBase = "number_of_devices 2\n"
                                            "mode Gray\n"
                                            "depth 8\n"
                                            "test-picture \"Grid\"\n"
                                            "resolution_min 50.0\n"
                                            "resolution_max 1200.0\n"
                                            "resolution_quant 0.0\n"
                                            "resolution 100.0\n"
                                            "geometry_min 0.0\n"
                                            "geometry_max 200.0\n"
                                            "geometry_quant 0.0\n"
                                            "tl_x 0.0\n"
                                            "tl_y 0.0\n"
                                            "br_x 80.0\n"
                                            "br_y 100.0\n";
};

} // namespace vl::test
