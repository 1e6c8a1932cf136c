#include "uikit/web/HtmlURLView.h"

#include <QImageWriter>
#include <QResizeEvent>

#include "platform/Format.h"

CHtmlURLView::CHtmlURLView(QWidget* parent) : QWidget(parent), MessageWindow(this)
{
    m_browser = uikit::CreateWebBrowser(this, *this);
    m_browser->Widget()->setGeometry(BrowserRect());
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
    m_browser->Widget()->setGeometry(BrowserRect());
}

void CHtmlURLView::Navigate2(const std::wstring& address)
{
    m_browser->SetUrl(QUrl::fromUserInput(QString::fromStdWString(address)));
}

void CHtmlURLView::GoBack() { m_browser->Back(); }
void CHtmlURLView::GoForward() { m_browser->Forward(); }
void CHtmlURLView::Stop() { m_browser->Stop(); }
void CHtmlURLView::Refresh() { m_browser->Reload(); }

std::wstring CHtmlURLView::GetLocationURL() const { return m_browser->Url().toString().toStdWString(); }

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
    OnCommandStateChange(CSC_NAVIGATEFORWARD, m_browser->CanGoForward());
    OnCommandStateChange(CSC_NAVIGATEBACK, m_browser->CanGoBack());
}

void CHtmlURLView::OnLoadStarted()
{
    m_busy = TRUE;
    OnStatusTextChange(L"Waiting for " + m_browser->RequestedUrl().toString().toStdWString());
}

void CHtmlURLView::OnLoadFinished(bool ok)
{
    m_busy = FALSE;
    OnStatusTextChange(L"Done");
    ReportCommandState();
    if (ok)
        OnDocumentComplete(GetLocationURL());
}

void CHtmlURLView::OnUrlChanged() { ReportCommandState(); }
void CHtmlURLView::OnLinkHovered(const QString& url) { OnStatusTextChange(url.toStdWString()); }

bool CHtmlURLView::AcceptNavigation(const QUrl& url)
{
    BOOL cancel = FALSE;
    OnBeforeNavigate2(url.toString().toStdWString(), cancel);
    return !cancel;
}

bool CHtmlURLView::AllowNewWindow(const QUrl& url, bool userInitiated)
{
    BOOL cancel = FALSE;
    OnNewWindow3(cancel, url.toString().toStdWString(), userInitiated);
    return !cancel;
}

void CHtmlURLView::OnWindowOpened(QWidget* window) { m_openedWindows.emplace_back(window); }

void CHtmlURLView::OnPageProcessGone()
{
    m_busy = FALSE;
    OnPageProcessEnded();
}

void CHtmlURLView::OnPageProcessEnded() {}

void CHtmlURLView::OnStatusTextChange(const std::wstring&) {}
void CHtmlURLView::OnCommandStateChange(long, BOOL) {}
void CHtmlURLView::OnDocumentComplete(const std::wstring&) {}
void CHtmlURLView::OnNewWindow3(BOOL&, const std::wstring&, bool) {}
void CHtmlURLView::OnBeforeNavigate2(const std::wstring&, BOOL&) {}
