#pragma once
// The browser engine of CHtmlURLView over Qt WebEngine, built as the module
// libUikitWebEngine.so that uikit::CreateWebBrowser loads on first use. Its one
// export, UikitCreateWebBrowser, makes a browser for a view.
#include <QPointer>

#include "platform/WinTypes.h"
#include "uikit/web/WebBrowser.h"

class QWebChannel;
class QWebEngineNewWindowRequest;
class QWebEngineView;

namespace uikit {

class WebEngineBrowser : public WebBrowser {
public:
    WebEngineBrowser(QWidget* parent, WebBrowserClient& client);
    ~WebEngineBrowser() override;

    QWidget* Widget() const override;
    void SetUrl(const QUrl& url) override;
    void SetHtml(const QString& html) override;
    QUrl Url() const override;
    QUrl RequestedUrl() const override;
    void Back() override;
    void Forward() override;
    void Stop() override;
    void Reload() override;
    bool CanGoBack() const override;
    bool CanGoForward() const override;
    void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done) override;
    void SetScriptsCanOpenWindows(bool allowed) override;
    void ShareObject(const QString& name, QObject* object) override;
    void StopSharing() override;
    QString ChannelScript() const override;
    void AddScript(const QString& name, const QString& source, WebScriptStart start) override;
    void ClearScripts() override;

private:
    class Page;

    void OpenWindow(QWebEngineNewWindowRequest& request);

    WebBrowserClient& m_client;
    // The view's widget owns the browser's; the guard tells whether it is still there.
    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_owner;
    QPointer<QWebChannel> m_channel;  // a child of the browser's widget, made when first needed
};

}  // namespace uikit

extern "C" SUITE_EXPORT uikit::WebBrowser* UikitCreateWebBrowser(QWidget* parent, uikit::WebBrowserClient* client);
