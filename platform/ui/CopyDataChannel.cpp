#include "platform/ui/CopyDataChannel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

#include "platform/NamedMutex.h"
#include "platform/ui/CopyData.h"
#include "platform/ui/WindowRegistry.h"

namespace platform::detail {
namespace {

// Request: "VCD1", kind, target handle, sender handle, tag (64-bit), block size, block.
// Reply: "VCDR", status, handler result (64-bit). Little-endian throughout.
constexpr char kRequestMagic[4] = {'V', 'C', 'D', '1'};
constexpr char kReplyMagic[4] = {'V', 'C', 'D', 'R'};
constexpr int kRequestHeader = 28;
constexpr int kReplySize = 16;
constexpr std::uint32_t kKindCopyData = 1;
constexpr std::uint32_t kKindProbe = 2;
constexpr std::uint32_t kStatusDelivered = 0;
constexpr std::uint32_t kStatusNoWindow = 1;
constexpr std::uint16_t kLastPrefix = 0x7FFF;
constexpr int kSliceMs = 5;
constexpr int kConnectMs = 5000;

void PutLE(QByteArray& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t GetLE(const QByteArray& in, int offset, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(in[offset + i])} << (8 * i);
    return value;
}

bool PeerIsSameUser(qintptr fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    return fd >= 0 && getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 &&
           cred.uid == geteuid();
}

std::string SocketPath(const std::string& folder, std::uint32_t prefix)
{
    return folder + "/" + std::to_string(prefix) + ".sock";
}

}  // namespace

// Lets other threads hand replies to the server thread while it exists.
struct ServerLink {
    std::mutex mutex;
    ChannelServer* server = nullptr;
};

class ChannelServer : public QObject {
public:
    explicit ChannelServer(std::shared_ptr<ServerLink> link) : m_link(std::move(link)) {}

    bool Listen(const std::string& path)
    {
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        const QString name = QString::fromStdString(path);
        QLocalServer::removeServer(name);  // left by a process that held the prefix before us
        if (!server->listen(name)) {
            delete server;
            return false;
        }
        connect(server, &QLocalServer::newConnection, this, [this, server] { Accept(server); });
        return true;
    }

    void CloseAll()
    {
        auto connections = std::move(m_connections);
        m_connections.clear();
        for (auto& [id, connection] : connections) {
            if (connection.socket->bytesToWrite() > 0)  // an answer on its way out
                connection.socket->waitForBytesWritten(1000);
            connection.socket->abort();
        }
        for (auto* server : findChildren<QLocalServer*>())
            server->close();
    }

    void Answer(quint64 id, std::uint32_t status, LRESULT result)
    {
        auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;  // the sender gave up
        QByteArray reply(kReplyMagic, 4);
        PutLE(reply, status, 4);
        PutLE(reply, static_cast<std::uint64_t>(result), 8);
        // A peer that is gone already makes the write end the connection at once, and
        // its handler erases the entry: the socket is held apart from it (only ever
        // deleted later, from the event loop).
        const QPointer<QLocalSocket> socket = it->second.socket;
        const auto connected = [&] { return socket && socket->state() == QLocalSocket::ConnectedState; };
        socket->write(reply);
        if (connected())
            socket->flush();
        if (connected())
            socket->disconnectFromServer();
    }

private:
    struct Connection {
        QLocalSocket* socket = nullptr;
        QByteArray buffer;
        bool answered = false;
    };

    void Accept(QLocalServer* server)
    {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (!PeerIsSameUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            const quint64 id = ++m_lastId;
            m_connections[id] = Connection{socket, {}, false};
            connect(socket, &QLocalSocket::readyRead, this, [this, id] { Read(id); });
            connect(socket, &QLocalSocket::disconnected, this, [this, id, socket] {
                m_connections.erase(id);
                socket->deleteLater();
            });
        }
    }

    void Read(quint64 id)
    {
        auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        Connection& connection = it->second;
        connection.buffer += connection.socket->readAll();
        if (connection.answered || connection.buffer.size() < kRequestHeader)
            return;
        const QByteArray& in = connection.buffer;
        const auto kind = static_cast<std::uint32_t>(GetLE(in, 4, 4));
        const auto size = GetLE(in, 24, 4);
        if (std::memcmp(in.constData(), kRequestMagic, 4) != 0 || (kind != kKindCopyData && kind != kKindProbe) ||
            size > kMaxCopyDataSize) {
            connection.socket->abort();
            return;
        }
        if (static_cast<std::uint64_t>(in.size()) < kRequestHeader + size)
            return;
        connection.answered = true;
        const auto target = static_cast<std::int32_t>(GetLE(in, 8, 4));
        if (kind == kKindProbe) {
            Answer(id, Registry::Instance().IsLive(target) ? kStatusDelivered : kStatusNoWindow, 0);
            return;
        }
        const WPARAM sender = static_cast<WPARAM>(GetLE(in, 12, 4));
        const auto tag = static_cast<ULONG_PTR>(GetLE(in, 16, 8));
        std::vector<std::byte> block(size);
        if (size)
            std::memcpy(block.data(), in.constData() + kRequestHeader, size);
        connection.buffer.clear();
        Registry::Instance().SendCopyDataAsync(
            target, sender, tag, std::move(block), [link = m_link, id](bool delivered, LRESULT result) {
                std::lock_guard lock(link->mutex);
                if (ChannelServer* server = link->server) {
                    QMetaObject::invokeMethod(
                        server,
                        [server, id, delivered, result] {
                            server->Answer(id, delivered ? kStatusDelivered : kStatusNoWindow, result);
                        },
                        Qt::QueuedConnection);
                }
            });
    }

    std::shared_ptr<ServerLink> m_link;
    std::map<quint64, Connection> m_connections;
    quint64 m_lastId = 0;
};

namespace {

void StopChannelAtExit() { CopyDataChannel::Instance().Stop(); }

}  // namespace

CopyDataChannel& CopyDataChannel::Instance()
{
    static CopyDataChannel* channel = new CopyDataChannel;
    return *channel;
}

const std::string& CopyDataChannel::Folder()
{
    std::call_once(m_folderOnce, [this] {
        // The locks' folder: the handle locks beside the sockets are among them.
        m_folder = NamedMutexFolder();
    });
    return m_folder;
}

bool CopyDataChannel::StartLocked()
{
    if (m_server)
        return true;
    if (!QCoreApplication::instance() || Folder().empty())
        return false;
    m_link = std::make_shared<ServerLink>();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("copy-data channel"));
    m_server = new ChannelServer(m_link);
    m_server->moveToThread(m_thread);
    m_thread->start();
    m_link->server = m_server;
    qAddPostRoutine(StopChannelAtExit);
    // Prefixes held from an earlier application object listen again.
    for (const std::uint16_t prefix : m_prefixes) {
        const std::string path = SocketPath(m_folder, prefix);
        QMetaObject::invokeMethod(m_server, [this, path] { m_server->Listen(path); }, Qt::BlockingQueuedConnection);
    }
    return true;
}

std::uint16_t CopyDataChannel::ReservePrefix()
{
    std::lock_guard lock(m_mutex);
    if (StartLocked()) {
        for (std::uint32_t prefix = 1; prefix <= kLastPrefix; ++prefix) {
            const std::string lockPath = m_folder + "/" + std::to_string(prefix) + ".lock";
            const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
                continue;
            struct stat st{};
            if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
                close(fd);
                continue;
            }
            bool listening = false;
            const std::string path = SocketPath(m_folder, prefix);
            QMetaObject::invokeMethod(
                m_server, [&] { listening = m_server->Listen(path); }, Qt::BlockingQueuedConnection);
            if (!listening) {
                close(fd);
                continue;
            }
            // The lock stays held (fd kept open) until the process ends.
            m_prefixes.push_back(static_cast<std::uint16_t>(prefix));
            return static_cast<std::uint16_t>(prefix);
        }
    }
    // No channel: numbers are still unique inside the process.
    static std::mt19937 random{std::random_device{}()};
    return static_cast<std::uint16_t>(std::uniform_int_distribution<std::uint32_t>(1, kLastPrefix)(random));
}

void CopyDataChannel::Stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_server)
        return;
    {
        std::lock_guard linkLock(m_link->mutex);
        m_link->server = nullptr;
    }
    QMetaObject::invokeMethod(m_server, [this] { m_server->CloseAll(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_server;
    delete m_thread;
    m_server = nullptr;
    m_thread = nullptr;
}

std::optional<CopyDataChannel::Reply> CopyDataChannel::Exchange(HWND target, std::uint32_t kind, WPARAM sender,
                                                                 ULONG_PTR tag, const void* data, std::uint32_t size,
                                                                 std::optional<std::chrono::milliseconds> timeout)
{
    const auto prefix = static_cast<std::uint32_t>(target.Value()) >> 16;
    if (prefix == 0 || prefix > kLastPrefix || Folder().empty())
        return std::nullopt;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    const auto expired = [&] { return Clock::now() >= deadline; };

    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath(m_folder, prefix)));
    int connectMs = kConnectMs;
    if (timeout)
        connectMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout->count(), kConnectMs));
    if (!socket.waitForConnected(connectMs) || !PeerIsSameUser(socket.socketDescriptor()))
        return std::nullopt;

    QByteArray request(kRequestMagic, 4);
    PutLE(request, kind, 4);
    PutLE(request, static_cast<std::uint32_t>(target.Value()), 4);
    PutLE(request, sender & 0xFFFFFFFFu, 4);
    PutLE(request, tag, 8);
    PutLE(request, size, 4);
    if (size)
        request.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    socket.write(request);

    // While waiting, this thread still handles sends to its own windows: the peer's
    // handler may send to us before it answers.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kSliceMs)) {
            if (socket.state() != QLocalSocket::ConnectedState || expired())
                return std::nullopt;
            Registry::Instance().RunQueuedSends();
        }
    }
    QByteArray reply;
    while (reply.size() < kReplySize) {
        if (socket.bytesAvailable() > 0) {
            reply += socket.read(kReplySize - reply.size());
            continue;
        }
        if (socket.state() != QLocalSocket::ConnectedState || expired())
            return std::nullopt;
        if (!socket.waitForReadyRead(kSliceMs))
            Registry::Instance().RunQueuedSends();
    }
    if (std::memcmp(reply.constData(), kReplyMagic, 4) != 0)
        return std::nullopt;
    return Reply{static_cast<std::uint32_t>(GetLE(reply, 4, 4)), static_cast<LRESULT>(GetLE(reply, 8, 8))};
}

std::optional<LRESULT> CopyDataChannel::Send(HWND target, WPARAM sender, const COPYDATASTRUCT& block,
                                             std::optional<std::chrono::milliseconds> timeout)
{
    if (block.cbData > kMaxCopyDataSize || (block.cbData && !block.lpData))
        return std::nullopt;
    const auto reply = Exchange(target, kKindCopyData, sender, block.dwData, block.lpData, block.cbData, timeout);
    if (!reply || reply->status != kStatusDelivered)
        return std::nullopt;
    return reply->result;
}

bool CopyDataChannel::Probe(HWND target)
{
    const auto reply = Exchange(target, kKindProbe, 0, 0, nullptr, 0, std::chrono::milliseconds(kConnectMs));
    return reply && reply->status == kStatusDelivered;
}

}  // namespace platform

namespace platform {

std::string CopyDataFolder() { return detail::CopyDataChannel::Instance().Folder(); }

}  // namespace platform
