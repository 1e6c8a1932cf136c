#pragma once
// A browser view: a window that holds a web browser control (Qt WebEngine) laid over
// its client area grown by a client edge on every side, and that hands the browser's
// events to overridable handlers: status text, command state (1 forward, 2 back),
// document complete, new window requested and before navigation.
//
// Before navigation is asked for every navigation of the top document, of this view
// and of every window it opened; a cancel stops it. A window the page asks for opens
// at its own requested address when the new-window handler allows it; windows opened
// that way open no windows of their own. The page's alert, confirm and prompt boxes go
// through the modal service while ScriptDialogsShown() allows them; otherwise they are
// answered at once (alert: nothing, confirm: Cancel, prompt: no text) and logged.
// Windows keep the answer of the view at the time they were opened.
//
// The engine is loaded on demand (uikit/web/WebBrowser.h): the first view made loads
// it; without it a view shows why in its client area and does nothing else.
#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/Window.h"
#include "uikit/web/WebBrowser.h"

class CHtmlURLView : public QWidget, public platform::MessageWindow, private uikit::WebBrowserClient {
public:
    // Command-state ids of the browser's events.
    static constexpr long CSC_NAVIGATEFORWARD = 1;
    static constexpr long CSC_NAVIGATEBACK = 2;
    // The width of a client edge.
    static constexpr int kClientEdge = 2;

    explicit CHtmlURLView(QWidget* parent = nullptr);
    ~CHtmlURLView() override;

    uikit::WebBrowser* Browser() const { return m_browser.get(); }

    void Navigate2(const std::wstring& address);
    void GoBack();
    void GoForward();
    void Stop();
    void Refresh();
    void SetSilent(BOOL silent) { m_silent = silent; }
    BOOL GetSilent() const { return m_silent; }
    // TRUE from the start of a navigation until it ends.
    BOOL GetBusy() const { return m_busy; }
    // The address of the top document.
    std::wstring GetLocationURL() const;

    // Windows the browser opened on the page's request that are still open.
    int OpenWindowCount() const;

    // The image format of the encoder whose MIME type is "image/%s" with `format`
    // ("jpeg"): empty when there is none.
    static QByteArray FindImageEncoder(const wchar_t* format);

protected:
    virtual void OnStatusTextChange(const std::wstring& text);
    virtual void OnCommandStateChange(long command, BOOL enable);
    virtual void OnDocumentComplete(const std::wstring& address);
    // A window the page asks for, to show `address`; `userInitiated` when a click or
    // key of the user asked for it. `cancel` starts FALSE; TRUE refuses the window.
    virtual void OnNewWindow3(BOOL& cancel, const std::wstring& address, bool userInitiated);
    // `cancel` starts FALSE; TRUE stops the navigation.
    virtual void OnBeforeNavigate2(const std::wstring& address, BOOL& cancel);
    // The process that ran the page ended abnormally; the view is blank until it
    // navigates again.
    virtual void OnPageProcessEnded();
    // Whether the page's script boxes are shown: not in silent mode, unless a view
    // decides otherwise.
    bool ScriptDialogsShown() const override { return !m_silent; }

    void resizeEvent(QResizeEvent* event) override;
    // The browser's rectangle for the current client size.
    QRect BrowserRect() const;

private:
    // The engine's reports (uikit::WebBrowserClient).
    void OnLoadStarted() override;
    void OnLoadFinished(bool ok) override;
    void OnUrlChanged() override;
    void OnLinkHovered(const QString& url) override;
    bool AcceptNavigation(const QUrl& url) override;
    bool AllowNewWindow(const QUrl& url, bool userInitiated) override;
    void OnWindowOpened(QWidget* window) override;
    void OnPageProcessGone() override;

    void ReportCommandState();

    std::unique_ptr<uikit::WebBrowser> m_browser;
    BOOL m_silent = FALSE;
    BOOL m_busy = FALSE;
    std::vector<QPointer<QWidget>> m_openedWindows;
};
