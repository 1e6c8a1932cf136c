#pragma once
// Where the windows of the two views go: pure functions of the view's size and the
// settings, so that the windows only apply what these compute.
#include <QRect>

#include "platform/Rect.h"

struct CClientConfig;
class QWidget;

// A window's client rectangle, at (0, 0).
RECT ClientRectOf(const QWidget& widget);

// Widths of the board view's side windows.
constexpr int kContentPanelOpenWidth = 200;
constexpr int kContentPanelFoldedWidth = 30;
constexpr int kAnswerPanelWidth = 200;
// The writing view's side panel.
constexpr int kWritingPanelWidth = 200;

// The answer-sheet panel shows only for the exam task: "/EAD:" and "/EID:" both above 0.
bool IsAnswerPanelShown(const CClientConfig& config);

// The board view: the contents panel (or its folded strip, same place) at one edge,
// the answer-sheet panel at the other during an exam, the board host between them.
struct BoardViewLayout {
    QRect main;
    QRect panel;   // the open panel or the folded strip: both take this place
    QRect answer;  // empty when the answer-sheet panel is hidden
};

// `panelWidth` is 200 (open) or 30 (folded); `contentListPos` 0 puts the panel at the
// left edge, any other value at the right.
BoardViewLayout ComputeBoardLayout(int width, int height, int panelWidth, int contentListPos, bool answerShown);

// The writing view: the side panel at the contents panel's edge, the board host beside it.
struct WritingViewLayout {
    QRect host;
    QRect panel;
};
WritingViewLayout ComputeWritingLayout(int width, int height, int panelWidth, int contentListPos);

// The board's rectangle inside the board back panel: back pictures 0 to 3 have a frame
// that stays visible (17 px left and right, 12 at the top, 25 at the bottom); other
// values give the board the whole panel.
RECT BoardRectInBackPanel(const RECT& client, int backImageType);
