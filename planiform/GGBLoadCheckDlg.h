#pragma once
// The wait dialog that holds its caller until the geometry page is ready: every tick
// (1 s) it asks the viewer's page host, and ends with IDOK once the page reports ready.
// Its button 4106 ("취소") ends it with IDCANCEL while the page is not ready yet; once
// the page is ready the button does nothing and the next tick ends the dialog with
// IDOK. A tick and a button press never run into each other through a nested wait.
#include <functional>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

class CGGBHtmlViewerDlg;

class CGGBLoadCheckDlg : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 22001;
    static constexpr UINT kCancelButtonId = 4106;
    static constexpr UINT kTickMs = 1000;

    // The viewer's page host, or null when there is no viewer or page host.
    using PageHostSource = std::function<CGGBHtmlViewerDlg*()>;

    CGGBLoadCheckDlg(PageHostSource pageHost, QWidget* parent);
    ~CGGBLoadCheckDlg() override;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class TickGuard;

    void OnTick();
    void OnCancelButton();
    bool PageReady() const;

    PageHostSource m_pageHost;
    int m_inTick = 0;
    DWORD m_startTime = 0;
    CStaticColorEx m_message;
    CGdipButtonStyle m_cancel;
};
