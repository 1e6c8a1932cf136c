#include <dlfcn.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/Module.h"
#include "platform/ModuleLog.h"
#include "uikit/web/WebBrowser.h"

// QtGui's global share context, which Qt WebEngine draws with (QtGui exports these for it).
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace uikit {
namespace {

constexpr char kDefaultModule[] = "UikitWebEngine";
constexpr char kCreateExport[] = "UikitCreateWebBrowser";
using CreateFn = WebBrowser* (*)(QWidget*, WebBrowserClient*);

// The engine's module stays loaded for the life of the process (Qt WebEngine cannot be
// shut down and started again); a name is tried once.
struct EngineModules {
    std::string name = kDefaultModule;
    std::map<std::string, std::unique_ptr<platform::Module>> loaded;
    std::map<std::string, std::wstring> failed;
};

EngineModules& Modules()
{
    static EngineModules modules;
    return modules;
}

std::wstring Widen(const std::string& text) { return QString::fromStdString(text).toStdWString(); }

// Qt WebEngine shares its surfaces through QtGui's global share context, which it makes
// itself when it is linked (before the application object exists); loaded later, it
// finds the one made here, as Qt does for it, just before the engine is loaded.
void ShareContextsForTheEngine()
{
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

// The engine tells of its start (its GL context, its switches: some twenty lines for the
// first view) at the info level of "qt.webenginecontext", which Qt prints by default:
// nothing a person acts on, so it stays off the program's terminal. Its warnings still
// show, and QT_LOGGING_RULES, which Qt reads after these rules, can turn the lines on.
void QuietEngineStartLines()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

// The current module's factory; null (and the reason kept) when it cannot be loaded.
CreateFn LoadFactory()
{
    EngineModules& modules = Modules();
    const std::string& name = modules.name;
    if (auto found = modules.loaded.find(name); found != modules.loaded.end())
        return found->second->ResolveAs<CreateFn>(kCreateExport);
    if (modules.failed.count(name))
        return nullptr;
    const std::string file = platform::Module::FileName(name);
    ShareContextsForTheEngine();
    QuietEngineStartLines();
    dlerror();
    std::unique_ptr<platform::Module> module = platform::Module::Load(name);
    std::wstring reason;
    if (!module) {
        const char* detail = dlerror();
        reason = L"the web view's module " + Widen(file) + L" was not found or could not be loaded" +
                 (detail ? L" (" + Widen(detail) + L")" : std::wstring());
    } else if (!module->Resolve(kCreateExport)) {
        reason = L"the web view's module " + Widen(file) + L" has no " + Widen(kCreateExport);
    }
    if (!reason.empty()) {
        platform::LogWriteln(TRUE, L"web view unavailable: %s", reason.c_str());
        modules.failed.emplace(name, std::move(reason));
        return nullptr;
    }
    CreateFn create = module->ResolveAs<CreateFn>(kCreateExport);
    modules.loaded.emplace(name, std::move(module));
    return create;
}

// In place of the browser when the engine is missing: it shows why and does nothing
// else; a script's answer is an empty value, as for a page that returned nothing.
class UnavailableWebBrowser : public WebBrowser {
public:
    UnavailableWebBrowser(QWidget* parent, const std::wstring& reason) : m_label(new QLabel(parent))
    {
        m_label->setText(QString::fromStdWString(L"The web page cannot be shown: " + reason + L"."));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setWordWrap(true);
    }

    QWidget* Widget() const override { return m_label; }
    void SetUrl(const QUrl&) override {}
    void SetHtml(const QString&) override {}
    QUrl Url() const override { return {}; }
    QUrl RequestedUrl() const override { return {}; }
    void Back() override {}
    void Forward() override {}
    void Stop() override {}
    void Reload() override {}
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    void RunJavaScript(const QString&, std::function<void(const QVariant&)> done) override
    {
        if (done)
            QTimer::singleShot(0, m_label, [done = std::move(done)] { done(QVariant()); });
    }
    void SetScriptsCanOpenWindows(bool) override {}
    void ShareObject(const QString&, QObject*) override {}
    void StopSharing() override {}
    QString ChannelScript() const override { return {}; }
    void AddScript(const QString&, const QString&, WebScriptStart) override {}
    void ClearScripts() override {}

private:
    QLabel* m_label;  // owned by the view's widget
};

// Whether the engine's sandbox is switched off, by its variable, its flags variable or
// the program's own switch line (the engine reads all three).
bool SandboxSwitchedOff()
{
    const char* disable = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (disable && *disable && std::strcmp(disable, "0") != 0)
        return true;
    const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags && std::strstr(flags, "--no-sandbox"))
        return true;
    return QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
}

// Whether a browser of the engine was made in this process: the engine has started,
// with the switches it read then.
bool g_engineStarted = false;

// Why the engine cannot start in this process, checked before it is loaded: run by the
// administrator (root) with its sandbox on, the engine ends the whole process at its
// first page instead of failing, so it is never started then. Empty when it can start.
std::wstring EngineStartRefusal()
{
    if (!g_engineStarted && ::geteuid() == 0 && !SandboxSwitchedOff())
        return L"the web engine does not run as the administrator (root) with its sandbox on; start the "
               L"program as another user, or with QTWEBENGINE_DISABLE_SANDBOX=1 set";
    return {};
}

}  // namespace

std::unique_ptr<WebBrowser> CreateWebBrowser(QWidget* parent, WebBrowserClient& client)
{
    if (std::wstring refusal = EngineStartRefusal(); !refusal.empty()) {
        static bool logged = false;
        if (!std::exchange(logged, true))
            platform::LogWriteln(TRUE, L"web view unavailable: %s", refusal.c_str());
        return std::make_unique<UnavailableWebBrowser>(parent, refusal);
    }
    if (CreateFn create = LoadFactory())
        if (WebBrowser* browser = create(parent, &client)) {
            g_engineStarted = true;
            return std::unique_ptr<WebBrowser>(browser);
        }
    const std::wstring reason = WebBrowserError();
    return std::make_unique<UnavailableWebBrowser>(parent, reason.empty() ? L"the engine failed to start" : reason);
}

std::wstring WebBrowserError()
{
    const EngineModules& modules = Modules();
    auto found = modules.failed.find(modules.name);
    return found == modules.failed.end() ? std::wstring() : found->second;
}

void SetWebBrowserModule(const std::string& name) { Modules().name = name.empty() ? kDefaultModule : name; }

}  // namespace uikit
