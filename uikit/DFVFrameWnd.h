#pragma once
// The frame of a hosted document/view stack: a plain child window laid over the host
// (see DFVCtrl.h) that holds the view and fills it. It paints nothing itself, passes
// mouse moves over its own area on to the active view (posted, in the view's
// coordinates), and handles the commands ID_FILE_NEW and ID_FILE_OPEN (WM_COMMAND).
#include <QWidget>

#include <functional>
#include <string>

#include "platform/Rect.h"
#include "platform/ui/Window.h"
#include "uikit/WinUser.h"

class CDFVDocTemplate;
class CDFVDocument;
class CDFVView;

constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;

class CDFVFrameWnd : public QWidget, public platform::MessageWindow {
public:
    // What the template gives the frame to make: the view, its document, the template
    // and the frame that asked (null for a new one).
    struct CreateContext {
        std::function<CDFVView*(QWidget* parent)> newView;
        CDFVDocument* document = nullptr;
        CDFVDocTemplate* docTemplate = nullptr;
        CDFVFrameWnd* otherFrame = nullptr;
    };

    CDFVFrameWnd();

    // Makes the frame a child of `parent` at `rect` (WS_VISIBLE in `style` shows it),
    // titled with the first line of `title`, named "DocView", with its view. FALSE when
    // the view cannot be made or OnCreate refuses.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style, const RECT& rect, QWidget* parent, DWORD exStyle,
                           CreateContext* context, const std::wstring& title = {});

    CDFVView* GetActiveView() const { return m_activeView; }
    void SetActiveView(CDFVView* view) { m_activeView = view; }
    UINT GetHelpId() const { return m_helpId; }
    CDFVDocTemplate* GetDocTemplate() const { return m_template; }

protected:
    // After the frame and its view exist; -1 refuses the frame.
    virtual int OnCreate();
    // The frame was shown or hidden.
    virtual void OnShowWindow(BOOL show);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CDFVView* m_activeView = nullptr;
    CDFVDocTemplate* m_template = nullptr;
    UINT m_helpId = 0;
};
