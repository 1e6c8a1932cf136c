#include "inkvale/shell/InstallSettings.h"

#include <QRegularExpression>
#include <QUrl>

#include "platform/InstallFiles.h"
#include "platform/ModuleLog.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr const wchar_t* kSettingsName = L"/Inkvale.ini";

}  // namespace

std::wstring ShippedInkvaleSettingsFile() { return platform::FromUtf8(platform::MovableProgramFolder()) + kSettingsName; }

std::wstring InkvaleSettingsFile()
{
    return platform::SpecialFolderW(platform::Folder::CommonSettings) + kSettingsName;
}

bool IsWebLoginAddress(const std::wstring& address)
{
    const QUrl url(QString::fromStdWString(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // This computer's own addresses: the loopback network, IPv4 or IPv6 (never a name,
    // which the resolver may send elsewhere).
    static const QRegularExpression loopback(QStringLiteral("^127(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}$"));
    const QString host = url.host();
    return host == QLatin1String("::1") || loopback.match(host).hasMatch();
}

std::wstring WebLoginAddress()
{
    // Only the settings file of the running program's own folder, as the install wrote
    // it: the page the address names decides which member logs in, so neither a copy in
    // the shared data folder nor a program folder named by the environment may set it.
    std::string why;
    const std::string file = platform::InstallFile("Inkvale.ini", why);
    if (file.empty()) {
        if (!why.empty())
            platform::LogWriteln(FALSE, L"WebLoginAddress => the install's settings are not read: %hs", why.c_str());
        return {};
    }
    const std::wstring address = platform::ReadProfileString(platform::FromUtf8(file), L"SERVER", L"WebLoginUrl", L"");
    if (address.empty() || IsWebLoginAddress(address))
        return address;
    platform::LogWriteln(FALSE, L"WebLoginAddress => %s is not asked: only https, or http to this computer",
                         address.c_str());
    return {};
}
