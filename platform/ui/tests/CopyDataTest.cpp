#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <filesystem>

#include "platform/ui/CopyData.h"
#include "platform/ui/tests/MessageTestWindow.h"

using namespace platform;

namespace {

// Starts the peer program and reads the handle of its window.
class Peer {
public:
    Peer()
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/copydata_peer");
        m_process.start();
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(10000))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("HWND "))
            m_hwnd = HWND::FromNumber(line.mid(5).toLongLong());
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    HWND Hwnd() const { return m_hwnd; }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    HWND m_hwnd;
};

// A raw client of a window's channel socket, the way another process reaches it.
int ConnectToChannel(HWND window)
{
    const auto prefix = static_cast<std::uint32_t>(window.Value()) >> 16;
    const std::string path = CopyDataFolder() + "/" + std::to_string(prefix) + ".sock";
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// "VCD1", kind 2 (is this window there?), the target, no sender, no tag, no block.
std::string ProbeRequest(HWND target)
{
    std::string request("VCD1", 4);
    const auto put = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            request.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    put(static_cast<std::uint32_t>(target.Value()), 4);
    put(0, 4);
    put(0, 8);
    put(0, 4);
    return request;
}

LRESULT SendBlock(HWND to, HWND from, ULONG_PTR tag, std::vector<unsigned char>& bytes)
{
    COPYDATASTRUCT block{tag, static_cast<DWORD>(bytes.size()), bytes.data()};
    return SendMessage(to, WM_COPYDATA, from.ToWParam(), reinterpret_cast<LPARAM>(&block));
}

}  // namespace

TEST(CopyData, BlockOf1036BytesGoesToAnotherProcessWhichAnswersFromItsHandler)
{
    Peer peer;
    ASSERT_TRUE(peer.Hwnd()) << "peer did not start";
    EXPECT_FALSE(IsLocalHandle(peer.Hwnd()));
    EXPECT_TRUE(IsWindow(peer.Hwnd()));

    RecordingWindow window;
    std::vector<std::string> answers;
    window.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        EXPECT_EQ(message, WM_COPYDATA);
        EXPECT_EQ(HWND::FromNumber(static_cast<long long>(wParam)), peer.Hwnd()) << "wParam names the sender";
        EXPECT_EQ(block->dwData, 420000009u);
        EXPECT_EQ(block->cbData, 1028u);
        const auto* bytes = static_cast<const char*>(block->lpData);
        EXPECT_EQ(bytes[0], 1);
        answers.emplace_back(bytes + 4);
        return LRESULT{1};
    };

    std::vector<unsigned char> bytes(1036);
    unsigned long sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        sum += bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    bytes[0] = 17;  // an upload command, the way the file-sharing block starts
    sum += 17 - 3;

    EXPECT_EQ(SendBlock(peer.Hwnd(), window.GetSafeHwnd(), 420000001, bytes), 1036);
    ASSERT_EQ(answers.size(), 1u) << "the peer's answer arrived while we waited";
    EXPECT_EQ(answers[0], "size=1036 sum=" + std::to_string(sum));

    // Again, from a thread without windows: the answer goes to our window's thread.
    std::atomic<LRESULT> fromWorker{-1};
    std::thread worker([&] { fromWorker = SendBlock(peer.Hwnd(), window.GetSafeHwnd(), 420000001, bytes); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fromWorker.load() != -1; }, 10000));
    worker.join();
    EXPECT_EQ(fromWorker.load(), 1036);
    EXPECT_EQ(answers.size(), 2u);
}

TEST(CopyData, TimeoutsStaleHandlesAndAGonePeerFailCleanly)
{
    Peer peer;
    ASSERT_TRUE(peer.Hwnd());
    RecordingWindow window;
    std::vector<unsigned char> none;

    // The peer's handler answers only once this test lets it, after the call: the call
    // ends by its own bound of 200 ms, with nothing. A call that waited for the answer
    // would get the peer's 1, a minute on, when the peer gives up waiting.
    DWORD_PTR result = 0;
    COPYDATASTRUCT slow{2, 0, nullptr};
    EXPECT_EQ(SendMessageTimeout(peer.Hwnd(), WM_COPYDATA, window.GetSafeHwnd().ToWParam(),
                                 reinterpret_cast<LPARAM>(&slow), SMTO_NORMAL, 200, &result),
              0);
    EXPECT_EQ(result, 0u);
    peer.Process().write("go\n");
    ASSERT_TRUE(peer.Process().waitForBytesWritten(10000));

    const HWND neverIssued = HWND(peer.Hwnd().Value() + 1);
    EXPECT_FALSE(IsWindow(neverIssued));
    EXPECT_EQ(SendBlock(neverIssued, window.GetSafeHwnd(), 420000001, none), 0);
    EXPECT_FALSE(PostMessage(peer.Hwnd(), WM_USER, 0, 0)) << "only sends cross processes";
    EXPECT_EQ(SendMessage(peer.Hwnd(), WM_USER, 0, 0), 0) << "and only WM_COPYDATA";

    EXPECT_EQ(SendBlock(peer.Hwnd(), window.GetSafeHwnd(), 3, none), 1);
    ASSERT_TRUE(peer.Process().waitForFinished(10000));
    EXPECT_FALSE(IsWindow(peer.Hwnd()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(SendBlock(peer.Hwnd(), window.GetSafeHwnd(), 420000001, none), 0);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(CopyData, TheSocketsLieInAFolderOnlyThisUserCanEnter)
{
    RecordingWindow window;  // makes sure the channel is up
    const std::string folder = CopyDataFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st{};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    if (geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    const auto prefix = static_cast<std::uint32_t>(window.GetSafeHwnd().Value()) >> 16;
    const std::string path = folder + "/" + std::to_string(prefix) + ".sock";
    ASSERT_TRUE(std::filesystem::exists(path));
    const pid_t child = fork();
    if (child == 0) {
        if (setuid(65534) != 0)
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        _exit(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another user reached the socket";
}

TEST(CopyData, ASenderThatLeavesBeforeItsAnswerLeavesTheChannelWhole)
{
    RecordingWindow window;
    const std::string probe = ProbeRequest(window.GetSafeHwnd());
    // Each asks and is gone before the answer: writing the answer finds the peer closed,
    // which ends the connection while the answer is being written.
    for (int i = 0; i < 200; ++i) {
        const int fd = ConnectToChannel(window.GetSafeHwnd());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, probe.data(), probe.size()), static_cast<ssize_t>(probe.size()));
        close(fd);
    }
    // The channel still answers one that waits.
    const int fd = ConnectToChannel(window.GetSafeHwnd());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, probe.data(), probe.size()), static_cast<ssize_t>(probe.size()));
    timeval bound{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    char reply[16] = {};
    std::size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = read(fd, reply + got, sizeof reply - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    ASSERT_EQ(got, sizeof reply);
    EXPECT_EQ(std::string(reply, 4), "VCDR");
    EXPECT_EQ(reply[4], 0) << "the window is there";
}
