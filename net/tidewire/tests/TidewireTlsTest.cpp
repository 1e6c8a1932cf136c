#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include "net/tidewire/Tidewire.h"
#include "net/tidewire/tests/RecordingSink.h"
#include "platform/SessionTimings.h"
#include "testing/LoopbackPeer.h"
#include "testing/TestFolder.h"

namespace {

using Ms = std::chrono::milliseconds;

// A CA, a second unrelated CA, a server certificate for "localhost" and 127.0.0.1,
// and one for another host signed by the same CA; made by the openssl command.
class Certificates {
public:
    Certificates()
    {
        const std::string script = "set -e; cd '" + m_dir.Path().string() + R"('
key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $key -keyout ca.key -out ca.pem -days 2 -subj "/CN=Test CA"
openssl req -x509 $key -keyout other-ca.key -out other-ca.pem -days 2 -subj "/CN=Other CA"
sign() {
  openssl req $key -keyout $1.key -out $1.csr -subj "/CN=$2"
  printf 'subjectAltName=%s\n' "$3" > $1.ext
  openssl x509 -req -in $1.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile $1.ext -out $1.pem
}
sign server localhost "DNS:localhost,IP:127.0.0.1"
sign elsewhere otherhost.example "DNS:otherhost.example"
)";
        TestFolder::Write(m_dir / "make.sh", script);
        m_ok = std::system(("bash '" + (m_dir / "make.sh").string() + "' >/dev/null 2>&1").c_str()) == 0;
    }
    bool Ok() const { return m_ok; }
    std::string File(const std::string& name) const { return (m_dir / name).string(); }

private:
    TestFolder m_dir;
    bool m_ok = false;
};

// A TLS server on 127.0.0.1 (plain Boost.Asio) that accepts one client and echoes
// what it reads until the client goes away.
class TlsEchoServer {
public:
    TlsEchoServer(const Certificates& certs, const std::string& name)
        : m_tls(boost::asio::ssl::context::tls_server), m_acceptor(m_io)
    {
        m_tls.use_certificate_chain_file(certs.File(name + ".pem"));
        m_tls.use_private_key_file(certs.File(name + ".key"), boost::asio::ssl::context::pem);
        using boost::asio::ip::tcp;
        m_acceptor.open(tcp::v4());
        m_acceptor.bind({boost::asio::ip::make_address_v4("127.0.0.1"), 0});
        m_acceptor.listen();
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { Serve(); });
    }
    ~TlsEchoServer()
    {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        // Wakes a read blocked on the accepted connection.
        {
            std::lock_guard lock(m_clientLock);
            if (m_client >= 0)
                ::shutdown(m_client, SHUT_RDWR);
        }
        m_thread.join();
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        if (!LoopbackPeer::WaitReadable(m_acceptor.native_handle(), Ms(5000)))
            return;
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(m_io, m_tls);
        boost::system::error_code error;
        m_acceptor.accept(stream.next_layer(), error);
        if (!error) {
            std::lock_guard lock(m_clientLock);
            m_client = stream.next_layer().native_handle();
        }
        if (!error)
            stream.handshake(boost::asio::ssl::stream_base::server, error);
        // Blocking reads, not a wait on the socket: the client's first record often
        // arrives with its Finished message and is already read into the TLS layer
        // when the handshake returns, so the socket would never turn readable for it.
        char buffer[4096];
        while (!error) {
            const std::size_t n = stream.read_some(boost::asio::buffer(buffer), error);
            if (!error)
                boost::asio::write(stream, boost::asio::buffer(buffer, n), error);
        }
        std::lock_guard lock(m_clientLock);
        m_client = -1;
        stream.next_layer().close(error);
    }

    boost::asio::io_context m_io;
    boost::asio::ssl::context m_tls;
    boost::asio::ip::tcp::acceptor m_acceptor;
    int m_port = 0;
    std::mutex m_clientLock;
    int m_client = -1;  // the accepted socket while it is open
    std::thread m_thread;
};

class TidewireTls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_certs = new Certificates; }
    static void TearDownTestSuite() { delete s_certs; }
    void SetUp() override { ASSERT_TRUE(s_certs->Ok()) << "openssl could not make the certificates"; }
    void TearDown() override { Tidewire_Init(nullptr); }
    static Certificates* s_certs;
};
Certificates* TidewireTls::s_certs = nullptr;

TEST_F(TidewireTls, ServerWithAGoodChainForTheAskedNameOrAddressIsAccepted)
{
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        TlsEchoServer server(*s_certs, "server");
        ASSERT_EQ(Tidewire_Init(s_certs->File("ca.pem").c_str()), 1);
        RecordingSink sink;
        void* handle = Tidewire_Connect(0, host, server.Port(), &sink);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(Tidewire_IsConnected(handle), 1);
        EXPECT_EQ(Tidewire_SendPacket(handle, "ping over tls", 13, 0), 1);
        EXPECT_TRUE(sink.WaitForBytes(13));
        EXPECT_EQ(sink.Bytes(), "ping over tls");
        Tidewire_Disconnect(handle);
        EXPECT_EQ(sink.Closed(), 0);
    }
}

TEST_F(TidewireTls, ServersThatCannotProveTheirIdentityAreRefused)
{
    const struct {
        const char* name;
        const char* caFile;
        const char* serverCert;
    } cases[] = {
        {"chain from another CA", "other-ca.pem", "server"},
        {"certificate for another host", "ca.pem", "elsewhere"},
        {"CA file missing", "no-such-ca.pem", "server"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        TlsEchoServer server(*s_certs, t.serverCert);
        Tidewire_Init(s_certs->File(t.caFile).c_str());
        RecordingSink sink;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Tidewire_Connect(0, "localhost", server.Port(), &sink), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(5000));
        EXPECT_EQ(sink.Closed(), 0);
    }
}

TEST_F(TidewireTls, ServerThatNeverCompletesTheHandshakeTimesOutAfterTheConnectWait)
{
    // The connect wait (15000 ms in the suite) covers the handshake; shortened here.
    EXPECT_EQ(platform::GetSessionTimings().connectWaitMs, 15000u);
    platform::SessionTimings timings;
    timings.connectWaitMs = 1500;
    platform::SetSessionTimings(timings);
    LoopbackPeer silent;  // the kernel accepts the connection; nobody ever answers
    Tidewire_Init(s_certs->File("ca.pem").c_str());
    RecordingSink sink;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tidewire_Connect(0, "127.0.0.1", silent.Port(), &sink), nullptr);
    const auto waited = std::chrono::steady_clock::now() - start;
    platform::SetSessionTimings({});
    EXPECT_GE(waited, Ms(1500));
    EXPECT_LT(waited, Ms(3500));
}

}  // namespace
