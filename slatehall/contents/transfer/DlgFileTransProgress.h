#pragma once
// The small modeless popup that shows the board's background transfers: how many
// uploads and downloads are pending, which file is moving, and its progress. It moves
// nothing itself; its owner counts transfers in and out and reports each step. The
// window shows while a transfer is counted and hides when the count is back at zero.
#include <string>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

class QProgressBar;

class CDlgFileTransProgress : public CCommonPopup {
public:
    enum { IDD = 1228 };
    static constexpr UINT kProgressId = 1035;
    static constexpr UINT kCloseId = 4140;

    CDlgFileTransProgress();
    ~CDlgFileTransProgress() override;

    // Creates the (hidden) window with `owner` as its parent.
    BOOL Create(QWidget* owner);

    // Kind 0 counts uploads, 1 downloads (other kinds neither); delta +1 when a
    // transfer is queued, -1 when one ends; show asks the window to appear.
    void UpdateTransferCount(int kind, int delta, BOOL show);
    // Shows the file's display name and moves the bar to the percent.
    void SetProgress(const wchar_t* file, int percent);
    // "Page 003.jpg" -> language text 1009 with 3; any other name unchanged.
    static std::wstring GetDisplayName(const wchar_t* name);

    int Uploads() const { return m_nUploads; }
    int Downloads() const { return m_nDownloads; }
    BOOL IsShownState() const { return m_bShown; }
    QString FileText() const { return m_staticFile.GetWindowText(); }
    int ProgressPos() const;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CStaticColorEx m_staticTitle;
    CStaticColorEx m_staticFile;
    CGdipButtonStyle m_btnClose;
    int m_nUploads = 0;
    int m_nDownloads = 0;
    BOOL m_bShown = FALSE;
    QProgressBar* m_progress = nullptr;
};
