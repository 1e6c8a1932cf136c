#include "uikit/web/HtmlURLView.h"

#include <QImageWriter>
#include <QResizeEvent>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/Format.h"
#include "platform/ui/ModalService.h"

class CHtmlURLView::BrowserPage : public QWebEnginePage {
public:
    explicit BrowserPage(CHtmlURLView* view) : QWebEnginePage(view), m_view(view) {}

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        BOOL cancel = FALSE;
        m_view->OnNewWindow2(cancel);
        return cancel ? nullptr : m_view->CreateBrowserWindow();
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame)
            m_view->OnBeforeNavigate2(url.toString().toStdWString());
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

    void javaScriptAlert(const QUrl&, const QString& text) override
    {
        if (!m_view->m_silent)
            platform::MessageBox(m_view, text.toStdWString(), L"", MB_OK);
    }

    bool javaScriptConfirm(const QUrl&, const QString& text) override
    {
        if (m_view->m_silent)
            return false;
        return platform::MessageBox(m_view, text.toStdWString(), L"", MB_OKCANCEL) == IDOK;
    }

    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

private:
    CHtmlURLView* m_view;
};

CHtmlURLView::CHtmlURLView(QWidget* parent) : QWidget(parent), MessageWindow(this)
{
    m_browser = new QWebEngineView(this);
    m_browser->setPage(new BrowserPage(this));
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

QWebEnginePage* CHtmlURLView::CreateBrowserWindow()
{
    auto* window = new QWebEngineView;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(800, 600);
    window->show();
    m_openedWindows.emplace_back(window);
    return window->page();
}

void CHtmlURLView::OnStatusTextChange(const std::wstring&) {}
void CHtmlURLView::OnCommandStateChange(long, BOOL) {}
void CHtmlURLView::OnDocumentComplete(const std::wstring&) {}
void CHtmlURLView::OnNewWindow2(BOOL&) {}
void CHtmlURLView::OnBeforeNavigate2(const std::wstring&) {}
