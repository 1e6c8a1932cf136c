#include "net/tidewire/NetConnection.h"

#include "net/tidewire/SessionClient.h"
#include "net/tidewire/SessionClientSSL.h"
#include "net/tidewire/SessionClientUDP.h"

namespace tidewire {

CNetConnection::CNetConnection(int netType, const std::string& caFile)
    : m_netType(netType), m_useTls(!caFile.empty()), m_tls(boost::asio::ssl::context::tls_client)
{
    m_tls.set_options(boost::asio::ssl::context::no_compression);
    if (m_useTls) {
        boost::system::error_code ignored;
        m_tls.load_verify_file(caFile, ignored);
    }
}

CNetConnection::~CNetConnection()
{
    if (m_session)
        m_session->Disconnect();
    DestroySession();
}

bool CNetConnection::Open(const std::string& address, const std::string& requestedHost, int port,
                          CTidewire_transport* sink)
{
    if (!m_io)
        m_io = std::make_unique<boost::asio::io_context>();
    if (m_netType == kNetUdp)
        m_session = std::make_unique<CSessionClientUDP>(*m_io, sink);
    else if (m_useTls)
        m_session = std::make_unique<CSessionClientSSL>(*m_io, m_tls, sink);
    else
        m_session = std::make_unique<CSessionClient>(*m_io, sink);

    m_session->SetConnecting();
    if (m_session->Connect(address, requestedHost, port)) {
        m_session->ClearClosing();
        return true;
    }
    m_session->CloseAndJoin();
    DestroySession();
    return false;
}

void CNetConnection::DestroySession()
{
    if (m_io)
        m_io->stop();
    if (m_session) {
        m_session->JoinIoThread();
        m_session->StopDispatch();
        m_session.reset();
    }
    m_io.reset();
}

}  // namespace tidewire
