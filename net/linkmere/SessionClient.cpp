#include "net/linkmere/SessionClient.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kits/cipherwell/Cipherwell.h"

CLinkmere_transport::CLinkmere_transport() = default;
CLinkmere_transport::CLinkmere_transport(const CLinkmere_transport&) = default;
CLinkmere_transport& CLinkmere_transport::operator=(const CLinkmere_transport&) = default;

namespace linkmere {
namespace {

// Module-wide send buffers, one for encrypted data frames and one for control frames,
// with room for what encryption adds. Each is locked while a frame is built and handed on.
struct SendBuffer {
    std::mutex lock;
    std::array<char, kHeaderBytes + kMaxPayload + CIPHERWELL_MAX_OVERHEAD> bytes{};
};
SendBuffer g_dataFrame;
SendBuffer g_controlFrame;

std::uint32_t DataMagic(int frameMode)
{
    switch (frameMode) {
    case 0: return PKT_HEADER_MAIN;
    case 1:
    case 2: return PKT_HEADER_RELAY;
    default: return kFrameMode3Magic;
    }
}

// The decimal value of a control payload (a 32-bit number, written signed).
DWORD ControlValue(const char* text)
{
    return static_cast<DWORD>(std::strtoll(text, nullptr, 10));
}

BYTE* AsBytes(char* p) { return reinterpret_cast<BYTE*>(p); }
const BYTE* AsBytes(const char* p) { return reinterpret_cast<const BYTE*>(p); }

}  // namespace

CSessionClient::CSessionClient(CLinkmere_transport* sink, int frameMode, void* encrypt, void* decrypt)
    : m_sink(sink), m_frameMode(frameMode), m_encrypt(encrypt), m_decrypt(decrypt)
{
}

CSessionClient::~CSessionClient()
{
    Cipherwell_Delete(m_encrypt);
    Cipherwell_Delete(m_decrypt);
}

int CSessionClient::SendDataFrame(const char* data, int length, int queueLimit)
{
    if (!m_transport || length < 0 || (length > 0 && !data) || length > kMaxPayload)
        return 0;
    const std::uint32_t magic = DataMagic(m_frameMode);
    const std::uint16_t relay = m_frameMode == 1 ? 1 : 0;
    if (!m_encrypt) {
        // In the clear the payload goes as it is, behind a header built here: no copy of
        // it and no shared buffer on the way to the transport.
        char header[kHeaderBytes];
        WriteHeader(header, magic, relay, static_cast<std::uint16_t>(length));
        return Tidewire_SendParts(m_transport, header, kHeaderBytes, data, length, queueLimit);
    }
    std::lock_guard lock(g_dataFrame.lock);
    char* payload = g_dataFrame.bytes.data() + kHeaderBytes;
    int payloadLength = 0;
    if (length > 0) {
        payloadLength = Cipherwell_EncryptData(m_encrypt, AsBytes(data), length, AsBytes(payload));
        if (payloadLength < 0 || payloadLength > kMaxPayload)
            return 0;
    }
    WriteHeader(g_dataFrame.bytes.data(), magic, relay, static_cast<std::uint16_t>(payloadLength));
    return Tidewire_SendPacket(m_transport, g_dataFrame.bytes.data(), kHeaderBytes + payloadLength, queueLimit);
}

void CSessionClient::SendControlFrame(std::uint32_t magic, int value)
{
    if (!m_transport)
        return;
    char text[16];
    const int textLength = static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text);
    std::lock_guard lock(g_controlFrame.lock);
    char* payload = g_controlFrame.bytes.data() + kHeaderBytes;
    int payloadLength = textLength;
    if (m_encrypt)
        payloadLength = Cipherwell_EncryptData(m_encrypt, AsBytes(text), textLength, AsBytes(payload));
    else
        std::memcpy(payload, text, static_cast<std::size_t>(textLength));
    if (payloadLength < 0)
        return;
    WriteHeader(g_controlFrame.bytes.data(), magic, 0, static_cast<std::uint16_t>(payloadLength));
    Tidewire_SendPacket(m_transport, g_controlFrame.bytes.data(), kHeaderBytes + payloadLength, 0);
}

void CSessionClient::OnReceive(const wchar_t* host, int port, const char* data, int length)
{
    m_verifier.Append(data, length);
    while (const auto frame = m_verifier.Next())
        Dispatch(*frame, host, port);
}

void CSessionClient::Dispatch(const LinkFrameReader::Frame& frame, const wchar_t* host, int port)
{
    char* payload = frame.body;
    int length = frame.length;
    if (m_decrypt && length > 0) {
        length = Cipherwell_DecryptData(m_decrypt, AsBytes(payload), length, AsBytes(m_decrypted.data()), 0);
        if (length < 0)
            return;  // not sealed with our method and key
        payload = m_decrypted.data();
        payload[length] = 0;
        payload[length + 1] = 0;
    }
    switch (ReadMagic(frame.header)) {
    case PKT_HEADER_RCOP:
        if (length > 0)
            m_sink->OnRCOPID(ControlValue(payload));
        break;
    case PKT_HEADER_RCON:
        if (length > 0)
            m_sink->OnRCON(ControlValue(payload));
        break;
    case PKT_HEADER_DCON:
        m_sink->OnDCON();
        break;
    default:
        m_sink->OnPacket(host, port, payload, length);
        break;
    }
}

void CSessionClient::OnClose()
{
    m_sink->OnClose();
}

}  // namespace linkmere
