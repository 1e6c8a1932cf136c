#pragma once
// The image editor: a dialog over the whole screen with the picture view and, along
// its bottom edge, the zoom list, the edit menu button, undo, redo, OK and Cancel.
// It works on a copy of the source picture in the temporary folder; OK writes the
// result file (see CImageEditHistory::WriteResultFile) and GetResultPath names it.
//
// Alt+C crops to the selection, Alt+R/L turn clockwise/counter-clockwise, Alt+T turns
// 180 degrees, Alt+V/H flip vertically/horizontally, Alt+Z undoes and Alt+Y redoes.
#include <QPointer>

#include <string>

#include "pagetint/ImageViewer.h"
#include "uikit/ResizableDialogEx.h"

class CDFVCtrl;
class QComboBox;
class QMenu;
class QPushButton;

class CImageEditDlg : public CResizableDialogEx {
public:
    // Control, menu and command ids.
    static constexpr UINT kDialogId = 21000;
    static constexpr UINT kZoomList = 21000;
    static constexpr UINT kDocTemplateId = 21001;
    static constexpr UINT kEditMenuId = 21002;
    static constexpr UINT kEditButton = 3;
    static constexpr UINT kUndoButton = 4;
    static constexpr UINT kRedoButton = 5;
    static constexpr UINT kViewHost = 30002;
    static constexpr UINT kCmdCrop = 32773;
    static constexpr UINT kCmdRotateClockwise = 32775;
    static constexpr UINT kCmdRotateCounterClockwise = 32776;
    static constexpr UINT kCmdRotate180 = 32777;
    static constexpr UINT kCmdFlipVertically = 32778;
    static constexpr UINT kCmdFlipHorizontally = 32779;
    static constexpr UINT kCmdResize = 32780;

    // The zoom code of each list entry: the three fit codes, then 10 % to 200 %.
    static constexpr int kZoomCodes[] = {996, 997, 998, 10, 25, 50, 75, 100, 150, 200};

    explicit CImageEditDlg(const std::wstring& sourcePath, QWidget* parent = nullptr);
    ~CImageEditDlg() override;

    const std::wstring& GetResultPath() const { return m_resultPath; }
    const std::wstring& GetWorkingPath() const { return m_workingPath; }
    CImageViewer* GetView() const { return m_view; }
    QComboBox* GetZoomList() const { return m_zoomList; }
    // The edit menu as the edit button shows it (made on each press).
    static QMenu* MakeEditMenu(QWidget* parent);

protected:
    BOOL OnInitDialog() override;
    void PreInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Layout(int cx, int cy);
    void PlaceOverScreen();
    void ShowResult(const QImage* image);
    void ShowEditMenu();
    void Crop();
    void Resize();
    void Turn(int code);
    // The command of Alt + `key`, 0 for none.
    static UINT AltKeyCommand(int key);

    std::wstring m_sourcePath;
    std::wstring m_workingPath;
    std::wstring m_resultPath;
    CDFVCtrl* m_viewHost = nullptr;
    QPointer<CImageViewer> m_view;
    QComboBox* m_zoomList = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_undoButton = nullptr;
    QPushButton* m_redoButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    bool m_filtering = false;
    bool m_placedWithFrame = false;
    const QEvent* m_altKeyHandled = nullptr;  // the key press whose command ran, until a release
};
