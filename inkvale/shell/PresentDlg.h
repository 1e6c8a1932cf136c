#pragma once
// The presentation toolbar: a small skinned, draggable window in the bottom-right
// corner of the monitor that the board fills during a presentation. It offers the page
// list, previous and next page, zoom, text, colour, pen width and the pen, shape and
// eraser drop-downs, and an exit button. Esc ends the presentation once the main
// dialog has enabled the controls (EnableControls); before that the exit does nothing.
// Esc is heard through an application-wide key filter, so it acts only while this
// program has the keyboard focus.
#include <QComboBox>
#include <QObject>

#include <memory>

#include "inkvale/ui/GdipColorButton.h"
#include "inkvale/ui/GdipComboStyle.h"
#include "inkvale/ui/MiddleElidedCombo.h"
#include "uikit/BaseDlg.h"
#include "uikit/GdipButtonStyle.h"

class ShellContext;

constexpr int ID_PRESENT_EXIT = 4399;
constexpr int ID_PRESENT_PREV = 4400;
constexpr int ID_PRESENT_NEXT = 4401;
constexpr int ID_PRESENT_TEXT = 4402;
constexpr int ID_PRESENT_COLOR = 4403;
constexpr int ID_PRESENT_WIDTH = 4404;
constexpr int ID_PRESENT_SEPARATOR = 4405;
constexpr int ID_PRESENT_PAGES = 4406;
constexpr int ID_PRESENT_ZOOM = 4407;
constexpr int ID_PRESENT_PEN = 4408;
constexpr int ID_PRESENT_SHAPE = 4409;
constexpr int ID_PRESENT_ERASER = 4410;
// The zoom list offers the first ten zoom entries (fit modes to 150 %).
constexpr int kPresentZoomItems = 10;

class CPresentDlg : public CBaseDlg {
public:
    static constexpr UINT kTemplateId = 103;
    // The page list drops this much wider than its longest entry.
    static constexpr int kPageListExtraWidth = 30;

    // Registers itself in the context as the one presentation toolbar.
    CPresentDlg(ShellContext& context, QWidget* owner);
    ~CPresentDlg() override;

    // The main dialog has applied the presentation view: the controls work from now on.
    void EnableControls();
    bool ControlsEnabled() const { return m_controlsEnabled; }
    // Mirrors the board: zoom, colour and the control that holds its current tool.
    void SyncToolState();

    CGdipButtonStyle& Button(int id);
    CGdipComboStyle& Drop(int id);
    CGdipColorButton& ColorButton() { return m_color; }
    CMiddleElidedCombo& PageList() { return m_pages; }
    QComboBox& ZoomList() { return m_zoom; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class EscapeFilter;

    void ApplyLook();
    void CreateButtons();
    void CreateControls();
    void CreatePageList();
    void CreateZoomList();
    void CreateDrops();
    void SetControlsEnabled(bool enabled);
    void ClearToolMarks();
    void OnExit();
    void StepPage(int step);
    void OnPageSelected();
    void OnZoomSelected(int index);
    void OnDropDownSelected(int id);
    void OnColorChanged();

    ShellContext& m_context;
    std::unique_ptr<EscapeFilter> m_escape;
    bool m_controlsEnabled = false;
    CGdipButtonStyle m_exit;
    CGdipButtonStyle m_prev;
    CGdipButtonStyle m_next;
    CGdipButtonStyle m_text;
    CGdipButtonStyle m_width;
    CGdipButtonStyle m_separator;
    CGdipColorButton m_color;
    CGdipComboStyle m_pen;
    CGdipComboStyle m_shape;
    CGdipComboStyle m_eraser;
    // The document's page entries: a long one shows its start and end, whole as a tooltip.
    CMiddleElidedCombo m_pages;
    QComboBox m_zoom;
};
