#pragma once
// The browser engine behind CHtmlURLView, as the view and the modules over it use it.
// The engine (Qt WebEngine) lives in a module of its own, libUikitWebEngine.so, loaded
// the first time a view is made: a program that never shows a web page never maps the
// engine's libraries. When the module cannot be loaded, a view gets a stand-in that
// shows why in its place, logs it once and ignores what it is asked to do.
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace uikit {

// What the engine asks of its view and tells it. Every call comes on the UI thread.
class WebBrowserClient {
public:
    virtual ~WebBrowserClient() = default;
    virtual void OnLoadStarted() = 0;
    virtual void OnLoadFinished(bool ok) = 0;
    virtual void OnUrlChanged() = 0;
    virtual void OnLinkHovered(const QString& url) = 0;
    // A navigation of the top document of the view or of a window it opened; false
    // stops it.
    virtual bool AcceptNavigation(const QUrl& url) = 0;
    // Whether the page's alert, confirm and prompt boxes are shown.
    virtual bool ScriptDialogsShown() const = 0;
    // A window the page asks for; false refuses it.
    virtual bool AllowNewWindow(const QUrl& url, bool userInitiated) = 0;
    // A window opened for the page; it deletes itself when closed.
    virtual void OnWindowOpened(QWidget* window) = 0;
    // The process that ran the view's page ended (it crashed or was killed, for example
    // for want of memory): the view shows nothing until it loads a page again.
    virtual void OnPageProcessGone() {}
};

// When a script added by AddScript runs.
enum class WebScriptStart { DocumentCreation, DocumentReady };

class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    // The browser's widget (a child of the view's widget).
    virtual QWidget* Widget() const = 0;
    virtual void SetUrl(const QUrl& url) = 0;
    virtual void SetHtml(const QString& html) = 0;
    virtual QUrl Url() const = 0;
    virtual QUrl RequestedUrl() const = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    // Runs `script` in the top document; `done` (when given) gets its value later, on
    // the UI thread.
    virtual void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done = {}) = 0;
    virtual void SetScriptsCanOpenWindows(bool allowed) = 0;
    // Shares `object` (which outlives the sharing) with the page's scripts under `name`
    // through a web channel; the channel and the scripts added here live in the page's
    // own script world, apart from the page's scripts, and run in the top document only.
    virtual void ShareObject(const QString& name, QObject* object) = 0;
    virtual void StopSharing() = 0;
    // The script that a page's script needs to reach shared objects (qwebchannel.js);
    // empty without the engine.
    virtual QString ChannelScript() const = 0;
    virtual void AddScript(const QString& name, const QString& source, WebScriptStart start) = 0;
    virtual void ClearScripts() = 0;
};

// A browser for `parent` that reports to `client` (which outlives it). Never null: a
// stand-in when the engine's module cannot be loaded (WebBrowserError() says why).
std::unique_ptr<WebBrowser> CreateWebBrowser(QWidget* parent, WebBrowserClient& client);
// Why the engine's module could not be loaded; empty when it was, or was not tried.
std::wstring WebBrowserError();
// The module the engine is loaded from ("UikitWebEngine"); tests name another one.
// Takes effect for browsers made after it.
void SetWebBrowserModule(const std::string& name);

}  // namespace uikit
