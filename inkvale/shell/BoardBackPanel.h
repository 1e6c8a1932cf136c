#pragma once
// The board back panel: a skinned child dialog that fills the board host and draws
// the framed back picture chosen by the recording setting "record.backimagetype"; the
// board lies inside it, inset so that the frame stays visible (BoardLayout.h). The
// panel owns a small popup with the matching back icon, CRecEraserIconDlg, which
// follows the panel's lower right corner and stays hidden: nothing in the program
// asks for it to show.
#include <functional>
#include <memory>

#include "uikit/ResizableDialogEx.h"

// The back icon popup (template 139): a hidden tool window owned by the panel.
class CRecEraserIconDlg : public CResizableDialogEx {
public:
    static constexpr UINT kTemplateId = 139;
    explicit CRecEraserIconDlg(QWidget* owner);
};

class CNoteBoardBackDlg : public CResizableDialogEx {
public:
    static constexpr UINT kTemplateId = 104;

    // A child of `host`; `backImageType` reads the current "record.backimagetype".
    CNoteBoardBackDlg(QWidget* host, std::function<int()> backImageType);
    ~CNoteBoardBackDlg() override;

    // The panel's back picture (and the icon popup's) by the setting, nine-grid, with
    // edge resizing on; a value outside 0..3 clears the panel's picture and leaves the
    // popup's as it was.
    void UpdateBackImage();
    // The popup at (panel's screen right - 200, bottom - 35), 40 x 20, without showing
    // it; hidden when the panel is hidden.
    void RepositionIconDlg();

    CRecEraserIconDlg* IconDlg() const { return m_iconDlg.get(); }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<int()> m_backImageType;
    std::unique_ptr<CRecEraserIconDlg> m_iconDlg;
};

// The nine-grid cells of the 490 x 375 back pictures.
extern const RECT kBoardBackCells[9];
