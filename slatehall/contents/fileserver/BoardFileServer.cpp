#include "slatehall/contents/fileserver/BoardFileServer.h"

#include "platform/ui/Window.h"
#include "slatehall/contents/sharing/DocumentOutput.h"
#include "slatehall/engine/canvas/CanvasOutput.h"
#include "slatehall/engine/canvas/ViewBoard.h"

namespace {

constexpr int kFileServerWindowId = 3;

}  // namespace

void InstallBoardFileServer(BoardFileServerSetup setup)
{
    if (!setup.settings) {
        CViewBoard::SetFileServerFactory({});
        CViewBoard::SetDocumentOutputFactory({});
        return;
    }
    CViewBoard::SetFileServerFactory([setup](CViewBoard& canvas, int serverFolderMode) -> IContentFileServer* {
        auto* manager = new CMngrFileServer(&canvas, canvas.GetContentsList(), &canvas);
        platform::SetDlgCtrlID(manager, kFileServerWindowId);
        manager->SetSettingsProvider(setup.settings);
        manager->SetFolderMode(serverFolderMode);
        if (setup.webUrl)
            manager->SetWebUrlHandler(setup.webUrl);
        manager->OnCreate();
        return manager;
    });
    CViewBoard::SetDocumentOutputFactory([](CViewBoard& canvas, CDlgContentsList& list) {
        CViewBoard* target = &canvas;
        return std::unique_ptr<IDocumentOutput>(
            std::make_unique<CListDocumentOutput>(list, &canvas, [target] { return SaveImageAs(*target); }));
    });
}
