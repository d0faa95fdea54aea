#pragma once
// One running instance per user. The first start listens on a local socket; a later start hands its
// whole command line to it and ends. The running instance brings its main window forward and, for a
// non-empty command line, posts the hand-over message to it with an atom holding the text (wParam),
// which the handler reads and deletes. Unlike the system's atoms, any length up to kMaxCommandLine is
// handed over (see HandOverReader). A socket left behind by a crashed instance is detected and replaced.

#include "platform/ipc/HandOverReader.h"
#include "platform/msg/Messages.h"

#include <memory>
#include <string>

class QLocalServer;

namespace vl {

class SingleInstance
{
public:
    static constexpr size_t kMaxCommandLine = HandOverReader::kMaxCommandLine;

    // `path`: the socket's file; see defaultPath.
    explicit SingleInstance(std::string path);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // $XDG_RUNTIME_DIR/velmora-<name>.sock, or a private folder of the user under the temporary folder.
    static std::string defaultPath(const std::string& name);

    enum class Start {
        First,      // this instance now serves the others
        HandedOver, // another instance runs and has the command line
        Failed      // neither could be done
    };
    Start start(const std::string& commandLine);
    // Where hand-overs go. Until it is set, the running instance keeps them and delivers them then.
    void setReceiver(HWND target, UINT message);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vl
