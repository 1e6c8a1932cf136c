#pragma once
// The shared page viewer: a resizable skinned popup that shows the pages of the active
// board in a second window. At its left a copy of the board's contents list (the viewer
// list, a check box per row: ticked shows a page with its drawings), at its right a
// board canvas of its own inside a frame host, a splitter between them, and above them
// a zoom box and a button that switches the list between list and thumbnail mode.
// While the window exists the viewer list mirrors pages added to and deleted from the
// board list it was made from.
#include <QPointer>

#include "slatehall/contents/web/PageViewerLink.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"

class QComboBox;
class CDFVCtrl;
class CSplitterControl;

class CDlgPageViewer : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 1073;
    static constexpr int kPageAreaId = 1041;
    static constexpr int kZoomBoxId = 1043;
    static constexpr int kSplitterId = 1045;
    static constexpr int kMinimiseId = 4142;
    static constexpr int kMaximiseId = 4143;
    static constexpr int kCloseId = 4144;
    static constexpr int kModeId = 4145;
    static constexpr int kDocToolZoom = 26;

    CDlgPageViewer();
    ~CDlgPageViewer() override;

    // DOCTOOL_SHARED_FILE_VIEWER: restores the window when it exists, else creates it
    // (without a parent) and shows it.
    void ShowViewer();

    IViewerCanvas* ViewerCanvas() const { return m_canvas; }
    IViewerContentsList* BoardList() const { return m_boardList; }
    QComboBox* ZoomBox() const { return m_zoomBox; }
    CSplitterControl* Splitter() const { return m_splitter; }
    QWidget* PageArea() const;
    CGdipButtonStyle& ModeButton() { return m_modeButton; }
    CGdipButtonStyle& MaximiseButton() { return m_maximiseButton; }
    CGdipButtonStyle& MinimiseButton() { return m_minimiseButton; }
    CGdipButtonStyle& CloseButton() { return m_closeButton; }
    BOOL IsInitialised() const { return m_initialised; }
    int SplitterMin() const { return m_splitterMin; }
    int SplitterMax() const { return m_splitterMax; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LayOut();
    void PlaceButtons();
    void ShowMaximiseState(bool maximised);
    void ToggleMaximised();
    void OnZoomChanged(int index);
    void OnSplitterMoved(int delta);
    void SetModeText();
    QWidget* ViewerListWindow() const;

    CSplitterControl* m_splitter = nullptr;
    int m_splitterMin = 0;
    int m_splitterMax = 0;
    CGdipButtonStyle m_minimiseButton;
    CGdipButtonStyle m_maximiseButton;
    CGdipButtonStyle m_closeButton;
    CGdipButtonStyle m_modeButton;
    QComboBox* m_zoomBox = nullptr;
    QWidget* m_pageArea = nullptr;
    CDFVCtrl* m_frameHost = nullptr;
    IViewerCanvas* m_canvas = nullptr;
    IViewerContentsList* m_boardList = nullptr;
    BOOL m_initialised = FALSE;
};
