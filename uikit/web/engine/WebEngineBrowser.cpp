#include "uikit/web/engine/WebEngineBrowser.h"

#include <QFile>
#include <QInputDialog>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <optional>

#include "platform/ModuleLog.h"
#include "platform/WinTypes.h"
#include "platform/ui/ModalService.h"

namespace uikit {

// The page of the view, and of every window the view opens: navigations of its top
// document ask the view first; its script dialogs follow the view's answer, which a
// window keeps from the time it was opened. Windows open through the browser's handler
// of new-window requests (the view's own page only); the page itself makes none.
class WebEngineBrowser::Page : public QWebEnginePage {
public:
    // `owner` guards `client`; `windowDialogs`: none for the view's own page, the kept
    // answer for a window's.
    Page(WebBrowserClient& client, QWidget* owner, QObject* parent, std::optional<bool> windowDialogs)
        : QWebEnginePage(parent), m_client(client), m_owner(owner), m_windowDialogs(windowDialogs)
    {
        connect(this, &QWebEnginePage::loadStarted, this, [this] { m_silentAnswers = 0; });
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && m_owner && !m_client.AcceptNavigation(url))
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

    void javaScriptAlert(const QUrl& url, const QString& text) override
    {
        if (DialogsShown())
            platform::MessageBox(Owner(), text.toStdWString(), L"", MB_OK);
        else
            AnsweredSilently(L"alert", url, text);
    }

    bool javaScriptConfirm(const QUrl& url, const QString& text) override
    {
        if (DialogsShown())
            return platform::MessageBox(Owner(), text.toStdWString(), L"", MB_OKCANCEL) == IDOK;
        AnsweredSilently(L"confirm", url, text);
        return false;
    }

    bool javaScriptPrompt(const QUrl& url, const QString& text, const QString& value, QString* result) override
    {
        if (!DialogsShown()) {
            AnsweredSilently(L"prompt", url, text);
            return false;
        }
        QInputDialog dialog(Owner());
        dialog.setLabelText(text);
        dialog.setTextValue(value);
        platform::ModalRequest request;
        request.text = text.toStdWString();
        if (platform::RunModal(dialog, request) != QDialog::Accepted)
            return false;
        if (result)
            *result = dialog.textValue();
        return true;
    }

private:
    bool DialogsShown() const
    {
        return m_windowDialogs ? *m_windowDialogs : m_owner && m_client.ScriptDialogsShown();
    }
    QWidget* Owner() const { return qobject_cast<QWidget*>(parent()); }

    // One line for the first box a document asks for and for every hundredth after it:
    // a page that asks in a loop does not flood the log.
    void AnsweredSilently(const wchar_t* kind, const QUrl& url, const QString& text)
    {
        if (m_silentAnswers++ % kSilentLogEvery == 0)
            platform::LogWriteln(TRUE, L"script %s of %s answered without a box (%d so far): %s", kind,
                                 url.toString().toStdWString().c_str(), m_silentAnswers,
                                 text.left(200).toStdWString().c_str());
    }

    static constexpr int kSilentLogEvery = 100;
    WebBrowserClient& m_client;
    QPointer<QWidget> m_owner;
    const std::optional<bool> m_windowDialogs;
    int m_silentAnswers = 0;
};

WebEngineBrowser::WebEngineBrowser(QWidget* parent, WebBrowserClient& client)
    : m_client(client), m_view(new QWebEngineView(parent)), m_owner(parent)
{
    auto* page = new Page(client, parent, parent, std::nullopt);
    m_view->setPage(page);
    QObject::connect(page, &QWebEnginePage::newWindowRequested, m_view,
                     [this](QWebEngineNewWindowRequest& request) { OpenWindow(request); });
    QObject::connect(page, &QWebEnginePage::loadStarted, m_view, [this] { m_client.OnLoadStarted(); });
    QObject::connect(page, &QWebEnginePage::loadFinished, m_view, [this](bool ok) { m_client.OnLoadFinished(ok); });
    QObject::connect(page, &QWebEnginePage::urlChanged, m_view, [this](const QUrl&) { m_client.OnUrlChanged(); });
    QObject::connect(page, &QWebEnginePage::linkHovered, m_view,
                     [this](const QString& url) { m_client.OnLinkHovered(url); });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, m_view,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         if (status != QWebEnginePage::NormalTerminationStatus)
                             m_client.OnPageProcessGone();
                     });
}

// The view's widget deletes the browser's widget with its children, after this.
WebEngineBrowser::~WebEngineBrowser()
{
    if (m_view)
        QObject::disconnect(m_view->page(), nullptr, m_view, nullptr);
}

QWidget* WebEngineBrowser::Widget() const { return m_view; }
void WebEngineBrowser::SetUrl(const QUrl& url) { m_view->setUrl(url); }
void WebEngineBrowser::SetHtml(const QString& html) { m_view->setHtml(html); }
QUrl WebEngineBrowser::Url() const { return m_view->url(); }
QUrl WebEngineBrowser::RequestedUrl() const { return m_view->page()->requestedUrl(); }
void WebEngineBrowser::Back() { m_view->back(); }
void WebEngineBrowser::Forward() { m_view->forward(); }
void WebEngineBrowser::Stop() { m_view->stop(); }
void WebEngineBrowser::Reload() { m_view->reload(); }
bool WebEngineBrowser::CanGoBack() const { return m_view->history()->canGoBack(); }
bool WebEngineBrowser::CanGoForward() const { return m_view->history()->canGoForward(); }

void WebEngineBrowser::RunJavaScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (done)
        m_view->page()->runJavaScript(script, std::move(done));
    else
        m_view->page()->runJavaScript(script);
}

void WebEngineBrowser::SetScriptsCanOpenWindows(bool allowed)
{
    m_view->page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
}

void WebEngineBrowser::ShareObject(const QString& name, QObject* object)
{
    if (!m_channel) {
        m_channel = new QWebChannel(m_view);
        m_view->page()->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    }
    m_channel->registerObject(name, object);
}

void WebEngineBrowser::StopSharing()
{
    if (!m_channel)
        return;
    m_view->page()->setWebChannel(nullptr);
    delete m_channel.data();
}

QString WebEngineBrowser::ChannelScript() const
{
    QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return script.open(QIODevice::ReadOnly) ? QString::fromUtf8(script.readAll()) : QString();
}

void WebEngineBrowser::AddScript(const QString& name, const QString& source, WebScriptStart start)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(start == WebScriptStart::DocumentCreation ? QWebEngineScript::DocumentCreation
                                                                       : QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    m_view->page()->scripts().insert(script);
}

void WebEngineBrowser::ClearScripts() { m_view->page()->scripts().clear(); }

void WebEngineBrowser::OpenWindow(QWebEngineNewWindowRequest& request)
{
    if (!m_owner || !m_client.AllowNewWindow(request.requestedUrl(), request.isUserInitiated()))
        return;
    auto* window = new QWebEngineView;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setPage(new Page(m_client, m_owner, window, m_client.ScriptDialogsShown()));
    window->resize(800, 600);
    window->show();
    m_client.OnWindowOpened(window);
    request.openIn(window->page());
}

}  // namespace uikit

uikit::WebBrowser* UikitCreateWebBrowser(QWidget* parent, uikit::WebBrowserClient* client)
{
    return client ? new uikit::WebEngineBrowser(parent, *client) : nullptr;
}
