#include "platform/ui/CredentialsDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

constexpr auto kStopCheck = std::chrono::milliseconds(50);

QString ToQString(std::wstring_view text) { return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size())); }

// Runs the dialog on the GUI thread. It lives on the heap: an owner destroyed while it
// waits takes the dialog with it, which then counts as Cancel.
bool RunDialog(HWND owner, const std::wstring& prompt, Credentials& credentials)
{
    QPointer<QDialog> dialog = new QDialog(owner ? FromHandle(owner) : nullptr);
    dialog->setWindowTitle(QStringLiteral("Enter Network Password"));
    auto* user = new QLineEdit(ToQString(credentials.user));
    user->setObjectName(QStringLiteral("user"));
    auto* password = new QLineEdit(ToQString(credentials.password));
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("User name:"), user);
    fields->addRow(QStringLiteral("Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(ToQString(prompt));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    ModalRequest request;
    request.kind = ModalRequest::Kind::Dialog;
    request.text = prompt;
    request.caption = dialog->windowTitle().toStdWString();
    const int result = RunModal(*dialog, request);
    if (!dialog)
        return false;
    const bool retry = result == IDOK;
    if (retry) {
        credentials.user = user->text().toStdWString();
        credentials.password = password->text().toStdWString();
    }
    delete dialog.data();
    return retry;
}

// One question handed from a worker to the GUI thread; whoever is left holds it.
struct Question {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
    bool retry = false;
    Credentials credentials;
};

}  // namespace

std::wstring CredentialsPrompt(long status, std::wstring_view host)
{
    if (status == 407)
        return L"The proxy asks for a user name and password for " + std::wstring(host) + L".";
    return L"The web server " + std::wstring(host) + L" asks for a user name and password.";
}

bool AskCredentials(HWND owner, std::wstring_view prompt, Credentials& credentials, const std::function<bool()>& stop)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    const std::wstring text(prompt);
    if (QThread::currentThread() == app->thread())
        return RunDialog(owner, text, credentials);

    auto question = std::make_shared<Question>();
    question->credentials = credentials;
    QMetaObject::invokeMethod(
        app,
        [question, owner, text] {
            Credentials typed;
            {
                std::lock_guard lock(question->mutex);
                if (question->abandoned)
                    return;  // the worker has given up: nobody is asked
                typed = question->credentials;
            }
            const bool retry = RunDialog(owner, text, typed);
            std::lock_guard lock(question->mutex);
            question->retry = retry;
            question->credentials = typed;
            question->done = true;
            question->answered.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(question->mutex);
    while (!question->done) {
        if (stop && stop()) {
            question->abandoned = true;
            return false;
        }
        question->answered.wait_for(lock, kStopCheck);
    }
    if (question->retry)
        credentials = question->credentials;
    return question->retry;
}

}  // namespace platform
