#pragma once
// CSessionClient: one link session. It is the transport's sink: received chunks are
// reassembled into frames here, on the transport's dispatch thread, and handed up.
#include <array>
#include <cstdint>

#include "net/linkmere/Linkmere.h"
#include "net/linkmere/LinkFrameReader.h"
#include "net/tidewire/Tidewire.h"

namespace linkmere {

class CSessionClient final : public CTidewire_transport {
public:
    // Takes over the two cipher objects (both null without encryption).
    CSessionClient(CLinkmere_transport* sink, int frameMode, void* encrypt, void* decrypt);
    ~CSessionClient();
    CSessionClient(const CSessionClient&) = delete;
    CSessionClient& operator=(const CSessionClient&) = delete;

    void SetTransport(void* transport) { m_transport = transport; }
    void* Transport() const { return m_transport; }

    int SendDataFrame(const char* data, int length, int queueLimit);
    void SendControlFrame(std::uint32_t magic, int value);

    void OnReceive(const wchar_t* host, int port, const char* data, int length) override;
    void OnConnectRefused() override {}
    void OnClose() override;

private:
    void Dispatch(const LinkFrameReader::Frame& frame, const wchar_t* host, int port);

    CLinkmere_transport* const m_sink;
    const int m_frameMode;
    void* m_transport = nullptr;
    void* const m_encrypt;
    void* const m_decrypt;
    LinkFrameReader m_verifier;
    std::array<char, kMaxPayload + 2> m_decrypted{};
};

}  // namespace linkmere
