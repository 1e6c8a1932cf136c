#include "inkvale/shell/InstallSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QUrl>

#include "platform/ModuleLog.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr const wchar_t* kSettingsName = L"/Inkvale.ini";

// A settings file only the install can have written: a plain file owned by the system
// account or by the owner of the program folder, writable by its owner alone.
bool WrittenByTheInstall(const std::wstring& file)
{
    struct stat st{};
    if (::lstat(platform::ToUtf8(file).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 022) != 0)
        return false;
    struct stat program{};
    const bool programOwner =
        ::stat(platform::ProgramFolder().c_str(), &program) == 0 && program.st_uid == st.st_uid;
    return st.st_uid == 0 || programOwner;
}

std::wstring InstallValue(const std::wstring& file, const wchar_t* section, const wchar_t* key)
{
    const std::wstring value = platform::ReadProfileString(file, section, key, L"");
    if (value.empty() || WrittenByTheInstall(file))
        return value;
    platform::LogWriteln(FALSE, L"InstallSettings => %s of %s not taken: the file is not the install's", key,
                         file.c_str());
    return {};
}

}  // namespace

std::wstring ShippedInkvaleSettingsFile() { return platform::FromUtf8(platform::ProgramFolder()) + kSettingsName; }

std::wstring InkvaleSettingsFile()
{
    return platform::SpecialFolderW(platform::Folder::CommonAppData) + kSettingsName;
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
    std::wstring address = InstallValue(InkvaleSettingsFile(), L"SERVER", L"WebLoginUrl");
    if (address.empty())
        address = InstallValue(ShippedInkvaleSettingsFile(), L"SERVER", L"WebLoginUrl");
    if (address.empty() || IsWebLoginAddress(address))
        return address;
    platform::LogWriteln(FALSE, L"WebLoginAddress => %s is not asked: only https, or http to this computer",
                         address.c_str());
    return {};
}
