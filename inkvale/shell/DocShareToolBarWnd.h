#pragma once
// The document toolbar: the strip above the board with page and file commands, undo
// and redo, text, colour, pen width, presentation, geometry board, desktop sharing,
// capture, the three tool drop-downs and the zoom list. It sends board commands through
// the document-control exports, reaches the main dialog only by WM_COMMAND ids, and
// mirrors the board's tool, zoom and colour with SyncToolState.
#include <QAbstractItemView>
#include <QComboBox>
#include <QWidget>

#include <array>

#include "inkvale/ui/GdipColorButton.h"
#include "inkvale/ui/GdipComboStyle.h"
#include "platform/ui/Window.h"
#include "uikit/GdipButtonStyle.h"

class ShellContext;

constexpr int ID_DOCBAR = 4331;
constexpr int ID_DOCBAR_NEW_PAGE = 4333;
constexpr int ID_DOCBAR_SAVE_IMAGE = 4334;
constexpr int ID_DOCBAR_PRINT = 4335;
constexpr int ID_DOCBAR_UNDO = 4336;
constexpr int ID_DOCBAR_REDO = 4337;
constexpr int ID_DOCBAR_MOVE = 4338;
constexpr int ID_DOCBAR_TEXT = 4339;
constexpr int ID_DOCBAR_COLOR = 4340;
constexpr int ID_DOCBAR_WIDTH = 4341;
constexpr int ID_DOCBAR_PRESENT = 4342;
constexpr int ID_DOCBAR_GEOMETRY = 4343;
constexpr int ID_DOCBAR_SHARING = 4344;
constexpr int ID_DOCBAR_LOCAL_FILES = 4345;
constexpr int ID_DOCBAR_CAPTURE = 4348;
constexpr int ID_DOCBAR_PEN = 4349;
constexpr int ID_DOCBAR_SHAPE = 4350;
constexpr int ID_DOCBAR_ERASER = 4351;
constexpr int ID_DOCBAR_ZOOM = 4352;

class CDocShareToolBarWnd : public QWidget, public platform::MessageWindow {
public:
    // Made hidden at row 4331 of `parent`'s client area, with its controls.
    CDocShareToolBarWnd(ShellContext& context, QWidget* parent);
    ~CDocShareToolBarWnd() override;

    // Back to row 4331 after the parent's size changed.
    void PlaceInParent();
    // Mirrors the board: zoom, colour and the control that holds its current tool.
    void SyncToolState();
    // The tools follow the view; the presentation button is refused while recording.
    void EnableTools(bool recording);
    // Undo, redo and move follow the board's last undo report.
    void UpdateUndoRedoButtons();
    void RefreshColorButton();

    CGdipButtonStyle& Button(int id);
    CGdipComboStyle& Drop(int id);
    CGdipColorButton& ColorButton() { return m_color; }
    QComboBox& ZoomCombo() { return m_zoom; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void OnButtonClicked(int id);
    void OnDropDownSelected(int id);
    void OnZoomSelected(int index);
    void OnColorChanged();
    void ClearToolMarks();
    void FocusBoard();

    ShellContext& m_context;
    std::array<CGdipButtonStyle, ID_DOCBAR_LOCAL_FILES - ID_DOCBAR_NEW_PAGE + 1> m_buttons;
    CGdipColorButton m_color;
    std::array<CGdipComboStyle, ID_DOCBAR_ERASER - ID_DOCBAR_CAPTURE + 1> m_drops;
    std::array<CGdipButtonStyle, 4> m_separators;
    QComboBox m_zoom;
};
