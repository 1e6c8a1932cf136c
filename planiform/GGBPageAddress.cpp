#include "planiform/GGBPageAddress.h"

#include <QUrl>

#include "platform/Format.h"
#include "platform/SpecialFolders.h"

std::wstring GetGGBPageFile()
{
    return platform::FormatW(L"%s/lumoraplus5/geogebra5.html",
                             platform::SpecialFolderW(platform::Folder::Program).c_str());
}

std::wstring GetGGBPageAddress(const std::wstring& webHost)
{
    if (webHost.empty())
        return QUrl::fromLocalFile(QString::fromStdWString(GetGGBPageFile())).toString().toStdWString();
    return platform::FormatW(L"http://%s:/lumoraplus5/geogebra5.html", webHost.c_str());
}
