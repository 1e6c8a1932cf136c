#include "uploaders/sendwell/SendwellApp.h"

#include <sys/stat.h>

#include "platform/FileOps.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/StartRefusal.h"
#include "uikit/Language.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/UploaderSettings.h"
#include "uploaders/sendwell/SendwellDlg.h"
#include "uploaders/sendwell/SendwellSkin.h"
#include "uploaders/sendwell/SendwellSwitches.h"

namespace {

// The product's folder in the user's documents ("<documents>/<CAP>"), where a copy of
// the settings would live; only a caption that is one plain name makes one.
void MakeDocumentsFolder(const std::wstring& caption)
{
    if (!platform::IsSafeName(caption))
        return;
    const std::wstring documents = platform::SpecialFolderW(platform::Folder::Documents);
    if (documents.empty())
        return;
    const std::string folder = platform::ToUtf8(documents + L"/" + caption);
    ::mkdir(folder.c_str(), platform::FolderModeIn(folder, 0755));
}

}  // namespace

BOOL CSendwellApp::InitInstance(const std::vector<std::wstring>& arguments)
{
    bool existed = false;
    if (!m_mutex.Create(kSendwellMutexName, existed)) {
        // Without its lock a second copy could run beside this one: it does not start,
        // and says why.
        platform::SayStartRefusal(NoInstanceLockWords(platform::NamedMutexFolderProblem()), L"Sendwell");
        m_exitCode = 1;
        return FALSE;
    }
    if (existed)
        return FALSE;
    SetUploadLogWriter(&WriteUploadLog);
    ReadSendwellSettings(ProductConfigFile(), m_config);
    MakeDocumentsFolder(m_config.caption);
    ReadSendwellSwitches(arguments, m_config);
    if (!m_config.hasRbn)
        return FALSE;
    // The user id names the user's folder on the server: it must be one plain name.
    if (!platform::IsSafeName(m_config.userId)) {
        WriteLog(L"파라미터 오류 => UID : %s", m_config.userId.c_str());
        return FALSE;
    }
    InitSendwellSkin();
    CSendwellDlg dialog(m_config);
    dialog.RunProgram();
    return FALSE;
}
