#include "quillpad/QuillpadModule.h"

#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/Messages.h"
#include "uikit/CustMessageBox.h"
#include "uikit/FileRoutines.h"

namespace {

constexpr int kWorkFolderNumber = 100;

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
    const std::wstring folder = settings.storagePath + L"Quillpad/" + std::to_wstring(kWorkFolderNumber);
    CreateDirectoryChain(folder.c_str());
    return folder;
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
