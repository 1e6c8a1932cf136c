#pragma once
// Inside the window layer: the local-socket channel that carries WM_COPYDATA between
// processes (see platform/ui/CopyData.h for what it promises).
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Messages.h"

class QThread;

namespace platform::detail {

class ChannelServer;
struct ServerLink;

class CopyDataChannel {
public:
    static CopyDataChannel& Instance();

    // Takes a free upper half for this process's handle numbers and listens on its
    // socket. Without a private folder or an application object the channel stays
    // off and an unreserved number is returned (never 0).
    std::uint16_t ReservePrefix();

    // Empty when the window cannot be reached, is gone, or the time ran out.
    std::optional<LRESULT> Send(HWND target, WPARAM sender, const COPYDATASTRUCT& block,
                                std::optional<std::chrono::milliseconds> timeout);
    bool Probe(HWND target);

    const std::string& Folder();
    void Stop();  // at application exit: the sockets close, the thread ends

private:
    struct Reply {
        std::uint32_t status = 0;
        LRESULT result = 0;
    };

    CopyDataChannel() = default;
    bool StartLocked();
    std::optional<Reply> Exchange(HWND target, std::uint32_t kind, WPARAM sender, ULONG_PTR tag, const void* data,
                                  std::uint32_t size, std::optional<std::chrono::milliseconds> timeout);

    std::mutex m_mutex;
    std::once_flag m_folderOnce;
    std::string m_folder;
    QThread* m_thread = nullptr;
    ChannelServer* m_server = nullptr;
    std::shared_ptr<ServerLink> m_link;
    std::vector<std::uint16_t> m_prefixes;  // held by their lock files until the process ends
};

}  // namespace platform::detail
