#include "net/tidewire/SessionClientSSL.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>

namespace tidewire {

CSessionClientSSL::CSessionClientSSL(boost::asio::io_context& io, boost::asio::ssl::context& tls,
                                     CTidewire_transport* sink)
    : ISessionEx(io, sink), m_stream(io, tls)
{
}

CSessionClientSSL::~CSessionClientSSL()
{
    StopDispatch();
    JoinIoThread();
}

bool CSessionClientSSL::ExpectPeerName(const std::string& requestedHost)
{
    // The chain alone proves only that the CA signed the certificate; it must also be
    // the certificate of the host that was asked for.
    SSL* ssl = m_stream.native_handle();
    boost::system::error_code error;
    boost::asio::ip::make_address(requestedHost, error);
    if (!error)
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), requestedHost.c_str()) == 1;
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return SSL_set1_host(ssl, requestedHost.c_str()) == 1;
}

int CSessionClientSSL::Connect(const std::string& host, const std::string& requestedHost, int port)
{
    m_stream.set_verify_mode(boost::asio::ssl::verify_peer);
    if (!ExpectPeerName(requestedHost))
        return 0;
    return ConnectStream(m_stream.next_layer(), host, port);
}

void CSessionClientSSL::OnConnected()
{
    m_stream.async_handshake(boost::asio::ssl::stream_base::client, [this](const boost::system::error_code& error) {
        if (error)
            ConnectFailed();
        else
            OnHandshake();
    });
}

void CSessionClientSSL::OnHandshake()
{
    MarkConnected(m_stream.next_layer().is_open());
}

void CSessionClientSSL::AsyncWrite(const char* data, int length)
{
    WriteAll(m_stream, data, length);
}

void CSessionClientSSL::AsyncRead()
{
    ReadSome(m_stream);
}

void CSessionClientSSL::Close()
{
    boost::system::error_code ignored;
    if (m_stream.next_layer().is_open())
        m_stream.next_layer().close(ignored);
}

}  // namespace tidewire
