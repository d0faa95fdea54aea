/*
 * Lets the first start own a local socket and later starts send it their command lines. start
 * tries to listen, then to hand over, and replaces the socket only if nobody accepts the
 * connection. The sending side blocks with timeouts; the receiving side runs on signals and needs
 * a running Qt event loop. Received lines wait in a queue until setReceiver names a window, then
 * reach it as posted messages carrying a global atom.
 */
#include "platform/ipc/SingleInstance.h"

#include "platform/core/Log.h"
#include "platform/msg/Atom.h"
#include "platform/msg/MessageQueue.h"
#include "platform/wnd/Wnd.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cstdlib>
#include <deque>
#include <unistd.h>
#include <vector>

namespace vl {
namespace {

// Applies to each wait separately, so connecting, writing and waiting for the answer can add up to
// several times this.
constexpr int kTimeoutMs = 2000;
constexpr char kAck = 'A';

} // namespace

// The server's signal handlers capture this, so the server must be deleted before the Impl, as the
// destructor of SingleInstance does.
struct SingleInstance::Impl
{
    std::string path;
    QLocalServer* server = nullptr;
    HWND receiver = nullptr;
    UINT message = 0;
    std::deque<std::string> pending;

    void received(const std::string& text)
    {
        pending.push_back(text);
        deliver();
    }

    void deliver()
    {
        if (!receiver)
            return;
        while (!pending.empty()) {
            // Taken off the queue before the window is touched, so that a nested deliver() cannot
            // hand on the same text twice.
            const std::string text = std::move(pending.front());
            pending.pop_front();
            if (CWnd* w = CWnd::FromHandle(receiver); w && w->widget()) {
                if (w->IsIconic())
                    w->ShowWindow(SW_RESTORE);
                w->SetForegroundWindow();
            }
            // An empty command line only brings the window to the front.
            if (text.empty())
                continue;
            const ATOM atom = GlobalAddAtom(text.c_str());
            // After a successful post the atom stays alive, because the receiver still has to read
            // the text through it; only a failed post deletes it here.
            if (!atom || !PostMessage(receiver, message, atom, 0)) {
                VL_LOG_WARNING("a command line from another start could not be handed on");
                if (atom)
                    GlobalDeleteAtom(atom);
            }
        }
    }

    void serve(QLocalSocket* socket)
    {
        // Shared with the handler below, so a message that arrives in pieces is continued at the
        // next readyRead.
        auto reader = std::make_shared<HandOverReader>();
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] {
            const QByteArray bytes = socket->readAll();
            std::vector<std::string> commandLines;
            const bool good =
                reader->read(bytes.constData(), static_cast<std::size_t>(bytes.size()), commandLines);
            // Lines completed before a bad message are still acknowledged and delivered; only then
            // is the connection dropped.
            for (const std::string& commandLine : commandLines) {
                socket->write(&kAck, 1);
                socket->flush();
                received(commandLine);
            }
            if (!good) {
                VL_LOG_WARNING("refused a hand-over that is no command line");
                socket->abort();
            }
        });
    }

    bool listen()
    {
        // No socket options: with them Qt binds elsewhere and renames over an existing socket, which
        // would silently take the place of a running instance. The socket's folder is the user's own.
        server = new QLocalServer;
        if (!server->listen(QString::fromStdString(path))) {
            delete server;
            server = nullptr;
            return false;
        }
        QObject::connect(server, &QLocalServer::newConnection, server, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QLocalSocket* s = server->nextPendingConnection())
                serve(s);
        });
        return true;
    }

    // true: the running instance acknowledged the hand-over.
    bool handOver(const std::string& commandLine, bool& reached)
    {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(path));
        reached = socket.waitForConnected(kTimeoutMs);
        if (!reached)
            return false;
        // "ab" travels as 2, 0, 0, 0 and the two letters, 6 bytes in all.
        const std::string message = HandOverReader::frame(commandLine);
        socket.write(message.data(), static_cast<qint64>(message.size()));
        if (!socket.waitForBytesWritten(kTimeoutMs))
            return false;
        // Checked before waiting, since the answer may have arrived during the write.
        while (socket.bytesAvailable() < 1)
            if (!socket.waitForReadyRead(kTimeoutMs))
                return false;
        char ack = 0;
        return socket.read(&ack, 1) == 1 && ack == kAck;
    }
};

SingleInstance::SingleInstance(std::string path) : m_impl(std::make_unique<Impl>())
{
    m_impl->path = std::move(path);
}

SingleInstance::~SingleInstance()
{
    // Only a listening instance has a server; one that handed over leaves the socket alone.
    if (m_impl->server) {
        m_impl->server->close();
        delete m_impl->server;
    }
}

std::string SingleInstance::defaultPath(const std::string& name)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/velmora-" + name + ".sock";
    const QString folder = QDir::tempPath() + "/velmora-" + QString::number(::getuid());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return (folder + "/" + QString::fromStdString(name) + ".sock").toStdString();
}

SingleInstance::Start SingleInstance::start(const std::string& commandLine)
{
    // The reader would refuse such a text, so it fails here, even when no other instance is
    // running.
    if (commandLine.size() > kMaxCommandLine || commandLine.find('\0') != std::string::npos)
        return Start::Failed;
    if (m_impl->listen())
        return Start::First;
    bool reached = false;
    if (m_impl->handOver(commandLine, reached))
        return Start::HandedOver;
    // Someone accepted the connection but did not acknowledge, so the socket is in use and must
    // not be replaced.
    if (reached)
        return Start::Failed;
    // Nobody answers on the socket: an instance crashed and left it. Take its place.
    QLocalServer::removeServer(QString::fromStdString(m_impl->path));
    if (m_impl->listen())
        return Start::First;
    VL_LOG_ERROR("cannot listen on %s", m_impl->path.c_str());
    return Start::Failed;
}

void SingleInstance::setReceiver(HWND target, UINT message)
{
    m_impl->receiver = target;
    m_impl->message = message;
    // Hands on what arrived before the window existed. With a null target, lines collect in the
    // queue again.
    m_impl->deliver();
}

} // namespace vl
