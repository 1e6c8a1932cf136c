#include "freshet/ComeExeWareUtil.h"

#include <QString>
#include <QUrl>

#include <cstdlib>

#include "freshet/Freshet.h"
#include "freshet/MngrSocket.h"
#include "freshet/ShellRun.h"

bool CComeExeWareUtil::Create()
{
    m_program = FreshetProgramSetting(L"ProxySettings");
    return !m_program.empty();
}

bool CComeExeWareUtil::ShowProxySettings()
{
    if (m_program.empty() && !Create())
        return false;
    return RunProgram(m_program.c_str(), L"");
}

bool CComeExeWareUtil::GetProxySettings(bool& enabled, WORD& type, std::wstring& host, WORD& port, std::wstring& user,
                                        std::wstring& password)
{
    enabled = false;
    type = CMngrSocket::PROXY_NONE;
    host.clear();
    user.clear();
    password.clear();
    port = 0;
    for (const char* name : {"all_proxy", "ALL_PROXY", "https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        const QUrl url(QString::fromUtf8(value).contains(QLatin1String("://")) ? QString::fromUtf8(value)
                                                                             : QStringLiteral("http://") + value);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
            type = CMngrSocket::PROXY_SOCKS5;
        else if (scheme == QLatin1String("socks4") || scheme == QLatin1String("socks4a"))
            type = CMngrSocket::PROXY_SOCKS4;
        else
            type = CMngrSocket::PROXY_HTTP;
        host = url.host().left(255).toStdWString();
        port = static_cast<WORD>(url.port(type == CMngrSocket::PROXY_HTTP ? 8080 : 1080));
        user = url.userName().left(255).toStdWString();
        password = url.password().left(255).toStdWString();
        enabled = true;
        return true;
    }
    return true;
}
