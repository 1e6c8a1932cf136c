#include "slatehall/contents/web/HtmlURLShare.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVariant>

#include <cmath>
#include <limits>

#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/Sync.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/web/WebAddressRules.h"
#include "slatehall/contents/web/WebBoardLink.h"
#include "slatehall/contents/web/WebPageScripts.h"
#include "slatehall/engine/model/DrawData.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

using namespace webshare;

namespace {

constexpr UINT kTextCaptureRefused = 1085;
constexpr UINT kTextCaptureCaption = 1006;
constexpr UINT kTextCaptureFailed = 1088;
// What a capture that holds less than the whole page says: the page's own size (without
// the capture's margins) and the part of it the board shows, named by the sides cut:
// "... the board shows only its top %d x %d pixels", "... its left ...", "... its
// top-left ...".
constexpr UINT kTextCaptureCutHeight = 1984;
constexpr UINT kTextCaptureCutWidth = 1990;
constexpr UINT kTextCaptureCutBoth = 1991;
// The fixed box taken in place of a page that could not be captured whole, with the size
// the page gave (when it gave numbers) and without.
constexpr UINT kTextCaptureBoxSized = 1992;
constexpr UINT kTextCaptureBox = 1993;
// A capture scrolls the page piece by piece and asks every kPiecePollMs whether the
// page has drawn the piece; it gives up on a piece the page has not drawn after
// kPiecePolls asks (a page that is not shown draws nothing). A piece that looks
// exactly like the one before although the page scrolled is taken again, at most
// kSamePieceRetries times, in case the view still showed the earlier frame.
constexpr int kPiecePollMs = 20;
constexpr int kPiecePolls = 500;
constexpr int kSamePieceRetries = 25;
// The longest a capture holds the command that started it (a tall page, under load).
constexpr qint64 kCaptureWaitMs = 120000;

bool HasPrototype(int type)
{
    const auto& has = GetWebBoardLink().hasPacketPrototype;
    return has && has(type);
}

}  // namespace

CHtmlURLShare::CHtmlURLShare(QWidget* parent) : CHtmlURLView(parent), m_owner(parent)
{
    platform::SetDlgCtrlID(this, kControlId);
    m_drawData = GetViewDrawData(0);
    m_hasPagePrototype = HasPrototype(kDrawWebPage);
    m_hasScrollPrototype = HasPrototype(kDrawWebScroll);
}

CHtmlURLShare::~CHtmlURLShare() { *m_alive = false; }

void CHtmlURLShare::SetUserId(const wchar_t* boardId, const wchar_t*)
{
    m_boardId = boardId ? boardId : L"";
}

int CHtmlURLShare::WebControlCommand(void* arg, int command)
{
    switch (command) {
    case WEBTOOL_NAVIGATE:
        if (!arg)
            return 0;
        SetSilent(TRUE);
        SetPeerPage(false);
        Navigate2(static_cast<const wchar_t*>(arg));
        return 1;
    case WEBTOOL_BACK: GoBack(); return 1;
    case WEBTOOL_FORWARD: GoForward(); return 1;
    case WEBTOOL_STOP:
        if (GetBusy())
            Stop();
        return 1;
    case WEBTOOL_REFRESH: Refresh(); return 1;
    case WEBTOOL_SYNC:
        if (!arg)
            return 0;
        m_newWindow = (*static_cast<const int*>(arg) == 1) ? TRUE : FALSE;
        return 1;
    case WEBTOOL_CAPTURE: {
        if (!CheckCaptureAddress())
            return 0;
        Capture();
        // The host shows the board for the new page as soon as this returns, which
        // hides this view; a hidden view draws nothing, so the page is drawn while it
        // still shows: the capture ends here (the person's input held back meanwhile)
        // unless it takes longer than its bound.
        const Self self(this);
        // The host's windows are not closed under this loop: a close waits until it returned.
        const platform::NestedWaitScope waiting;
        QElapsedTimer waited;
        waited.start();
        while (self && self->m_capturing && waited.elapsed() < kCaptureWaitMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
        return 1;
    }
    default: return 0;
    }
}

BOOL CHtmlURLShare::CheckCaptureAddress()
{
    if (IsCaptureAddress(m_currentAddress))
        return TRUE;
    const std::wstring text = LangText(kTextCaptureRefused);
    const std::wstring caption = LangText(kTextCaptureCaption);
    CCustMessageBox box(this, text.c_str(), caption.c_str(), MB_ICONSTOP | MB_TOPMOST);
    box.DoModal();
    return FALSE;
}

LRESULT CHtmlURLShare::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TYPEDRECORD)
        return lParam ? OnTypedRecord(*reinterpret_cast<const TypedRecord*>(lParam)) : 1;
    if (message == WM_TIMER && wParam == kScrollTimer) {
        OnScrollTimer();
        return 0;
    }
    return CHtmlURLView::WindowProc(message, wParam, lParam);
}

void CHtmlURLShare::OnStatusTextChange(const std::wstring& text) { m_statusText = text; }

void CHtmlURLShare::OnCommandStateChange(long command, BOOL enable)
{
    if (command == CSC_NAVIGATEFORWARD)
        m_canGoForward = enable;
    else if (command == CSC_NAVIGATEBACK)
        m_canGoBack = enable;
}

void CHtmlURLShare::OnDocumentComplete(const std::wstring& address) { m_currentAddress = address; }

void CHtmlURLShare::OnNewWindow3(BOOL& cancel, const std::wstring& address, bool userInitiated)
{
    cancel = TRUE;
    if (!IsShareableWebAddress(address)) {
        platform::LogWriteln(TRUE, L"[Slatehall] window refused, not an http or https address: %s", address.c_str());
        return;
    }
    if (m_peerPage && !userInitiated) {
        platform::LogWriteln(TRUE, L"[Slatehall] window of a shared page refused, the user did not ask for it: %s",
                             address.c_str());
        return;
    }
    switch (DecideNewWindow(m_statusText, m_newWindow)) {
    case NewWindowAction::Allow:
        if (OpenWindowCount() >= kMaxOpenWindows) {
            platform::LogWriteln(TRUE, L"[Slatehall] window refused, %d are open: %s", OpenWindowCount(),
                                 address.c_str());
            return;
        }
        cancel = FALSE;
        break;
    case NewWindowAction::Cancel: break;
    case NewWindowAction::NavigateInView: {
        // A link that would open a window opens its address here instead; navigating
        // from inside the browser's own request is deferred to the event loop.
        SetSilent(TRUE);
        QTimer::singleShot(0, this, [this, address] { Navigate2(address); });
        break;
    }
    }
}

void CHtmlURLShare::SetPeerPage(bool peer)
{
    m_peerPage = peer;
    // The engine refuses a window asked for without a click at once: a page that asks
    // in a loop costs nothing (each window it made would start a page of its own).
    Browser()->SetScriptsCanOpenWindows(!peer);
}

void CHtmlURLShare::OnBeforeNavigate2(const std::wstring& address, BOOL& cancel)
{
    if (IsShareableWebAddress(address))
        return;
    cancel = TRUE;
    platform::LogWriteln(TRUE, L"[Slatehall] navigation refused, not an http or https address: %s", address.c_str());
}

void CHtmlURLShare::showEvent(QShowEvent* event)
{
    CHtmlURLView::showEvent(event);
    if (event->spontaneous())
        return;
    if (m_scrollPoll)
        platform::SetTimer(GetSafeHwnd(), kScrollTimer, kScrollPollMs);
    const auto& callback = GetWebBoardLink().statusCallback;
    if (const WebControlStatusCallback fn = callback ? callback() : nullptr)
        fn(m_canGoBack, m_canGoForward, m_currentAddress.c_str());
}

void CHtmlURLShare::hideEvent(QHideEvent* event)
{
    CHtmlURLView::hideEvent(event);
    if (!event->spontaneous())
        platform::KillTimer(GetSafeHwnd(), kScrollTimer);
}

LRESULT CHtmlURLShare::OnTypedRecord(const TypedRecord& record)
{
    if (const auto* page = std::get_if<WebPageRecord>(&record)) {
        const std::wstring& address = page->address;
        if (address.size() <= 2 || address == m_currentAddress)
            return 1;
        if (!IsFollowedWebAddress(address)) {
            platform::LogWriteln(TRUE, L"[Slatehall] web page record refused, not an http or https address: %s",
                                 address.c_str());
            return 1;
        }
        m_receivedAddresses.append(QString::fromStdWString(address));
        SetPeerPage(true);
        Navigate2(address);
    } else if (const auto* scroll = std::get_if<WebScrollRecord>(&record)) {
        // During a capture the page's offset is the capture's; the room's last one is
        // applied once the page is back.
        if (m_capturing)
            m_scrollAfterCapture = QPoint(scroll->x, scroll->y);
        else
            ApplyScrollOffset(50, 50, scroll->x, scroll->y);
    }
    return 1;
}

void CHtmlURLShare::OnScrollTimer()
{
    // A capture scrolls the page piece by piece: those offsets are not the person's.
    if (m_capturing || m_scrollReadPending)
        return;  // the last tick's read has not answered yet
    m_scrollReadPending = true;
    ReadScrollOffset(kScrollReadTries);
}

void CHtmlURLShare::ReadScrollOffset(int tries)
{
    const Self self(this);
    Browser()->RunJavaScript(ReadScrollOffsetScript(0, 0), [self, tries](const QVariant& result) {
        if (!self)
            return;
        const QVariantList offset = result.toList();
        if (offset.size() != 2) {
            if (tries > 1)
                self->ReadScrollOffset(tries - 1);
            else
                self->m_scrollReadPending = false;  // skipped until the next tick
            return;
        }
        self->m_scrollReadPending = false;
        const int x = offset[0].toInt();
        const int y = offset[1].toInt();
        if (x < 0 || y < 0 || (x == self->m_lastScrollX && y == self->m_lastScrollY))
            return;
        self->m_lastScrollX = x;
        self->m_lastScrollY = y;
        if (self->m_hasScrollPrototype)
            PostWebScrollPacket(x, y);
    });
}

void CHtmlURLShare::ApplyScrollOffset(int probeX, int probeY, int x, int y)
{
    Browser()->RunJavaScript(ApplyScrollOffsetScript(probeX, probeY, x, y));
}

void CHtmlURLShare::Capture()
{
    if (m_capturing)
        return;  // one capture at a time: each resizes the browser and puts it back
    const auto& folderOf = GetWebBoardLink().boardFolder;
    const std::wstring folder = folderOf ? folderOf() : std::wstring();
    if (folder.empty()) {
        platform::LogWriteln(TRUE, L"[Slatehall] web capture skipped: no board folder");
        return;
    }
    const std::wstring file = platform::FormatW(L"%s/Web_%d.jpg", folder.c_str(), static_cast<int>(platform::GetTickCount()));
    m_capturing = TRUE;
    m_captureWords = {};
    const Self self(this);
    CaptureWholePage(true, 0, 0, [self, file](QImage picture, QString title) {
        if (!self)
            return;
        if (!picture.isNull()) {
            self->FinishCapture(picture, title, file);
            return;
        }
        self->m_captureWords.box = true;
        platform::LogWriteln(TRUE, L"[Slatehall] web capture: the whole page could not be captured, the fixed box is taken");
        self->CaptureWholePage(false, kFixedBoxWidth, kFixedBoxHeight, [self, file](QImage box, QString boxTitle) {
            if (!self)
                return;
            if (box.isNull()) {
                self->EndCapture();
                platform::LogWriteln(TRUE, L"[Slatehall] web capture failed: no picture");
                // The person is told: no page comes, rather than a blank one.
                const std::wstring text = LangText(kTextCaptureFailed);
                const std::wstring caption = LangText(kTextCaptureCaption);
                CCustMessageBox message(self.data(), text.c_str(), caption.c_str(), MB_ICONSTOP | MB_TOPMOST);
                message.DoModal();
                return;
            }
            self->FinishCapture(box, boxTitle, file);
        });
    });
}

void CHtmlURLShare::CaptureWholePage(bool touchScroll, int width, int height,
                                     std::function<void(QImage, QString)> done)
{
    const Self self(this);
    Browser()->RunJavaScript(
        PrepareCaptureScript(touchScroll), [self, touchScroll, width, height, done](const QVariant& result) {
            if (!self)
                return;
            const QVariantList values = result.toList();
            if (values.size() != 7) {
                done(QImage(), QString());
                return;
            }
            const QString saved = values[0].toString();
            const QString title = values[3].toString();
            const QString overflow = values[4].toString();
            const QPoint scroll(values[5].toInt(), values[6].toInt());
            // The whole page: the body's scroll width, the document's whole height (the
            // body's margins in it) and a margin, within what a capture may hold; else the
            // fixed box.
            const QSize size = touchScroll ? self->WholePageSize(values[1], values[2]) : QSize(width, height);
            self->CapturePieces(size, scroll, [self, saved, overflow, scroll, title, touchScroll, done](QImage picture) {
                if (!self)
                    return;
                self->Browser()->RunJavaScript(
                    RestoreCaptureScript(saved, overflow, scroll.x(), scroll.y(), touchScroll));
                done(picture, title);
            });
        });
}

// The engine draws only the part of a view that lies on the screen: a view made as tall
// as the page would be blank below the screen's edge. The page is drawn instead in
// pieces of the view's own size, scrolled to one after the other and put together.
struct CHtmlURLShare::PieceRun {
    QImage picture;
    QSize piece;
    QPoint target;       // the scroll offset asked for the next piece
    QPoint reached;      // the offset the page took for it
    QPoint shownAt;      // the offset of the frame grabbed last (or shown at the start)
    QImage shownPiece;   // that frame
    int polls = 0;
    int retries = 0;
    std::function<void(QImage)> done;
};

QSize CHtmlURLShare::WholePageSize(const QVariant& pageWidth, const QVariant& pageHeight)
{
    // The page gives its size from its own script, which may say anything: a size that is
    // no number, or that with the capture's margins no picture's size can hold, leaves the
    // whole page uncaptured (the fixed box is taken, and said).
    bool widthRead = false;
    bool heightRead = false;
    const double w = pageWidth.toDouble(&widthRead);
    const double h = pageHeight.toDouble(&heightRead);
    // (Sizes past 2^53 are said as no size: no whole number of pixels is told by them.)
    constexpr double kLargestSaid = 9007199254740992.0;
    if (!widthRead || !heightRead || !(w >= 0 && w <= kLargestSaid) || !(h >= 0 && h <= kLargestSaid))
        return {};
    const double width = std::ceil(w);
    const double height = std::ceil(h);
    m_captureWords.pageWidth = width;
    m_captureWords.pageHeight = height;
    constexpr double kLargest = std::numeric_limits<int>::max();
    if (width + 200 > kLargest || height + 10 > kLargest)
        return {};
    const QSize page(static_cast<int>(width), static_cast<int>(height));
    // A page longer than the longest JPEG the encoder writes is captured down to that
    // length: a longer picture would not be saved at all. A page larger than a capture
    // may hold keeps its width and is captured down to the rows that fit: the picture is
    // made whole before the first piece, so its size is what the capture costs.
    QSize size = QSize(page.width() + 200, page.height() + 10).boundedTo(QSize(kMaxCaptureSide, kMaxCaptureSide));
    if (size.width() > 0 && static_cast<qint64>(size.width()) * size.height() > kMaxCapturePixels)
        size.setHeight(static_cast<int>(kMaxCapturePixels / size.width()));
    // What of the page the picture holds (its margins beyond the page are none of it).
    const QSize shown = size.boundedTo(page);
    if (shown != page) {
        platform::LogWriteln(TRUE, L"[Slatehall] web capture: the page (%d x %d) is cut to %d x %d pixels",
                             page.width(), page.height(), shown.width(), shown.height());
        m_captureWords.shown = shown;
    }
    return size;
}

void CHtmlURLShare::CapturePieces(QSize size, QPoint scroll, std::function<void(QImage)> done)
{
    const QSize piece = Browser()->Widget()->size();
    if (size.width() <= 0 || size.height() <= 0 || piece.width() <= 0 || piece.height() <= 0 || !isVisible()) {
        done(QImage());
        return;
    }
    auto run = std::make_shared<PieceRun>();
    run->picture = QImage(size, QImage::Format_RGB32);
    if (run->picture.isNull()) {
        done(QImage());
        return;
    }
    run->picture.fill(Qt::white);
    run->piece = piece;
    run->shownAt = scroll;
    run->shownPiece = Browser()->Widget()->grab().toImage();
    run->done = std::move(done);
    NextPiece(run);
}

void CHtmlURLShare::NextPiece(const std::shared_ptr<PieceRun>& run)
{
    const Self self(this);
    Browser()->RunJavaScript(ScrollToPieceScript(run->target.x(), run->target.y()),
                             [self, run](const QVariant& result) {
                                 if (!self)
                                     return;
                                 const QVariantList reached = result.toList();
                                 if (reached.size() != 2) {
                                     run->done(QImage());
                                     return;
                                 }
                                 run->reached = QPoint(reached[0].toInt(), reached[1].toInt());
                                 run->polls = kPiecePolls;
                                 run->retries = kSamePieceRetries;
                                 self->WaitForPiece(run);
                             });
}

void CHtmlURLShare::WaitForPiece(const std::shared_ptr<PieceRun>& run)
{
    const Self self(this);
    Browser()->RunJavaScript(PieceFramesScript(), [self, run](const QVariant& result) {
        if (!self)
            return;
        const auto again = [self, run] {
            QTimer::singleShot(kPiecePollMs, self.data(), [self, run] {
                if (self)
                    self->WaitForPiece(run);
            });
        };
        if (result.toInt() < 3) {
            if (--run->polls > 0 && self->isVisible()) {
                again();
                return;
            }
            platform::LogWriteln(TRUE, L"[Slatehall] web capture: the page did not draw the piece at %d, %d",
                                 run->reached.x(), run->reached.y());
            run->done(QImage());
            return;
        }
        const QImage piece = self->Browser()->Widget()->grab().toImage();
        if (piece.deviceIndependentSize().toSize() != run->piece) {
            run->done(QImage());
            return;
        }
        if (run->reached != run->shownAt && piece == run->shownPiece && run->retries-- > 0) {
            again();
            return;
        }
        {
            QPainter painter(&run->picture);
            painter.drawImage(run->reached, piece);
        }
        run->shownAt = run->reached;
        run->shownPiece = piece;
        // Along the row while the page scrolls on, then the next row; a scroll that
        // stops short has reached the page's end, and the piece reaches it too.
        const QSize size = run->picture.size();
        if (run->reached.x() == run->target.x() && run->reached.x() + run->piece.width() < size.width()) {
            run->target.rx() += run->piece.width();
        } else if (run->reached.y() == run->target.y() && run->reached.y() + run->piece.height() < size.height()) {
            run->target = QPoint(0, run->target.y() + run->piece.height());
        } else {
            run->done(run->picture);
            return;
        }
        self->NextPiece(run);
    });
}

BOOL CHtmlURLShare::SaveCaptureJpeg(const QImage& picture, const std::wstring& file)
{
    const QByteArray encoder = FindImageEncoder(L"jpeg");
    if (encoder.isEmpty())
        return FALSE;
    QImageWriter writer(QString::fromStdWString(file), encoder);
    // No encoder parameters: the encoder's default quality.
    return writer.write(picture.convertToFormat(QImage::Format_RGB32)) ? TRUE : FALSE;
}

void CHtmlURLShare::FinishCapture(const QImage& picture, const QString& title, const std::wstring& file)
{
    if (!SaveCaptureJpeg(picture, file))
        platform::LogWriteln(TRUE, L"[Slatehall] web capture not saved: %s", file.c_str());
    const std::wstring pageName = title.left(kPageNameLength).toStdWString();
    EndCapture();
    if (const auto& add = GetWebBoardLink().addWebPageContent)
        add(pageName, file);
    // The person learns what of the page the board holds when it is not the whole page:
    // the fixed box in its place, or the part a capture may hold, by the sides cut.
    const CaptureWords words = std::exchange(m_captureWords, {});
    std::wstring text;
    if (words.box && words.pageWidth && words.pageHeight) {
        text = platform::FormatW(LangText(kTextCaptureBoxSized).c_str(),
                                 QString::number(*words.pageWidth, 'f', 0).toStdWString().c_str(),
                                 QString::number(*words.pageHeight, 'f', 0).toStdWString().c_str(), picture.width(),
                                 picture.height());
    } else if (words.box) {
        text = platform::FormatW(LangText(kTextCaptureBox).c_str(), picture.width(), picture.height());
    } else if (words.shown && words.pageWidth && words.pageHeight) {
        const bool widthCut = words.shown->width() < *words.pageWidth;
        const bool heightCut = words.shown->height() < *words.pageHeight;
        const UINT id = widthCut && heightCut ? kTextCaptureCutBoth : widthCut ? kTextCaptureCutWidth : kTextCaptureCutHeight;
        text = platform::FormatW(LangText(id).c_str(), static_cast<int>(*words.pageWidth),
                                 static_cast<int>(*words.pageHeight), words.shown->width(), words.shown->height());
    }
    if (!text.empty()) {
        const std::wstring caption = LangText(kTextCaptureCaption);
        CCustMessageBox message(this, text.c_str(), caption.c_str(), MB_ICONINFORMATION | MB_TOPMOST);
        message.DoModal();
    }
}

void CHtmlURLShare::EndCapture()
{
    m_capturing = FALSE;
    if (const std::optional<QPoint> scroll = std::exchange(m_scrollAfterCapture, std::nullopt))
        ApplyScrollOffset(50, 50, scroll->x(), scroll->y());
}
