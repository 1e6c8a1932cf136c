#include "slatehall/engine/model/DownloadedFiles.h"

#include <QString>
#include <algorithm>
#include <string>
#include <cwchar>
#include <deque>
#include <string_view>

namespace {

// A deque keeps the records in place as the list grows, so a found record stays valid.
std::deque<stDOWNLOADED_FILE> g_DownloadedFiles;

std::wstring_view View(const wchar_t* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    return QString::fromWCharArray(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromWCharArray(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

template <std::size_t N>
bool Fits(std::wstring_view text, const wchar_t (&)[N])
{
    return text.size() < N;
}

template <std::size_t N>
void Store(wchar_t (&field)[N], std::wstring_view text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::wmemcpy(field, text.data(), n);
    field[n] = L'\0';
}

// The file name without folder and extension.
std::wstring_view BaseName(std::wstring_view name)
{
    const auto slash = name.find_last_of(L"/\\");
    if (slash != std::wstring_view::npos)
        name.remove_prefix(slash + 1);
    const auto dot = name.rfind(L'.');
    if (dot != std::wstring_view::npos)
        name = name.substr(0, dot);
    return name;
}

// Whether a picture of this name keeps its extension in the name of its page: every
// picture the board opens but JPEG (".jpg") and GIF, whose page names drop it.
bool KeepsExtensionInPageName(std::wstring_view name)
{
    const auto dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return false;
    const std::wstring_view extension = name.substr(dot + 1);
    for (const wchar_t* picture : {L"bmp", L"jpeg", L"png", L"ico", L"tif", L"tiff", L"tga", L"pcx", L"wbmp", L"wmf",
                                   L"emf", L"jp2", L"jpc", L"pnm", L"pgm", L"ppm"}) {
        if (EqualNoCase(extension, picture))
            return true;
    }
    return false;
}

}  // namespace

bool AddDownloadedFile(const wchar_t* serverPath, const wchar_t* fileName, const wchar_t* owner,
                       const wchar_t* localPath, int kind, const wchar_t* userName)
{
    if (FindDownloadedFileByLocalPath(localPath))
        return true;
    stDOWNLOADED_FILE record;
    if (!Fits(View(owner), record.owner) || !Fits(View(userName), record.userName) ||
        !Fits(View(serverPath), record.serverPath) || !Fits(View(localPath), record.localPath) ||
        !Fits(View(fileName), record.fileName))
        return false;
    record.kind = kind;
    Store(record.owner, View(owner));
    Store(record.userName, View(userName));
    Store(record.serverPath, View(serverPath));
    Store(record.localPath, View(localPath));
    Store(record.fileName, View(fileName));
    Store(record.contentName, L"_Unknown_");
    g_DownloadedFiles.push_back(record);
    return true;
}

stDOWNLOADED_FILE* FindDownloadedFile(const wchar_t* contentName, const wchar_t* pageName)
{
    for (auto& record : g_DownloadedFiles) {
        // A page is named by its file without ".jpg" (and ".gif"): other pictures keep
        // their extension in the page's name.
        if (EqualNoCase(record.contentName, View(contentName)) &&
            (EqualNoCase(BaseName(record.fileName), View(pageName)) ||
             (KeepsExtensionInPageName(record.fileName) && EqualNoCase(record.fileName, View(pageName)))))
            return &record;
    }
    return nullptr;
}

stDOWNLOADED_FILE* FindDownloadedFileByLocalPath(const wchar_t* localPath)
{
    for (auto& record : g_DownloadedFiles) {
        if (EqualNoCase(record.localPath, View(localPath)))
            return &record;
    }
    return nullptr;
}

stDOWNLOADED_FILE* FindDownloadedFileByServerPath(const wchar_t* serverPath)
{
    const auto slashed = [](std::wstring_view text) {
        std::wstring path(text);
        std::replace(path.begin(), path.end(), L'\\', L'/');
        return path;
    };
    const std::wstring wanted = slashed(View(serverPath));
    for (auto& record : g_DownloadedFiles) {
        if (EqualNoCase(slashed(record.serverPath), wanted))
            return &record;
    }
    return nullptr;
}

bool SetDownloadedFileContentName(stDOWNLOADED_FILE& record, const wchar_t* contentName)
{
    if (!Fits(View(contentName), record.contentName))
        return false;
    Store(record.contentName, View(contentName));
    return true;
}
