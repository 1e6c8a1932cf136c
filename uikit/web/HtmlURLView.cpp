#include "uikit/web/HtmlURLView.h"

#include <QImageWriter>
#include <QInputDialog>
#include <QResizeEvent>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/ui/ModalService.h"

// The page of the view, and of every window the view opens: navigations of its top
// document ask the view first; its script dialogs follow the view's answer, which a
// window keeps from the time it was opened. Windows open through the view's handler
// of new-window requests (the view's own page only); the page itself makes none.
class CHtmlURLView::BrowserPage : public QWebEnginePage {
public:
    // `windowDialogs`: none for the view's own page, the kept answer for a window's.
    BrowserPage(CHtmlURLView* view, QObject* parent, std::optional<bool> windowDialogs)
        : QWebEnginePage(parent), m_view(view), m_windowDialogs(windowDialogs)
    {
        connect(this, &QWebEnginePage::loadStarted, this, [this] { m_silentAnswers = 0; });
        if (!windowDialogs)
            connect(this, &QWebEnginePage::newWindowRequested, view,
                    [view](QWebEngineNewWindowRequest& request) { view->OnNewWindowRequested(request); });
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && m_view) {
            BOOL cancel = FALSE;
            m_view->OnBeforeNavigate2(url.toString().toStdWString(), cancel);
            if (cancel)
                return false;
        }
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
    bool DialogsShown() const { return m_windowDialogs ? *m_windowDialogs : m_view && m_view->ScriptDialogsShown(); }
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
    QPointer<CHtmlURLView> m_view;
    const std::optional<bool> m_windowDialogs;
    int m_silentAnswers = 0;
};

CHtmlURLView::CHtmlURLView(QWidget* parent) : QWidget(parent), MessageWindow(this)
{
    m_browser = new QWebEngineView(this);
    m_browser->setPage(new BrowserPage(this, this, std::nullopt));
    m_browser->setGeometry(BrowserRect());
    QWebEnginePage* page = m_browser->page();
    QObject::connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_busy = TRUE;
        OnStatusTextChange(L"Waiting for " + m_browser->page()->requestedUrl().toString().toStdWString());
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_busy = FALSE;
        OnStatusTextChange(L"Done");
        ReportCommandState();
        if (ok)
            OnDocumentComplete(GetLocationURL());
    });
    QObject::connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl&) { ReportCommandState(); });
    QObject::connect(page, &QWebEnginePage::linkHovered, this,
                     [this](const QString& url) { OnStatusTextChange(url.toStdWString()); });
}

CHtmlURLView::~CHtmlURLView()
{
    for (const QPointer<QWidget>& window : m_openedWindows)
        delete window.data();
}

QRect CHtmlURLView::BrowserRect() const
{
    return rect().adjusted(-kClientEdge, -kClientEdge, kClientEdge, kClientEdge);
}

void CHtmlURLView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_browser->setGeometry(BrowserRect());
}

void CHtmlURLView::Navigate2(const std::wstring& address)
{
    m_browser->setUrl(QUrl::fromUserInput(QString::fromStdWString(address)));
}

void CHtmlURLView::GoBack() { m_browser->back(); }
void CHtmlURLView::GoForward() { m_browser->forward(); }
void CHtmlURLView::Stop() { m_browser->stop(); }
void CHtmlURLView::Refresh() { m_browser->reload(); }

std::wstring CHtmlURLView::GetLocationURL() const { return m_browser->url().toString().toStdWString(); }

int CHtmlURLView::OpenWindowCount() const
{
    int count = 0;
    for (const QPointer<QWidget>& window : m_openedWindows)
        count += window ? 1 : 0;
    return count;
}

QByteArray CHtmlURLView::FindImageEncoder(const wchar_t* format)
{
    const QByteArray mime = QString::fromStdWString(platform::FormatW(L"image/%s", format)).toLatin1();
    if (!QImageWriter::supportedMimeTypes().contains(mime))
        return {};
    const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mime);
    return formats.isEmpty() ? QByteArray() : formats.first();
}

void CHtmlURLView::ReportCommandState()
{
    QWebEngineHistory* history = m_browser->history();
    OnCommandStateChange(CSC_NAVIGATEFORWARD, history->canGoForward());
    OnCommandStateChange(CSC_NAVIGATEBACK, history->canGoBack());
}

void CHtmlURLView::OnNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    BOOL cancel = FALSE;
    OnNewWindow3(cancel, request.requestedUrl().toString().toStdWString(), request.isUserInitiated());
    if (cancel)
        return;
    auto* window = new QWebEngineView;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setPage(new BrowserPage(this, window, ScriptDialogsShown()));
    window->resize(800, 600);
    window->show();
    m_openedWindows.emplace_back(window);
    request.openIn(window->page());
}

void CHtmlURLView::OnStatusTextChange(const std::wstring&) {}
void CHtmlURLView::OnCommandStateChange(long, BOOL) {}
void CHtmlURLView::OnDocumentComplete(const std::wstring&) {}
void CHtmlURLView::OnNewWindow3(BOOL&, const std::wstring&, bool) {}
void CHtmlURLView::OnBeforeNavigate2(const std::wstring&, BOOL&) {}
