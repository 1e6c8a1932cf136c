#pragma once
// The notice that waits for an outside uploader: it polls the upload result of its
// file once a second and closes by itself when the result comes; the close button
// gives up waiting (the uploader runs on). After DoModal the owner reads the result:
// kUploaded (IDOK), kNoResult, kFailed, kRequestUnanswered or kClosed (IDCANCEL). While the result reads
// "still running" only the close button ends it; Enter and Esc do nothing.
#include <QTimer>

#include <functional>
#include <string>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

// The upload result of a file as the shell's result file holds it: 0 uploaded,
// 1 no entry, 2 still running, 3 failed, 5 uploaded with a conversion request that got
// no complete answer (it may have been taken).
using UploadResultReader = std::function<int(const std::wstring& uploadKey)>;

class CAlarmMessageDlg : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 103;
    static constexpr UINT kCloseId = 4130;
    enum ResultCode : int { kUploaded = 0, kNoResult = 1, kFailed = 3, kClosed = 4, kRequestUnanswered = 5 };

    CAlarmMessageDlg(std::wstring uploadKey, UploadResultReader readResult, QWidget* parent = nullptr);

    int GetResultCode() const { return m_nResult; }
    // The poll period (1000 ms unless a test shortens it); before DoModal.
    void SetPollInterval(int milliseconds) { m_pollMs = milliseconds; }
    const CStaticColorEx& GetMessageStatic() const { return m_message; }
    const CGdipButtonStyle& GetCloseButton() const { return m_close; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void FitToText();
    void Poll();
    void Finish(int code, int result);

    std::wstring m_uploadKey;
    UploadResultReader m_readResult;
    CStaticColorEx m_message;
    CGdipButtonStyle m_close;
    QTimer m_timer;
    int m_pollMs = 1000;
    int m_nResult = kUploaded;
};
