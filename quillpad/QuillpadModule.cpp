#include "quillpad/QuillpadModule.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "uikit/CustMessageBox.h"
#include "uikit/FileRoutines.h"

namespace {

constexpr int kWorkFolderNumber = 100;
constexpr const char* kProcessFolderNames[] = {"draft-", "send-", "download-", "pages-", "convert-", "check-"};

}  // namespace

QuillpadSettings& Quillpad()
{
    static QuillpadSettings settings;
    return settings;
}

std::wstring GetBoardTempFolder()
{
    QuillpadSettings& settings = Quillpad();
    if (settings.storagePath.empty()) {
        const std::wstring appData = platform::SpecialFolderW(platform::Folder::LocalAppData);
        if (appData.empty())
            return {};
        settings.storagePath = appData + L"/";
    }
    // The work folder holds the essays the server does not have yet and their list: it
    // is this system account's alone, whatever folder the host names (a common data
    // folder is read by every account of the computer). Where the host's folder is
    // another account's, this account's own data folder serves.
    const std::wstring tail = L"Quillpad/" + std::to_wstring(kWorkFolderNumber);
    const std::wstring folder = settings.storagePath + tail;
    if (platform::CreatePrivateFolder(platform::ToUtf8(folder)))
        return folder;
    const std::wstring appData = platform::SpecialFolderW(platform::Folder::LocalAppData);
    const std::wstring own = appData.empty() ? std::wstring() : appData + L"/" + tail;
    platform::LogWriteln(FALSE, L"GetBoardTempFolder => %s is not this account's alone, %s serves", folder.c_str(),
                         own.c_str());
    return !own.empty() && own != folder && platform::CreatePrivateFolder(platform::ToUtf8(own)) ? own : std::wstring();
}

std::wstring GetWritingTempFolder()
{
    const std::wstring& userId = Quillpad().userId;
    // The user id comes from the host's command line: it names one folder, no more.
    if (!userId.empty() && !platform::IsSafeName(userId))
        return {};
    const std::wstring work = GetBoardTempFolder();
    if (work.empty())
        return {};
    const std::wstring folder = work + L"/WritingTemp/" + userId;
    CreateDirectoryChain(folder.c_str());
    return folder;
}

std::wstring ProcessFolder(ProcessFolderKind kind)
{
    const std::wstring work = GetBoardTempFolder();
    if (work.empty())
        return {};
    return work + L"/" + platform::FromUtf8(kProcessFolderNames[static_cast<int>(kind)]) +
           std::to_wstring(::getpid());
}

int ProcessOfFolderName(const std::string& name)
{
    for (const char* prefix : kProcessFolderNames) {
        const std::string start(prefix);
        if (name.size() > start.size() && name.size() <= start.size() + 9 && name.compare(0, start.size(), start) == 0 &&
            name.find_first_not_of("0123456789", start.size()) == std::string::npos)
            return std::atoi(name.c_str() + start.size());
    }
    return 0;
}

std::wstring GetModuleFolder()
{
    const std::wstring folder = platform::SpecialFolderW(platform::Folder::Program);
    return folder.empty() ? folder : folder + L"/";
}

void PostWritingEvent(int code)
{
    const HWND window = Quillpad().messageWindow;
    if (window)
        platform::PostMessage(window, UM_WRITING_EVENT, static_cast<WPARAM>(code), 0);
}

int ShowQuillpadBox(QWidget* parent, const std::wstring& text, UINT style)
{
    CCustMessageBox box(parent, text.c_str(), kProductTitle, style);
    return box.DoModal();
}
