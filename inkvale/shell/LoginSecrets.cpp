#include "inkvale/shell/LoginSecrets.h"

#include <libsecret/secret.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "inkvale/shell/ShellText.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace {

// The last login: one item per product, its secret the login id (lower case), a line
// break and the password. A store replaces the item, so no earlier person's password is
// left beside it.
const SecretSchema kLastLoginSchema = {
    "org.varsk.Inkvale.LastLogin",
    SECRET_SCHEMA_NONE,
    {{"product", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// Earlier versions kept a password for every id that logged in, under the schema
// "org.varsk.Inkvale.Login" (product, user). They are never read; a login that keeps its
// password removes them, so that only the last password stays.
const SecretSchema kEveryIdSchema = {
    "org.varsk.Inkvale.Login",
    SECRET_SCHEMA_NONE,
    {{"product", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// Each call talks to the secret service afresh: a service that started or ended since
// the last call is seen, and no connection stays open for the whole run.
struct ServiceSession {
    ~ServiceSession() { secret_service_disconnect(); }
};

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

// A session without a bus (no bus address, no bus socket in the runtime folder) has no
// secret service: nothing is kept there, so nothing is asked and nothing said. Asked
// anyway, GLib would try to start a bus of its own through dbus-launch.
bool SessionBusReachable()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

// Every call made off the UI thread runs on this one worker, in the order asked: the
// connection each call opens and closes is never shared by two threads, and a store is
// done before a later question reads. The pool lives to the program's end and waits
// there for a store still under way, so a password handed over is not dropped.
QThreadPool& SecretWorker()
{
    static QThreadPool pool;
    static const bool single = (pool.setMaxThreadCount(1), true);
    (void)single;
    return pool;
}

// Runs `call` on the UI thread through the application object, which outlives every
// window; nothing runs when the application has already ended.
template <typename Call>
void OnUiThread(Call call)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void LogFailure(const char* what, GError* error)
{
    if (error)
        platform::LogWriteln(FALSE, L"LoginSecrets => %s: %s", platform::FromUtf8(what).c_str(),
                             platform::FromUtf8(error->message).c_str());
}

}  // namespace

namespace {

// The kept login of `product`: the id and the password; nullopt when none is kept or it
// cannot be read (logged).
std::optional<std::pair<std::string, std::string>> LastLogin(const std::string& product)
{
    GError* raw = nullptr;
    gchar* found = secret_password_lookup_sync(&kLastLoginSchema, nullptr, &raw, "product", product.c_str(), nullptr);
    const std::unique_ptr<GError, ErrorFree> error(raw);
    LogFailure("no kept password could be read", error.get());
    if (!found)
        return std::nullopt;
    const std::string secret(found);
    secret_password_free(found);
    const std::size_t cut = secret.find('\n');
    if (cut == std::string::npos)
        return std::nullopt;
    return std::pair{secret.substr(0, cut), secret.substr(cut + 1)};
}

}  // namespace

bool KeepPassword(const std::wstring& product, const std::wstring& loginId, const std::wstring& password)
{
    if (loginId.empty() || !SessionBusReachable())
        return false;
    ServiceSession session;
    const std::string productKey = Utf8(product);
    const std::string user = Utf8(LowerCase(loginId));
    GError* raw = nullptr;
    gboolean done = FALSE;
    if (password.empty()) {
        // Forgotten only when it is this id's: another person's stays the last one.
        const std::optional<std::pair<std::string, std::string>> last = LastLogin(productKey);
        if (!last || last->first != user)
            return true;
        secret_password_clear_sync(&kLastLoginSchema, nullptr, &raw, "product", productKey.c_str(), nullptr);
        done = raw == nullptr;
    } else {
        const std::string label = "Inkvale login " + user;
        done = secret_password_store_sync(&kLastLoginSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                          (user + "\n" + Utf8(password)).c_str(), nullptr, &raw, "product",
                                          productKey.c_str(), nullptr);
        if (done && !raw) {
            GError* old = nullptr;
            secret_password_clear_sync(&kEveryIdSchema, nullptr, &old, "product", productKey.c_str(), nullptr);
            const std::unique_ptr<GError, ErrorFree> oldError(old);
            LogFailure("the passwords an earlier version kept were not removed", oldError.get());
        }
    }
    const std::unique_ptr<GError, ErrorFree> error(raw);
    LogFailure("the password was not kept", error.get());
    return done != FALSE && !error;
}

std::wstring KeptPassword(const std::wstring& product, const std::wstring& loginId)
{
    if (loginId.empty() || !SessionBusReachable())
        return {};
    ServiceSession session;
    const std::optional<std::pair<std::string, std::string>> last = LastLogin(Utf8(product));
    if (!last || last->first != Utf8(LowerCase(loginId)))
        return {};
    return platform::FromUtf8(last->second);
}

void KeptPasswordLater(const std::wstring& product, const std::wstring& loginId, QObject* receiver,
                       std::function<void(const std::wstring& password)> done)
{
    QPointer<QObject> guard(receiver);
    SecretWorker().start([product, loginId, guard, done = std::move(done)] {
        std::wstring password = KeptPassword(product, loginId);
        // The receiver is looked at only on its own thread.
        OnUiThread([guard, done, password = std::move(password)] {
            if (guard)
                done(password);
        });
    });
}

void KeepPasswordLater(const std::wstring& product, const std::wstring& loginId, const std::wstring& password,
                       std::function<void(bool kept)> done)
{
    SecretWorker().start([product, loginId, password, done = std::move(done)] {
        const bool kept = KeepPassword(product, loginId, password);
        if (done)
            OnUiThread([done, kept] { done(kept); });
    });
}
