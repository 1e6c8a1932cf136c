#include "pagetint/Pagetint.h"

#include <sys/stat.h>

#include <string>

#include "pagetint/ImageEditDlg.h"
#include "pagetint/PagetintModule.h"
#include "pagetint/PagetintSkin.h"
#include "platform/TextCodec.h"
#include "uikit/FileRoutines.h"
#include "uikit/SkinTables.h"

namespace {

// The library's application object: the skin tables are taken at load, the skin
// pictures are read when the first editor runs (a host that links the library makes
// its QApplication only after the library has loaded), and the temporary folder is
// deleted with every picture in it when the library unloads, which also frees the
// skin tables (a board may load and unload the library more than once).
class CPagetintApp {
public:
    CPagetintApp() { InitSkinTables(PagetintSkinTables()); }
    ~CPagetintApp() { ExitInstance(); }
    CPagetintApp(const CPagetintApp&) = delete;
    CPagetintApp& operator=(const CPagetintApp&) = delete;

    void InitInstance()
    {
        if (m_started)
            return;
        m_started = true;
        InitSkinResources();
    }

    bool EditorOpen() const { return m_editorOpen; }
    void SetEditorOpen(bool open) { m_editorOpen = open; }

private:
    void ExitInstance()
    {
        ImageHistory().ClearEditHistory();
        const std::wstring folder = ImageTempFolderPath();
        if (!folder.empty())
            DeleteFolderTree(folder.c_str());
        ReleaseSkinTables();
    }

    bool m_started = false;
    bool m_editorOpen = false;
};

CPagetintApp theApp;

bool IsFile(const std::wstring& path)
{
    struct stat st{};
    return !path.empty() && stat(platform::ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int Pagetint_Convert(const wchar_t* sourcePath, wchar_t* resultPath)
{
    // A second editor would empty the history under the open one.
    if (!sourcePath || !resultPath || theApp.EditorOpen())
        return 0;
    if (GetImageTempFolder().empty())
        return 0;
    theApp.InitInstance();
    theApp.SetEditorOpen(true);
    std::wstring result;
    int ended = IDCANCEL;
    {
        CImageEditDlg dialog(sourcePath);
        ended = dialog.DoModal();
        result = dialog.GetResultPath();
        ImageHistory().ClearEditHistory();
    }
    theApp.SetEditorOpen(false);
    // Only a result file that exists is handed out: a source that could not be copied
    // leaves none, and the caller is told so instead of getting a missing file.
    if (ended != IDOK || !IsFile(result) || result.size() >= MAX_PATH)
        return 0;
    platform::CopyToBuffer(resultPath, MAX_PATH, result);
    return 1;
}

void Pagetint_Init() {}

void Pagetint_Release() {}
