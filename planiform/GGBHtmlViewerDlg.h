#pragma once
// The geometry page host: a browser view showing the geometry page, and the bridge
// that moves documents in and out of it as base64 text (see GGBPageScripts.h for the
// page contract).
//
// Calls into the page wait for the page's answer, at most the script wait (20 s by
// default: a page answers in milliseconds, but in seconds on a machine loaded several
// times over, and a call given up loses what the page would answer, such as the shown
// document's state); a page that does not answer in that time, or whose process ends
// meanwhile, counts as having failed the call.
// The page's share element reaches the host over a web channel that only a script in
// a world of its own can use; the page's scripts cannot reach the host.
//
// The page counts as ready once "ggbvalue" reads "GGBInit" (in any letter case), or
// anyway at the first check made more than 10 s after the host was made (or the page
// was reloaded); readiness is withdrawn only when the page is reloaded after its
// process ended.
//
// Once the host shows a page through ShowPage, nothing else loads in it: the page and
// the documents it runs reach no other address. UI thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QVariant>

#include "platform/StringArray.h"
#include "platform/WinTypes.h"
#include "uikit/web/HtmlURLView.h"

class CGGBShareReceiver;
class QEventLoop;

class CGGBHtmlViewerDlg : public CHtmlURLView {
public:
    static constexpr UINT kTemplateId = 22000;
    // A page that never reports is taken as ready this long after the host was made.
    static constexpr DWORD kReadyAfterMs = 10000;
    // The page's top band (its toolbar), left out of a capture.
    static constexpr int kCaptureTopBand = 53;
    static constexpr int kDefaultScriptWaitMs = 20000;

    using TickSource = std::function<DWORD()>;
    using ShareHandler = std::function<void(const std::wstring& value)>;

    // `ticks` gives the millisecond tick of the readiness rule (GetTickCount when empty).
    explicit CGGBHtmlViewerDlg(QWidget* parent = nullptr, TickSource ticks = {});
    ~CGGBHtmlViewerDlg() override;

    // Calls the page's script function with the texts as string arguments. TRUE when
    // the function exists and returned; FALSE when it is missing, threw, or the page
    // did not answer within the script wait.
    BOOL CallPageScript(const std::wstring& function, const CStringArray& args);
    // Loads a document's base64 text into the page ("setBase64Value"); always TRUE.
    BOOL SetGGBPageValue(const std::wstring& text);
    // The shown document's base64 text ("getBase64Value"): what the page wrote into
    // "ggbvalue" during this call; empty when the page failed or did not answer.
    std::wstring GetCurrentDataEx();
    // Applies the page's input box ("applyInputBoxValue").
    void ApplyInputBoxValue();
    BOOL IsGGBPageReady();
    // Shows the page at `address`; from then on the host loads no other page.
    void ShowPage(const std::wstring& address);
    // Loads the page shown by ShowPage again (nothing without one); it is not ready
    // until it reports so.
    void ReloadPage();
    // Writes the host's client area without its top band as a 24-bit BMP file. FALSE
    // when nothing is left of the area or the file cannot be written.
    BOOL CaptureViewToBitmap(const std::wstring& path);

    // What a click of the page's share element hands on (the viewer stores the value
    // in the shown document while real-time share is on).
    void SetShareHandler(ShareHandler handler) { m_shareHandler = std::move(handler); }
    // Called when the process that ran the page ended abnormally.
    void SetPageGoneHandler(std::function<void()> handler) { m_pageGoneHandler = std::move(handler); }
    void SetScriptWait(int milliseconds) { m_scriptWaitMs = milliseconds; }

    // The value of "ggbvalue" as last read from the page.
    const std::wstring& GetPageValue() const { return m_pageValue; }
    // The last base64 text set into the page or received from its share element.
    const std::wstring& GetLastValue() const { return m_lastValue; }

protected:
    // The share element was clicked; `value` is "ggbvalue" at that moment.
    virtual void OnUpdatedUIView(const std::wstring& value);
    void OnBeforeNavigate2(const std::wstring& address, BOOL& cancel) override;
    void OnNewWindow3(BOOL& cancel, const std::wstring& address, bool userInitiated) override;
    void OnPageProcessEnded() override;

private:
    // The script's result; none when the page did not answer within the script wait.
    std::optional<QVariant> RunPageScript(const QString& script);
    // Reads "ggbvalue" into the page value; FALSE when the page has none or is silent.
    BOOL UpdateDataFromPage();
    void SetUpShareBridge();

    TickSource m_ticks;
    CGGBShareReceiver* m_receiver = nullptr;
    ShareHandler m_shareHandler;
    std::function<void()> m_pageGoneHandler;
    std::wstring m_pageAddress;
    std::wstring m_pageValue;
    std::wstring m_lastValue;
    int m_ready = 0;
    DWORD m_startTime = 0;
    int m_scriptWaitMs = kDefaultScriptWaitMs;
    // The waits of the calls under way (a call may start while another waits); a page
    // whose process ended answers none of them.
    std::vector<QEventLoop*> m_waits;
};
