#include "inkvale/shell/BoardLayout.h"

#include <QWidget>

#include "inkvale/shell/ClientConfig.h"

namespace {

constexpr int kBackFrameSide = 17;
constexpr int kBackFrameTop = 12;
constexpr int kBackFrameBottom = 25;
constexpr int kLastFramedBackImage = 3;

}  // namespace

RECT ClientRectOf(const QWidget& widget) { return RECT{0, 0, widget.width(), widget.height()}; }

bool IsAnswerPanelShown(const CClientConfig& config) { return config.m_nAcademyId > 0 && config.m_nEstimateId > 0; }

BoardViewLayout ComputeBoardLayout(int width, int height, int panelWidth, int contentListPos, bool answerShown)
{
    const int answer = answerShown ? kAnswerPanelWidth : 0;
    const bool panelLeft = contentListPos == 0;
    BoardViewLayout layout;
    layout.panel = QRect(panelLeft ? 0 : width - panelWidth, 0, panelWidth, height);
    if (answerShown)
        layout.answer = QRect(panelLeft ? width - kAnswerPanelWidth : 0, 0, kAnswerPanelWidth, height);
    layout.main = QRect(panelLeft ? panelWidth : answer, 0, width - panelWidth - answer, height);
    return layout;
}

WritingViewLayout ComputeWritingLayout(int width, int height, int panelWidth, int contentListPos)
{
    const bool panelLeft = contentListPos == 0;
    return WritingViewLayout{QRect(panelLeft ? panelWidth : 0, 0, width - panelWidth, height),
                             QRect(panelLeft ? 0 : width - panelWidth, 0, panelWidth, height)};
}

RECT BoardRectInBackPanel(const RECT& client, int backImageType)
{
    if (backImageType > kLastFramedBackImage)
        return client;
    return RECT{client.left + kBackFrameSide, client.top + kBackFrameTop, client.right - kBackFrameSide,
                client.bottom - kBackFrameBottom};
}
