#include "slatehall/contents/web/WebAddressRules.h"

#include <QString>
#include <QUrl>

#include "platform/PathText.h"

namespace webshare {

BOOL IsCaptureAddress(std::wstring_view address)
{
    return address.size() >= 6 && platform::EqualNoCase(address.substr(0, 4), L"http");
}

bool IsShareableWebAddress(std::wstring_view address)
{
    const QUrl url(QString::fromWCharArray(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsFollowedWebAddress(std::wstring_view address)
{
    return address.size() > 2 && IsShareableWebAddress(address);
}

bool IsIdleOrBusyStatus(std::wstring_view status)
{
    return status == L"완료" || status == L"Done" || status.find(L"기다리는 중") != std::wstring_view::npos ||
           status.find(L"Waiting for") != std::wstring_view::npos;
}

NewWindowAction DecideNewWindow(std::wstring_view status, BOOL newWindowFlag)
{
    if (status.empty())
        return NewWindowAction::Allow;
    if (IsIdleOrBusyStatus(status))
        return newWindowFlag ? NewWindowAction::Allow : NewWindowAction::Cancel;
    return NewWindowAction::NavigateInView;
}

}  // namespace webshare
