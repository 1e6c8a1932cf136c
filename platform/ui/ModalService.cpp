#include "platform/ui/ModalService.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

std::mutex g_mutex;
ModalAnswerer g_answerer;

ModalAnswerer CurrentAnswerer()
{
    std::lock_guard lock(g_mutex);
    return g_answerer;
}

QString ToQString(std::wstring_view text) { return QString::fromStdWString(std::wstring(text)); }

const char* KindName(ModalRequest::Kind kind)
{
    switch (kind) {
    case ModalRequest::Kind::Dialog: return "dialog";
    case ModalRequest::Kind::MessageBox: return "message box";
    case ModalRequest::Kind::OpenFile: return "open-file prompt";
    case ModalRequest::Kind::SaveFile: return "save-file prompt";
    }
    return "request";
}

// A box the ending program closes for the person is a trace of the program's log (its
// log file where the run names one), not a message on the terminal it was started from.
void TraceEnding(ModalRequest::Kind kind, const std::wstring& text, const wchar_t* what, int answer)
{
    platform::LogWriteln(FALSE, L"modal %hs %s (%d), the program is ending: %s", KindName(kind), what, answer,
                         text.c_str());
}

// True when nobody can be asked: no application, a platform without a display, or a
// call off the GUI thread.
bool NobodyToAsk()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The requests that run on the GUI thread, innermost last; what waits for the last of
// them to return; and whether the program is ending (EndModalsUnanswered). Only the GUI
// thread runs requests that wait, so only it touches these.
struct OpenRequest {
    QPointer<QDialog> dialog;
    ModalRequest::Kind kind;
    std::wstring text;
    int cancel;
    bool wait = false;  // a nested wait (NestedWaitScope): nobody answers it
};
std::vector<OpenRequest*> g_open;
std::vector<std::function<void()>> g_afterModals;
bool g_ended = false;

// One running request on the GUI thread, from before it is shown until it has returned.
class OpenScope {
public:
    OpenScope(const ModalRequest& request, QDialog* dialog, bool wait = false)
        : m_entry{dialog, request.kind, request.text.empty() ? request.caption : request.text, CancelAnswer(request),
                  wait},
          m_listed(OnGuiThread())
    {
        if (m_listed)
            g_open.push_back(&m_entry);
    }
    ~OpenScope()
    {
        if (!m_listed)
            return;
        std::erase(g_open, &m_entry);
        if (!g_open.empty())
            return;
        for (const std::function<void()>& action : std::exchange(g_afterModals, {}))
            action();
    }
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

private:
    OpenRequest m_entry;
    const bool m_listed;
};

// Asks the answerer (or gives the cancel answer when nobody can be asked). `ended`
// receives the dialog's own result when the dialog ends during the call.
std::optional<int> AskInstead(ModalRequest& request, std::optional<int>& ended)
{
    if (g_ended && OnGuiThread()) {
        const int answer = CancelAnswer(request);
        TraceEnding(request.kind, request.text.empty() ? request.caption : request.text, L"answered", answer);
        return answer;
    }
    ModalAnswerer answerer = CurrentAnswerer();
    if (!answerer) {
        if (!NobodyToAsk())
            return std::nullopt;  // a person answers
        const int answer = CancelAnswer(request);
        std::fprintf(stderr, "modal %s answered %d without an answerer: %s\n", KindName(request.kind), answer,
                     ToUtf8(request.text.empty() ? request.caption : request.text).c_str());
        return answer;
    }
    QDialog* dialog = request.dialog;
    QMetaObject::Connection watch;
    if (dialog) {
        watch = QObject::connect(dialog, &QDialog::finished, dialog, [&ended](int result) { ended = result; });
        dialog->show();
    }
    const int answer = answerer(request);
    if (dialog)
        QObject::disconnect(watch);
    return answer;
}

int MessageBoxResult(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Ignore: return IDIGNORE;
    default: return 0;
    }
}

}  // namespace

std::vector<std::wstring> FileDialogNameFilters(std::wstring_view filter)
{
    std::vector<std::wstring> filters;
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        patterns.removeAll(QString());
        if (name.isEmpty() || patterns.isEmpty())
            break;
        // Qt reads the patterns from the label's last parentheses, so they always go
        // there, even when the label has parentheses of its own.
        filters.push_back(QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' '))).toStdWString());
    }
    return filters;
}

void SetModalAnswerer(ModalAnswerer answerer)
{
    std::lock_guard lock(g_mutex);
    g_answerer = std::move(answerer);
}

ScopedModalAnswerer::ScopedModalAnswerer(ModalAnswerer answerer)
{
    std::lock_guard lock(g_mutex);
    m_previous = std::exchange(g_answerer, std::move(answerer));
}

ScopedModalAnswerer::~ScopedModalAnswerer()
{
    std::lock_guard lock(g_mutex);
    g_answerer = std::move(m_previous);
}

void EndModalsUnanswered()
{
    if (!OnGuiThread())
        return;
    g_ended = true;
    // Innermost first: each box's loop returns into the code of the one that opened it,
    // whose own loop then sees that it has ended too.
    const std::vector<OpenRequest*> open = g_open;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        OpenRequest& request = **it;
        if (request.wait)
            continue;  // ends by itself, its work bounded
        TraceEnding(request.kind, request.text, L"ended unanswered", request.cancel);
        if (request.dialog)
            request.dialog->done(request.cancel);
    }
    // A popup menu runs a loop of its own; closed, it returns no choice. A menu that
    // refuses to close is left after a few tries rather than waited for.
    for (int tries = 0; tries < 16; ++tries) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
}

struct NestedWaitScope::Entry {
    OpenScope scope{ModalRequest{}, nullptr, true};
};

NestedWaitScope::NestedWaitScope() : m_entry(std::make_unique<Entry>()) {}

NestedWaitScope::~NestedWaitScope() = default;

bool NestedWaitRuns()
{
    return OnGuiThread() && std::any_of(g_open.begin(), g_open.end(), [](const OpenRequest* r) { return r->wait; });
}

QAction* RunMenu(QMenu& menu, const QPoint& at)
{
    const NestedWaitScope waiting;
    return menu.exec(at);
}

void AskModalsAgain()
{
    if (OnGuiThread())
        g_ended = false;
}

void AfterModals(std::function<void()> action)
{
    if (!action)
        return;
    if (g_open.empty() || !OnGuiThread())
        action();
    else
        g_afterModals.push_back(std::move(action));
}

int CancelAnswer(const ModalRequest& request)
{
    if (request.kind != ModalRequest::Kind::MessageBox)
        return IDCANCEL;
    switch (request.style & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}

int RunModal(QDialog& dialog, ModalRequest request)
{
    request.dialog = &dialog;
    const OpenScope open(request, &dialog);
    std::optional<int> ended;
    const std::optional<int> answer = AskInstead(request, ended);
    if (!answer)
        return dialog.exec();
    if (ended)
        return *ended;
    dialog.done(*answer);
    return *answer;
}

int MessageBox(QWidget* parent, std::wstring_view text, std::wstring_view caption, UINT style)
{
    return MessageBox(parent, text, caption, style, {});
}

int MessageBox(QWidget* parent, std::wstring_view text, std::wstring_view caption, UINT style,
               const std::vector<ButtonText>& buttonTexts)
{
    QMessageBox box(parent);
    box.setText(ToQString(text));
    box.setWindowTitle(ToQString(caption));
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QList<QMessageBox::StandardButton> buttons;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {QMessageBox::Ok, QMessageBox::Cancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}; break;
    case MB_YESNOCANCEL: buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
    case MB_YESNO: buttons = {QMessageBox::Yes, QMessageBox::No}; break;
    case MB_RETRYCANCEL: buttons = {QMessageBox::Retry, QMessageBox::Cancel}; break;
    // Try Again and Continue are the Retry and Ignore roles with their own texts.
    case MB_CANCELTRYCONTINUE: buttons = {QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Ignore}; break;
    default: buttons = {QMessageBox::Ok}; break;
    }
    const bool tryContinue = (style & MB_TYPEMASK) == MB_CANCELTRYCONTINUE;
    const auto resultOf = [tryContinue](QMessageBox::StandardButton button) {
        const int result = MessageBoxResult(button);
        if (tryContinue && result == IDRETRY)
            return IDTRYAGAIN;
        if (tryContinue && result == IDIGNORE)
            return IDCONTINUE;
        return result;
    };
    for (const auto button : buttons) {
        QAbstractButton* added = box.addButton(button);
        if (tryContinue && button == QMessageBox::Retry)
            added->setText(QStringLiteral("Try Again"));
        if (tryContinue && button == QMessageBox::Ignore)
            added->setText(QStringLiteral("Continue"));
        for (const ButtonText& t : buttonTexts) {
            if (t.result == resultOf(button)) {
                added->setText(ToQString(t.text));
                if (t.extraWidth > 0)
                    added->setMinimumWidth(added->sizeHint().width() + t.extraWidth);
            }
        }
    }
    box.setDefaultButton(buttons.value((style & MB_DEFBUTTON2) ? 1 : 0, buttons.front()));

    ModalRequest request;
    request.kind = ModalRequest::Kind::MessageBox;
    request.dialog = &box;
    request.text = std::wstring(text);
    request.caption = std::wstring(caption);
    request.style = style;
    const OpenScope open(request, &box);
    std::optional<int> ended;
    const auto clicked = [&box, &resultOf] {
        return box.clickedButton() ? resultOf(box.standardButton(box.clickedButton())) : 0;
    };
    const std::optional<int> answer = AskInstead(request, ended);
    if (!answer) {
        box.exec();
        return clicked() ? clicked() : CancelAnswer(request);
    }
    if (ended && clicked())
        return clicked();
    box.hide();
    return *answer;
}

BOOL PromptFileName(QWidget* parent, ModalRequest& request)
{
    const bool open = request.kind == ModalRequest::Kind::OpenFile;
    request.dialog = nullptr;
    std::optional<int> ended;
    const std::optional<int> answer = [&] {
        const OpenScope running(request, nullptr);
        return AskInstead(request, ended);
    }();
    if (answer) {
        if (open && (request.flags & OFN_ALLOWMULTISELECT)) {
            if (request.fileNames.empty() && !request.fileName.empty())
                request.fileNames.push_back(request.fileName);
            if (*answer != IDOK || request.fileNames.empty())
                return FALSE;
            request.fileName = request.fileNames.front();
            return TRUE;
        }
        if (*answer != IDOK || request.fileName.empty())
            return FALSE;
        const QFileInfo chosen(ToQString(request.fileName));
        if (chosen.suffix().isEmpty() && !request.defaultExt.empty())
            request.fileName += L"." + request.defaultExt;
        return TRUE;
    }

    QFileDialog dialog(parent, ToQString(request.caption), ToQString(request.fileName));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    const bool multiple = open && (request.flags & OFN_ALLOWMULTISELECT);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles
                       : open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                      : QFileDialog::AnyFile);
    // The label as the filter text gives it; the patterns the label was given stay unseen.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const std::wstring& filter : FileDialogNameFilters(request.filter))
        filters << QString::fromStdWString(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.filterIndex > 0 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    dialog.setDefaultSuffix(ToQString(request.defaultExt));
    if (!(request.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (request.flags & OFN_HIDEREADONLY)
        dialog.setOption(QFileDialog::ReadOnly, false);
    ModalRequest shown = request;
    shown.dialog = &dialog;
    const OpenScope running(shown, &dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FALSE;
    request.fileName = dialog.selectedFiles().front().toStdWString();
    if (multiple) {
        request.fileNames.clear();
        for (const QString& file : dialog.selectedFiles())
            request.fileNames.push_back(file.toStdWString());
    }
    return TRUE;
}

}  // namespace platform
