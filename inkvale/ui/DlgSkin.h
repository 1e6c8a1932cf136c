#pragma once
// A borderless dialog that the user resizes by its edges and corners: with the resize
// switch on, the mouse near an edge (4 pixels) or a corner (9 x 9) shows the sizing
// cursor, a press there starts a drag, a grey frame follows the mouse, and the
// release applies the new rectangle. Presses, moves and releases that the resizing
// does not take reach the dialog's own mouse handlers unchanged, and all of them do
// while the switch is off. The main program's camera preview derives from it.
//
// The rules of the zones and of the dragged rectangle are the kit's (uikit/EdgeDrag.h),
// shared with the skinned dialog base; this dialog applies the dragged rectangle as
// it is (no rounding of its size).
#include <QDialog>

#include <memory>

#include "platform/ui/Window.h"
#include "uikit/EdgeDrag.h"
#include "uikit/SkinCommon.h"
#include "uikit/WinUser.h"

class CDlgSkin : public QDialog, public platform::MessageWindow, public CSkinCommon {
public:
    CDlgSkin(UINT templateId, QWidget* parent);
    ~CDlgSkin() override;

    UINT GetTemplateId() const { return m_templateId; }
    void EnableResize(bool enable);
    bool IsResizeEnabled() const { return m_bResize; }
    // 0: no minimum.
    void SetMinTrackSize(int width, int height);

    // The resizing state: the zone under the mouse and the zone being dragged (hit
    // codes, -1 for none), the dragged rectangle (client coordinates) and whether its
    // frame shows.
    int GetHoverZone() const { return m_hoverZone; }
    int GetDragZone() const { return m_dragZone; }
    RECT GetDragRect() const { return m_dragRect; }
    bool IsFrameDrawn() const { return m_frameDrawn; }

protected:
    // Mouse messages go to the resize handler while the switch is on; 1 when it took
    // the message.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool event(QEvent* event) override;

private:
    BOOL OnResizeMessage(UINT message, POINT point);
    void ShowFrame(bool show);

    const UINT m_templateId;
    bool m_bResize = false;
    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_hoverZone = -1;
    int m_hoverCursor = 0;
    int m_dragZone = -1;
    RECT m_dragRect{};
    bool m_frameDrawn = false;
    std::unique_ptr<CSizingFrame> m_frame;
};
