#include "platform/ipc/SingleInstance.h"

#include "platform/core/Log.h"
#include "platform/msg/Atom.h"
#include "platform/msg/MessageQueue.h"
#include "platform/wnd/Wnd.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <unistd.h>

namespace vl {
namespace {

constexpr int kTimeoutMs = 2000;
constexpr char kAck = 'A';

// Length (4 bytes, little-endian) and the UTF-8 text.
QByteArray frame(const std::string& text)
{
    QByteArray bytes;
    const auto n = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    bytes.append(text.data(), static_cast<qsizetype>(text.size()));
    return bytes;
}

} // namespace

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
            const std::string text = std::move(pending.front());
            pending.pop_front();
            if (CWnd* w = CWnd::FromHandle(receiver); w && w->widget()) {
                if (w->IsIconic())
                    w->ShowWindow(SW_RESTORE);
                w->SetForegroundWindow();
            }
            if (text.empty())
                continue;
            const ATOM atom = GlobalAddAtom(text.c_str());
            if (!atom || !PostMessage(receiver, message, atom, 0)) {
                VL_LOG_WARNING("a command line from another start could not be handed on");
                if (atom)
                    GlobalDeleteAtom(atom);
            }
        }
    }

    void serve(QLocalSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() < 4)
                return;
            std::uint32_t n = 0;
            for (int i = 0; i < 4; ++i)
                n |= static_cast<std::uint32_t>(static_cast<unsigned char>((*buffer)[i])) << (8 * i);
            if (n > kMaxCommandLine) {
                VL_LOG_WARNING("refused a hand-over of %u bytes", n);
                socket->abort();
                return;
            }
            if (static_cast<std::uint64_t>(buffer->size()) < 4 + static_cast<std::uint64_t>(n))
                return;
            const std::string text(buffer->constData() + 4, n);
            buffer->clear();
            socket->write(&kAck, 1);
            socket->flush();
            received(text);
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
        socket.write(frame(commandLine));
        if (!socket.waitForBytesWritten(kTimeoutMs))
            return false;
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
    if (commandLine.size() > kMaxCommandLine)
        return Start::Failed;
    if (m_impl->listen())
        return Start::First;
    bool reached = false;
    if (m_impl->handOver(commandLine, reached))
        return Start::HandedOver;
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
    m_impl->deliver();
}

} // namespace vl
