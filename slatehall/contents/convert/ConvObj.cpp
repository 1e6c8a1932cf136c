// The converter registry and the routines the converters share.
#include "slatehall/contents/convert/ConvObj.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::mutex g_workFolderMutex;
std::wstring g_workFolder;

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The parameter text split as a command line: blanks separate, double quotes group
// (and are removed).
std::vector<std::string> SplitParameters(const std::wstring& parameters)
{
    std::vector<std::string> out;
    std::wstring current;
    bool quoted = false;
    bool any = false;
    for (wchar_t c : parameters) {
        if (c == L'"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == L' ' || c == L'\t')) {
            if (any || !current.empty())
                out.push_back(platform::ToUtf8(current));
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.empty())
        out.push_back(platform::ToUtf8(current));
    return out;
}

}  // namespace

CConvObj::CConvObj(std::vector<const wchar_t*> extensions) : m_extensions(std::move(extensions)) {}

int CConvObj::ConvertToImage(HWND notify, const std::wstring& source)
{
    m_notify = notify;
    m_source = source;
    m_pages.clear();
    m_overLimitBytes = 0;
    m_ledgerTrouble.clear();
    m_refusal.clear();
    return 0;
}

int CConvObj::EndOfPrint(HWND notify, bool printed)
{
    if (printed)
        return 1;
    if (!m_ledgerTrouble.empty())
        return RefuseNoAllowance(notify, m_ledgerTrouble);
    if (!m_refusal.empty())
        return RefuseWithWords(notify, m_refusal);
    return m_overLimitBytes ? RefuseOverLimit(notify, m_overLimitBytes) : 0;
}

int CConvObj::RefuseNoAllowance(HWND notify, const std::wstring& trouble)
{
    if (m_cancelled && m_cancelled())
        return 0;
    // This box says why; the dialog then ends without the general one.
    ShowWorkerMessage(m_notify, kLedgerTroubleText, trouble, kConverterBoxStyle);
    if (platform::IsWindow(notify))
        platform::PostMessage(notify, WM_CONV_NOPAGES, 0, 0);
    return 1;
}

int CConvObj::RefuseWithWords(HWND notify, const std::wstring& words)
{
    if (m_cancelled && m_cancelled())
        return 0;
    ShowWorkerMessage(m_notify, words, L"", kConverterBoxStyle);
    if (platform::IsWindow(notify))
        platform::PostMessage(notify, WM_CONV_NOPAGES, 0, 0);
    return 1;
}

int CConvObj::RefuseOverLimit(HWND notify, std::uint64_t limitBytes)
{
    if (m_cancelled && m_cancelled())
        return 0;
    // This box says why; the dialog then ends without the general one.
    ShowWorkerMessage(m_notify, kOutputLimitText, OutputLimitMegabytes(limitBytes), kConverterBoxStyle);
    if (platform::IsWindow(notify))
        platform::PostMessage(notify, WM_CONV_NOPAGES, 0, 0);
    return 1;
}

std::wstring OutputLimitMegabytes(std::uint64_t limitBytes)
{
    return std::to_wstring(std::max<std::uint64_t>(1, limitBytes >> 20));
}

std::wstring CConvObj::CommonStart(HWND notify, const std::wstring& source)
{
    CConvObj::ConvertToImage(notify, source);
    return CopyToWorkFolder(source);
}

CConvObj* FindConverter(std::wstring_view extension)
{
    for (CConvObj* converter : ConverterRegistry())
        if (ConverterAcceptsExt(extension, converter))
            return converter;
    return nullptr;
}

BOOL ConverterAcceptsExt(std::wstring_view extension, const CConvObj* converter)
{
    if (!converter)
        return FALSE;
    for (const wchar_t* ext : converter->Extensions())
        if (ext && platform::EqualNoCase(extension, ext))
            return TRUE;
    return FALSE;
}

BOOL IsImageFile(std::wstring_view path)
{
    const CConvObj* images = FindConverter(L"bmp");
    return ConverterAcceptsExt(GetFileExt(path), images);
}

std::wstring GetFileExt(std::wstring_view path)
{
    const std::wstring_view name = platform::FileNameOf(path);
    const auto dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(name.substr(dot + 1));
}

std::wstring GetFileFolder(std::wstring_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return std::wstring(path.substr(0, i));
    return {};
}

void SetBoardWorkFolder(const std::wstring& folder)
{
    std::lock_guard lock(g_workFolderMutex);
    g_workFolder = folder;
    while (g_workFolder.size() > 1 && IsSeparator(g_workFolder.back()))
        g_workFolder.pop_back();
}

std::wstring BoardWorkFolder()
{
    std::lock_guard lock(g_workFolderMutex);
    return g_workFolder;
}

std::wstring CopyToWorkFolder(const std::wstring& path)
{
    const std::wstring folder = BoardWorkFolder();
    if (folder.empty())
        return {};
    // An exact comparison, as the folder part is written: the same folder spelt
    // differently gets a copy, which is harmless.
    if (folder + L"/" == GetFileFolder(path))
        return path;
    const std::wstring copy = folder + L"/" + std::wstring(platform::FileNameOf(path));
    // The copy is the person's lesson, in their room folder: theirs alone, whatever the
    // mode of the file it was opened from.
    if (!platform::CopyFilePrivate(platform::ToUtf8(path), platform::ToUtf8(copy), true))
        return {};
    return copy;
}

BOOL RegQueryStringValue(std::wstring& text, const platform::RegistryKey& key, const std::wstring& valueName)
{
    // A 128-character buffer holds 127 characters and the terminator.
    const auto value = key.ReadString(valueName);
    if (!value || value->size() >= 128) {
        text.clear();
        return FALSE;
    }
    text = value->substr(0, value->find(L'\0'));
    return TRUE;
}

BOOL FindAppPath(const std::wstring& keyName, std::wstring& path)
{
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, keyName);
    if (!key)
        return FALSE;
    std::wstring value;
    if (!RegQueryStringValue(value, *key, L""))
        return FALSE;
    std::erase(value, L'"');
    static constexpr std::wstring_view kProgramFiles = L"%ProgramFiles%";
    if (const auto at = value.find(kProgramFiles); at != std::wstring::npos) {
        // The program files folder of this system: where installed programs live.
        value.replace(at, kProgramFiles.size(), L"/usr/lib");
    }
    std::error_code ec;
    if (value.empty() || !fs::is_regular_file(fs::path(platform::ToUtf8(value)), ec))
        return FALSE;
    path = value;
    return TRUE;
}

BOOL RunHidden(const std::wstring& program, const std::wstring& parameters, pid_t* pid)
{
    std::vector<std::string> args{platform::ToUtf8(program)};
    for (auto& a : SplitParameters(parameters))
        args.push_back(std::move(a));
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int rc = posix_spawn(&child, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return FALSE;
    if (pid)
        *pid = child;
    else
        ReapProgram(child);
    return TRUE;
}

void ReapProgram(pid_t pid)
{
    if (pid <= 0)
        return;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

namespace {

thread_local std::function<bool()> t_workerStopped;

}  // namespace

void SetWorkerStopCheck(std::function<bool()> check) { t_workerStopped = std::move(check); }

LRESULT SendFromWorker(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    constexpr UINT kSliceMs = 50;
    for (;;) {
        DWORD_PTR answer = 0;
        if (platform::SendMessageTimeout(window, message, wParam, lParam, SMTO_NORMAL, kSliceMs, &answer) != 0)
            return static_cast<LRESULT>(answer);
        if (!platform::IsWindow(window) || (t_workerStopped && t_workerStopped()))
            return 0;
    }
}

void ShowWorkerMessage(HWND notify, const std::wstring& text, const std::wstring& caption, UINT style)
{
    WorkerMessage message{0, text, caption, style};
    SendFromWorker(notify, WM_CONV_SHOWBOX, reinterpret_cast<WPARAM>(&message), 0);
}

void ShowWorkerMessage(HWND notify, UINT textId, UINT style) { ShowWorkerMessage(notify, textId, L"", style); }

void ShowWorkerMessage(HWND notify, UINT textId, const std::wstring& argument, UINT style)
{
    WorkerMessage message{textId, argument, L"", style};
    SendFromWorker(notify, WM_CONV_SHOWBOX, reinterpret_cast<WPARAM>(&message), 0);
}

std::wstring TickText() { return platform::FormatW(L"%d", static_cast<int>(platform::GetTickCount())); }
