#pragma once
// The board container's shared web page view (control id 4101). The host drives it with
// the eWebTool commands; each time it is shown it tells the host whether it can go back
// and forward; while shown it reports its scroll offset to the room every 200 ms (from
// a FRAME or IFRAME when one covers the top-left corner); it follows the web page and
// web scroll records of the room; and it captures the whole page as a JPEG page of the
// common board.
//
// Page reads and writes run as scripts in the page, so their results arrive later on
// the UI thread: a scroll poll, a received scroll offset and a capture finish after
// the call that started them.
//
// Only http and https addresses are opened, in the view and in the windows it opens,
// whoever asks. A page opened from another board's record is the peer's page until
// the host navigates the view itself: it shows no script dialogs, and it opens no
// window the user did not click for. At most kMaxOpenWindows windows are open at once.
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/web/HtmlURLView.h"
#include "slatehall/contents/web/WebRecords.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

struct stDRAW_DATA;

class CHtmlURLShare : public CHtmlURLView {
public:
    static constexpr int kControlId = 4101;
    static constexpr UINT_PTR kScrollTimer = 1;
    static constexpr UINT kScrollPollMs = 200;
    static constexpr int kScrollReadTries = 5;
    static constexpr int kPageNameLength = 127;
    static constexpr int kFixedBoxWidth = 3000;
    static constexpr int kFixedBoxHeight = 2000;
    static constexpr int kMaxOpenWindows = 3;
    // The longest side of a capture: the JPEG encoder writes no picture longer than
    // 65,500 pixels (the format's own field would allow 65,535).
    static constexpr int kMaxCaptureSide = 65500;
    // The most pixels a capture holds (4 bytes each, 256 MB): a page larger than that is
    // captured down to it from its top, and the person is told.
    static constexpr qint64 kMaxCapturePixels = qint64{1} << 26;

    explicit CHtmlURLShare(QWidget* parent);
    ~CHtmlURLShare() override;

    // The eWebTool commands (SLATEHALL_WebControlCommand).
    int WebControlCommand(void* arg, int command);
    void SetUserId(const wchar_t* boardId, const wchar_t* name);
    // WM_TYPEDRECORD: a received web page or web scroll record. Returns 1.
    LRESULT OnTypedRecord(const TypedRecord& record);

    // The capture's address rule; shows text 1085 when it fails.
    BOOL CheckCaptureAddress();

    const std::wstring& CurrentAddress() const { return m_currentAddress; }
    const QStringList& ReceivedAddresses() const { return m_receivedAddresses; }
    const std::wstring& StatusText() const { return m_statusText; }
    BOOL NewWindowFlag() const { return m_newWindow; }
    BOOL CanGoBack() const { return m_canGoBack; }
    BOOL CanGoForward() const { return m_canGoForward; }
    const std::wstring& BoardId() const { return m_boardId; }
    stDRAW_DATA* DrawData() const { return m_drawData; }
    BOOL IsCapturing() const { return m_capturing; }
    // The page shown came from another board's record.
    bool ShowsPeerPage() const { return m_peerPage; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnStatusTextChange(const std::wstring& text) override;
    void OnCommandStateChange(long command, BOOL enable) override;
    void OnDocumentComplete(const std::wstring& address) override;
    void OnNewWindow3(BOOL& cancel, const std::wstring& address, bool userInitiated) override;
    void OnBeforeNavigate2(const std::wstring& address, BOOL& cancel) override;
    bool ScriptDialogsShown() const override { return !m_peerPage; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The view as the page's answers see it: a page answers its pending scripts (with
    // no value) while it is destroyed, after this view's own destructor has run.
    class Self {
    public:
        explicit Self(CHtmlURLShare* view) : m_view(view), m_alive(view->m_alive) {}
        explicit operator bool() const { return *m_alive; }
        CHtmlURLShare* operator->() const { return m_view; }
        CHtmlURLShare* data() const { return m_view; }

    private:
        CHtmlURLShare* m_view;
        std::shared_ptr<const bool> m_alive;
    };

    // The page shown comes from another board's record (or from the host): what it may
    // open without a click of the user follows.
    void SetPeerPage(bool peer);
    void OnScrollTimer();
    void ReadScrollOffset(int tries);
    void ApplyScrollOffset(int probeX, int probeY, int x, int y);
    void Capture();
    void CaptureWholePage(bool touchScroll, int width, int height, std::function<void(QImage, QString)> done);
    struct PieceRun;
    // The size of the whole page's picture (its margins in it) within what a capture may
    // hold, from the size the page gave; notes the page's size and what a cut leaves of
    // it. An empty size where the page gave no size a picture can have.
    QSize WholePageSize(const QVariant& pageWidth, const QVariant& pageHeight);
    void CapturePieces(QSize size, QPoint scroll, std::function<void(QImage)> done);
    void NextPiece(const std::shared_ptr<PieceRun>& run);
    void WaitForPiece(const std::shared_ptr<PieceRun>& run);
    void EndCapture();
    void FinishCapture(const QImage& picture, const QString& title, const std::wstring& file);
    static BOOL SaveCaptureJpeg(const QImage& picture, const std::wstring& file);

    stDRAW_DATA* m_drawData = nullptr;
    QWidget* m_owner = nullptr;
    std::wstring m_currentAddress;
    QStringList m_receivedAddresses;
    BOOL m_newWindow = TRUE;
    int m_lastScrollX = 0;
    int m_lastScrollY = 0;
    BOOL m_scrollPoll = TRUE;
    std::wstring m_statusText;
    BOOL m_canGoBack = FALSE;
    BOOL m_canGoForward = FALSE;
    bool m_hasPagePrototype = false;
    bool m_hasScrollPrototype = false;
    std::wstring m_boardId;
    bool m_scrollReadPending = false;
    BOOL m_capturing = FALSE;
    bool m_peerPage = false;
    std::optional<QPoint> m_scrollAfterCapture;
    // What the running capture tells the person once its page is added: the page's own
    // size as it gave it (whole pixels), the part of it a cut capture holds, and whether
    // the fixed box was taken in its place.
    struct CaptureWords {
        std::optional<double> pageWidth;
        std::optional<double> pageHeight;
        std::optional<QSize> shown;
        bool box = false;
    };
    CaptureWords m_captureWords;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
