#include "planiform/GGBHtmlViewerDlg.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "planiform/BmpFile.h"
#include "planiform/GGBPageScripts.h"
#include "planiform/GGBShareReceiver.h"
#include "platform/PathText.h"
#include "platform/Sync.h"
#include "platform/ui/ModalService.h"

namespace {

// The first page, until the viewer navigates to the geometry page.
const char* const kPlaceholderPage = "<html><body style=\"margin:0;background:#ffffff\"></body></html>";

}  // namespace

CGGBHtmlViewerDlg::CGGBHtmlViewerDlg(QWidget* parent, TickSource ticks)
    : CHtmlURLView(parent), m_ticks(ticks ? std::move(ticks) : TickSource(platform::GetTickCount))
{
    m_startTime = m_ticks();
    // Script errors of the page show no box.
    SetSilent(TRUE);
    SetUpShareBridge();
    Browser()->SetHtml(QString::fromLatin1(kPlaceholderPage));
}

CGGBHtmlViewerDlg::~CGGBHtmlViewerDlg() = default;

void CGGBHtmlViewerDlg::SetUpShareBridge()
{
    m_receiver = new CGGBShareReceiver([this](const QString& value) { OnUpdatedUIView(value.toStdWString()); }, this);
    Browser()->ShareObject(QString::fromLatin1(ggbpage::kShareReceiver), m_receiver);
    Browser()->AddScript(QStringLiteral("ggb-share-bridge"), ggbpage::ShareBridgeScript(Browser()->ChannelScript()),
                         uikit::WebScriptStart::DocumentCreation);
}

std::optional<QVariant> CGGBHtmlViewerDlg::RunPageScript(const QString& script)
{
    // The answer may come after this call gave up; it then lands in a record nobody
    // reads any more.
    struct Pending {
        bool done = false;
        QVariant value;
        QEventLoop* loop = nullptr;
    };
    auto pending = std::make_shared<Pending>();
    QEventLoop loop;
    pending->loop = &loop;
    Browser()->RunJavaScript(script, [pending](const QVariant& value) {
        pending->done = true;
        pending->value = value;
        if (pending->loop)
            pending->loop->quit();
    });
    if (!pending->done) {
        // A nested wait, bounded by m_scriptWaitMs: the close of the main window and the
        // end on a signal come after it has returned.
        const platform::NestedWaitScope waiting;
        QTimer::singleShot(m_scriptWaitMs, &loop, &QEventLoop::quit);
        m_waits.push_back(&loop);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &loop));
    }
    pending->loop = nullptr;
    if (!pending->done)
        return std::nullopt;
    return pending->value;
}

BOOL CGGBHtmlViewerDlg::CallPageScript(const std::wstring& function, const CStringArray& args)
{
    const std::optional<QVariant> result = RunPageScript(ggbpage::CallScript(function, args));
    return result && result->toBool() ? TRUE : FALSE;
}

BOOL CGGBHtmlViewerDlg::UpdateDataFromPage()
{
    const std::optional<QVariant> value = RunPageScript(ggbpage::ReadValueScript());
    if (!value || value->typeId() != QMetaType::QString)
        return FALSE;
    m_pageValue = value->toString().toStdWString();
    return TRUE;
}

BOOL CGGBHtmlViewerDlg::SetGGBPageValue(const std::wstring& text)
{
    m_pageValue = text;
    m_lastValue = text;
    CallPageScript(ggbpage::kSetValue, {text});
    return TRUE;
}

std::wstring CGGBHtmlViewerDlg::GetCurrentDataEx()
{
    const std::optional<QVariant> value = RunPageScript(ggbpage::FetchDocumentScript());
    m_pageValue = value && value->typeId() == QMetaType::QString ? value->toString().toStdWString() : std::wstring();
    return m_pageValue;
}

void CGGBHtmlViewerDlg::ApplyInputBoxValue() { CallPageScript(ggbpage::kApplyInputBox, {std::wstring()}); }

void CGGBHtmlViewerDlg::ShowPage(const std::wstring& address)
{
    m_pageAddress = address;
    Navigate2(address);
}

void CGGBHtmlViewerDlg::ReloadPage()
{
    if (m_pageAddress.empty())
        return;
    m_ready = 0;
    m_pageValue.clear();
    m_startTime = m_ticks();
    Navigate2(m_pageAddress);
}

// The page shows documents from anywhere (it runs none of their text): it may load
// nothing but itself besides, so nothing in it can send anything away.
void CGGBHtmlViewerDlg::OnBeforeNavigate2(const std::wstring& address, BOOL& cancel)
{
    if (m_pageAddress.empty())
        return;
    const QUrl wanted(QString::fromStdWString(address));
    const QUrl page(QString::fromStdWString(m_pageAddress));
    const bool placeholder = wanted.scheme() == QLatin1String("data") || wanted.scheme() == QLatin1String("about");
    if (!placeholder && wanted.adjusted(QUrl::RemoveFragment) != page.adjusted(QUrl::RemoveFragment))
        cancel = TRUE;
}

void CGGBHtmlViewerDlg::OnNewWindow3(BOOL& cancel, const std::wstring&, bool) { cancel = TRUE; }

void CGGBHtmlViewerDlg::OnPageProcessEnded()
{
    // The calls waiting for the page end now: no answer comes from a page that is gone.
    for (QEventLoop* wait : m_waits)
        wait->quit();
    if (m_pageGoneHandler)
        m_pageGoneHandler();
}

BOOL CGGBHtmlViewerDlg::IsGGBPageReady()
{
    if (m_ready)
        return TRUE;
    UpdateDataFromPage();
    if (platform::EqualNoCase(m_pageValue, ggbpage::kReadyValue) ||
        static_cast<DWORD>(m_ticks() - m_startTime) > kReadyAfterMs)
        m_ready = 1;
    return m_ready;
}

void CGGBHtmlViewerDlg::OnUpdatedUIView(const std::wstring& value)
{
    m_pageValue = value;
    m_lastValue = value;
    if (m_shareHandler)
        m_shareHandler(value);
}

BOOL CGGBHtmlViewerDlg::CaptureViewToBitmap(const std::wstring& path)
{
    QRect area = rect();
    area.setTop(area.top() + kCaptureTopBand);
    if (area.width() <= 0 || area.height() <= 0)
        return FALSE;
    // The browser lies over the client area grown by the client edge.
    QWidget* view = Browser()->Widget();
    QImage browser = view->grab().toImage();
    if (browser.size() != view->size())
        browser = browser.scaled(view->size());
    const QImage picture = browser.copy(area.translated(kClientEdge, kClientEdge));
    return bmpfile::Write(picture, path) ? TRUE : FALSE;
}
