#include "slatehall/contents/fileserver/BoardFileServer.h"

#include "platform/ui/Window.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/sharing/DocumentOutput.h"
#include "slatehall/engine/canvas/CanvasOutput.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/container/DlgBoardContainer.h"

namespace {

constexpr int kFileServerWindowId = 3;

}  // namespace

std::unique_ptr<CMngrFileServer> MakeBoardFileServer(CViewBoard& canvas, const BoardFileServerSetup& setup)
{
    auto manager = std::make_unique<CMngrFileServer>(&canvas, ContentsListOf(canvas.GetContentsList()), &canvas);
    platform::SetDlgCtrlID(manager.get(), kFileServerWindowId);
    manager->SetSettingsProvider(setup.settings);
    manager->SetFolderMode(canvas.GetServerFolderMode());
    if (setup.webUrl)
        manager->SetWebUrlHandler(setup.webUrl);
    if (!setup.serverGiven || setup.serverGiven())
        manager->OnCreate();
    return manager;
}

void StartBoardFileServer(CViewBoard& canvas)
{
    if (auto* manager = dynamic_cast<CMngrFileServer*>(canvas.GetFileServer()))
        manager->OnCreate();
}

void InstallBoardFileServer(BoardFileServerSetup setup)
{
    if (!setup.settings) {
        CDlgBoardContainer::SetFileServerFactory({});
        CViewBoard::SetDocumentOutputFactory({});
        return;
    }
    CDlgBoardContainer::SetFileServerFactory(
        [setup](CViewBoard& canvas) -> std::unique_ptr<IContentFileServer> { return MakeBoardFileServer(canvas, setup); });
    CViewBoard::SetDocumentOutputFactory([](CViewBoard& canvas, IContentsList& contents) {
        CDlgContentsList* list = ContentsListOf(&contents);
        if (!list)
            return std::unique_ptr<IDocumentOutput>();
        CViewBoard* target = &canvas;
        return std::unique_ptr<IDocumentOutput>(
            std::make_unique<CListDocumentOutput>(*list, &canvas, [target] { return SaveImageAs(*target); }));
    });
}
