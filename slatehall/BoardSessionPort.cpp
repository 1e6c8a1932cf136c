#include "slatehall/BoardSessionPort.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "platform/Module.h"
#include "platform/ui/ModalService.h"
#include "uikit/Language.h"

namespace {

// The texts of a refused envelope.
constexpr UINT kTextPacketTooLarge = 1084;
constexpr UINT kTextPacketTooLargeCaption = 1083;

// The gate library belongs to the main program, which has it loaded already; the
// board opens it with its first request, so a board host that never talks to a
// session does not map it, nor the TLS libraries under it.
// (The exports are C++ functions: they are found by their mangled names.)
decltype(&QUOServer_SendPacket) GateSendPacket()
{
    static const std::unique_ptr<platform::Module> gate = platform::Module::Load("Hallgate");
    static const auto send =
        gate ? gate->ResolveAs<decltype(&QUOServer_SendPacket)>("_Z20QUOServer_SendPacketttPKwiRtS1_PwRiii") : nullptr;
    return send;
}

}  // namespace

bool CBoardSessionPort::Request(WORD command, std::wstring_view text, std::chrono::milliseconds timeout,
                                std::wstring* reply)
{
    WORD replyCommand = 0;
    WORD replySub = 0;
    int replyChars = 0;
    std::vector<wchar_t> buffer(kBoardReplyChars + 1, L'\0');
    const std::wstring request(text);
    const auto send = GateSendPacket();
    if (!send)
        return false;
    const int ok = send(command, CMD_SUB_REQUEST, request.c_str(), static_cast<int>(request.size()),
                                        replyCommand, replySub, buffer.data(), replyChars, 1,
                                        static_cast<int>(timeout.count()));
    if (!ok || replySub != CMD_SUB_SUCCESS)
        return false;
    if (reply) {
        // A reply that fills the whole buffer ends at its last character.
        const std::size_t chars =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(replyChars, 0)), kBoardReplyChars);
        reply->assign(buffer.data(), std::find(buffer.data(), buffer.data() + chars, L'\0'));
    }
    return true;
}

void WireBoardToSession() { SetBoardWirePort(std::make_shared<CBoardSessionPort>()); }

void ShowBoardNotice(BoardNotice notice)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    UINT textId = 0;
    UINT captionId = 0;
    switch (notice) {
    case BoardNotice::PacketTooLarge:
        textId = kTextPacketTooLarge;
        captionId = kTextPacketTooLargeCaption;
        break;
    }
    auto show = [text = LangText(textId), caption = LangText(captionId)] {
        platform::MessageBox(nullptr, text, caption, MB_ICONINFORMATION);
    };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}
