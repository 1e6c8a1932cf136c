#include "slatehall/engine/packets/BoardPacketEnvelope.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "platform/Format.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "uikit/Language.h"

namespace {

std::mutex g_noticeMutex;
PacketNoticeFn g_notice;

// The message box belongs to the user-interface thread: a sender on another thread
// queues it there and goes on.
void DefaultNotice(const std::wstring& text, const std::wstring& caption, UINT style)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto show = [text, caption, style] { platform::MessageBox(nullptr, text, caption, style); };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

void Notify(const std::wstring& text, const std::wstring& caption, UINT style)
{
    PacketNoticeFn handler;
    {
        std::lock_guard lock(g_noticeMutex);
        handler = g_notice;
    }
    if (handler)
        handler(text, caption, style);
    else
        DefaultNotice(text, caption, style);
}

}  // namespace

void SetPacketNoticeHandler(PacketNoticeFn handler)
{
    std::lock_guard lock(g_noticeMutex);
    g_notice = std::move(handler);
}

std::wstring FormatBoardPacketText(const std::wstring& boardId, int type, const wchar_t* payload)
{
    return platform::FormatW(L"%s%c%d%c%s", boardId.c_str(), 1, type, 1, payload ? payload : L"");
}

int SendTcpPacket(const wchar_t* payload, int type)
{
    const std::wstring envelope = FormatBoardPacketText(ActiveBoardId(), type, payload);
    if (envelope.size() >= kEnvelopeLimitChars) {
        Notify(LangText(kTextPacketTooLarge), LangText(kTextPacketTooLargeCaption), MB_ICONINFORMATION);
        return 0;
    }
    WORD replyCommand = 0;
    WORD replySub = 0;
    int replyChars = 0;
    std::vector<wchar_t> reply(kEnvelopeBufferChars + 1, L'\0');
    const int ok = QUOServer_SendPacket(CMD_BOARD_RELAY, CMD_SUB_REQUEST, envelope.c_str(),
                                        static_cast<int>(envelope.size()), replyCommand, replySub, reply.data(),
                                        replyChars, 1, static_cast<int>(kBoardRequestTimeoutMs));
    return ok && replySub == CMD_SUB_SUCCESS ? 1 : 0;
}
