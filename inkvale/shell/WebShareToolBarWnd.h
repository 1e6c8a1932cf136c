#pragma once
// The web toolbar: in the web view it stands where the document toolbar stands in the
// board view, with back, forward, stop, refresh, the address field and its go button,
// the switch that shares the web view with the room, and the capture of the page onto
// the board. Every button sends one web command to the board library; the board tells
// the history state and the address back through its web-status callback, which the
// main dialog forwards to UpdateWebStatus. Enter anywhere in the toolbar presses go.
#include <QWidget>

#include <array>

#include "inkvale/ui/EditColorEx.h"
#include "platform/ui/Window.h"
#include "uikit/GdipButtonStyle.h"

class ShellContext;

constexpr int ID_WEBBAR_BACK = 4357;
constexpr int ID_WEBBAR_FORWARD = 4358;
constexpr int ID_WEBBAR_STOP = 4359;
constexpr int ID_WEBBAR_REFRESH = 4360;
constexpr int ID_WEBBAR_GO = 4361;
constexpr int ID_WEBBAR_SHARING = 4362;
constexpr int ID_WEBBAR_CAPTURE = 4363;
constexpr int ID_WEBBAR_ADDRESS = 4364;
// The sharing switch's pictures: off and on.
constexpr int kWebSharingOffImage = 166;
constexpr int kWebSharingOnImage = 167;

class CWebShareToolBarWnd : public QWidget, public platform::MessageWindow {
public:
    // Made at row 4331 of `parent`'s client area, with its controls.
    CWebShareToolBarWnd(ShellContext& context, QWidget* parent);
    ~CWebShareToolBarWnd() override;

    // Back to row 4331 after the parent's size changed.
    void PlaceInParent();
    // The board's web status: the history flags enable back and forward; the address
    // goes into the field.
    void UpdateWebStatus(int canGoBack, int canGoForward, const wchar_t* address);
    // Back and forward by the last status; the other buttons and the field on.
    void EnableTools();

    CGdipButtonStyle& Button(int id);
    CEditColorEx& AddressField() { return m_address; }
    // The picture the sharing switch shows (kWebSharingOffImage or kWebSharingOnImage).
    int SharingImage() const { return m_sharingImage; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void OnButtonClicked(int id);
    void OnGo();
    void OnSharingSwitch();
    void OnCapture();
    void ShowSharingImage();
    HWND MainDialog() const;

    ShellContext& m_context;
    std::array<CGdipButtonStyle, ID_WEBBAR_CAPTURE - ID_WEBBAR_BACK + 1> m_buttons;
    CEditColorEx m_address;
    int m_canGoBack = 0;
    int m_canGoForward = 0;
    int m_sharingImage = kWebSharingOffImage;
};
