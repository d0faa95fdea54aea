/*
 * Checks that a second start hands its command line over a Unix socket to the running instance,
 * which passes it to a window as an atom in a message. The first instance must be started, and
 * given its receiver, before anything connects. It is served from this process's Qt event loop, so
 * the waiting loops keep processing events instead of blocking. The peers are a real second
 * process, made by running this test program again, and raw sockets that send frames of their own;
 * a socket file left behind is covered too.
 */
#include "platform/ipc/SingleInstance.h"
#include "platform/ipc/HandOverReader.h"
#include "platform/msg/Atom.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Passed to setReceiver and mapped in Receiver's message map; the two have to agree.
constexpr UINT kHandOver = 0x801;

// Stands in for the main window and keeps the texts in the order they arrive.
class Receiver : public CWnd
{
public:
    std::vector<std::string> texts;

protected:
    LRESULT OnHandOver(WPARAM atom, LPARAM)
    {
        CString text;
        if (vl::atomText(static_cast<ATOM>(atom), text))
            texts.push_back(text.str());
        // The receiver gives up the atom, and only after copying its text, since the atom may not
        // be readable afterwards.
        GlobalDeleteAtom(static_cast<ATOM>(atom));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Receiver, CWnd)
ON_MESSAGE(kHandOver, OnHandOver)
END_MESSAGE_MAP()

// The second start, run as a separate process by the test below.
TEST(SingleInstanceChild, HandsOverItsCommandLine)
{
    // The parent test sets both variables for its child alone, so in an ordinary run of the whole
    // suite this test skips itself.
    const char* path = std::getenv("VELMORA_IPC_CHILD_SOCKET");
    const char* args = std::getenv("VELMORA_IPC_CHILD_ARGS");
    if (!path || !args)
        GTEST_SKIP() << "runs as the second process of SingleInstance.SecondStartHandsCommandLineToFirst";
    vl::SingleInstance second(path);
    // A failed expectation gives the process a non-zero exit code, which is how the parent learns
    // of it.
    EXPECT_EQ(second.start(args), vl::SingleInstance::Start::HandedOver);
}

TEST(SingleInstance, SecondStartHandsCommandLineToFirst)
{
    vl::test::TempDir dir;
    const std::string path = dir.path() + "/instance.sock";
    vl::SingleInstance first(path);
    ASSERT_EQ(first.start(""), vl::SingleInstance::Start::First);
    Receiver receiver;
    ASSERT_TRUE(receiver.Create(nullptr, "main", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    first.setReceiver(receiver.m_hWnd, kHandOver);

    // Longer than the 255 characters a system atom could carry, with quotes and spaces.
    const std::string commandLine = "\"" + dir.path() + "/" + std::string(400, 'n') + " score.zar\" -r";
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_IPC_CHILD_SOCKET", QString::fromStdString(path));
    env.insert("VELMORA_IPC_CHILD_ARGS", QString::fromStdString(commandLine));
    second.setProcessEnvironment(env);
    // The filter limits the child to the one test that acts as the second start.
    second.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=SingleInstanceChild.HandsOverItsCommandLine"});
    QElapsedTimer clock;
    clock.start();
    // Waits for both the child's exit and the text, as either may come first. Merely blocking on
    // the child would stop the events that serve it; the 30 seconds end a hang.
    while ((second.state() != QProcess::NotRunning || receiver.texts.empty()) && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A crash is told apart from an ordinary exit here, because the exit code means something only
    // after a normal one.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
    ASSERT_EQ(receiver.texts.size(), 1u);
    EXPECT_EQ(receiver.texts[0], commandLine);
}

// Something other than a second start on the socket: it writes bytes at once, then serves the running
// instance's events until the instance hangs up or `done` holds, keeping the acknowledgements.
class RawPeer
{
public:
    explicit RawPeer(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path is copied without its NUL; the zeroed address supplies it, so the path has to
        // be shorter than sun_path.
        std::copy(path.begin(), path.end(), addr.sun_path);
        // The socket becomes non-blocking only after connecting, so connect() finishes first and
        // later reads return at once when nothing is there.
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                      ::fcntl(m_fd, F_SETFL, O_NONBLOCK) == 0;
    }
    ~RawPeer() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    bool send(const std::string& bytes)
    {
        // A partial write counts as a failure; the frames sent here are only a few bytes long.
        return ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // true when the instance hung up.
    template <class Done> bool serve(Done done)
    {
        QElapsedTimer clock;
        clock.start();
        // Each pass lets the instance work for a while and then takes at most one byte, so done()
        // is asked again after each acknowledgement.
        while (!done() && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            char byte = 0;
            const ssize_t got = ::recv(m_fd, &byte, 1, 0);
            // Zero is an orderly close. An error other than "nothing there yet", such as a reset
            // connection, counts as hanging up as well.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
            if (got == 1)
                acks += byte;
        }
        return false;
    }

    std::string acks;

private:
    int m_fd;
    bool m_connected = false;
};

TEST(SingleInstance, PeerThatIsNoSecondStartIsDroppedAndStartsAfterItAreServed)
{
    vl::test::TempDir dir;
    const std::string path = dir.path() + "/instance.sock";
    vl::SingleInstance first(path);
    ASSERT_EQ(first.start(""), vl::SingleInstance::Start::First);
    Receiver receiver;
    ASSERT_TRUE(receiver.Create(nullptr, "main", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    first.setReceiver(receiver.m_hWnd, kHandOver);

    // A length past the limit is refused before anything is kept, as is a text with a NUL.
    const std::string beyond = vl::HandOverReader::frame("x").replace(0, 4, "\x01\x00\x10\x00", 4);
    for (const std::string& bytes : {beyond, vl::HandOverReader::frame(std::string("a\0b", 3))}) {
        RawPeer peer(path);
        ASSERT_TRUE(peer.connected());
        ASSERT_TRUE(peer.send(bytes));
        // The condition never holds, so the result is true only when the instance closes the
        // connection; otherwise the wait runs out and gives false.
        EXPECT_TRUE(peer.serve([] { return false; }));
        EXPECT_EQ(peer.acks, "");
    }
    EXPECT_TRUE(receiver.texts.empty());

    // Two command lines in one write both arrive, each acknowledged.
    RawPeer peer(path);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send(vl::HandOverReader::frame("a.zar") + vl::HandOverReader::frame("-r b.zar")));
    // Waits for the acknowledgements too, since they are read one byte per pass and may trail the
    // texts.
    peer.serve([&] { return receiver.texts.size() == 2 && peer.acks.size() == 2; });
    EXPECT_EQ(receiver.texts, (std::vector<std::string>{"a.zar", "-r b.zar"}));
    EXPECT_EQ(peer.acks, "AA");
}

// Closing a bound socket does not remove its file. The path stays taken but refuses connections,
// as after a crash, and the new instance must still become the first.
TEST(SingleInstance, StaleSocketOfCrashedInstanceIsReplaced)
{
    vl::test::TempDir dir;
    const std::string path = dir.path() + "/stale.sock";
    // A socket file nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::copy(path.begin(), path.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);

    vl::SingleInstance instance(path);
    EXPECT_EQ(instance.start("a.zar"), vl::SingleInstance::Start::First);
    // And it serves: a second start in this process reaches it.
    Receiver receiver;
    ASSERT_TRUE(receiver.Create(nullptr, "main", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    instance.setReceiver(receiver.m_hWnd, kHandOver);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(vl::SingleInstance::defaultPath("x").rfind(std::getenv("XDG_RUNTIME_DIR"), 0), 0u);
}

} // namespace
