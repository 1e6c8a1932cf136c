#include "gearnook/CStepFrame.h"

#include "gearnook/DeviceSettings.h"
#include "gearnook/PanelControls.h"
#include "gearnook/StepState.h"
#include "uikit/DrawText.h"
#include "uikit/SysColors.h"

using namespace gearnook;

namespace {

constexpr COLORREF kCardTitleColour = 0xAF4C1A;
constexpr COLORREF kDescriptionColour = 0x5F5757;
constexpr COLORREF kHighlight = 0xFFF1EB;
constexpr COLORREF kOptionBrush = 0xF7F5F4;
constexpr RECT kStepTitleRect{45, 53, 606, 75};

constexpr UINT kCardTitleRecords[3] = {4113, 4114, 4115};
constexpr UINT kDescriptionRecords[3] = {4116, 4117, 4118};
constexpr UINT kSummaryRecord = 4119;
constexpr UINT kCardTitleTexts[3] = {1507, 1508, 1509};
constexpr UINT kDescriptionTexts[3] = {1510, 1511, 1512};
constexpr UINT kSummaryText = 1513;
constexpr UINT kFinishText = 1518;
constexpr UINT kStepButtonText = 1519;
constexpr UINT kOptionText = 1554;

// The steps of the three cards, in card order.
constexpr int kCardSteps[3] = {kStepSpeaker, kStepMic, kStepVideo};

// A picture of a layout record at its anchored point in the client area, its first
// record-sized piece only (a card strip holds four cards side by side).
void PaintRecord(QPainter& painter, UINT id, const RECT& client)
{
    const DeviceLayoutItem* record = GetDeviceLayout(id);
    if (!record || !record->bitmap)
        return;
    const RECT place = CalcAnchoredRect(client, *record);
    painter.drawImage(QPoint(place.left, place.top), *record->bitmap, QRect(0, 0, record->cx, record->cy));
}

}  // namespace

UINT StepTitleText(int step)
{
    switch (step) {
    case kStepSpeaker: return 1505;
    case kStepMic: return 1504;
    case kStepVoice: return 1506;
    case kStepVideo: return 1503;
    default: return 1502;
    }
}

void CStepFrame::CreateButtons(QWidget* parent)
{
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE;
    CreateImageButton(m_cancel, kIdCancel, parent, 0, kStyle);
    CreateImageButton(m_finish, kIdFinish, parent, kFinishText, kStyle);
    const UINT stepIds[3] = {kIdSpeakerStep, kIdMicStep, kIdVideoStep};
    for (int card = 0; card < 3; ++card)
        CreateImageButton(m_steps[card], stepIds[card], parent, kStepButtonText, kStyle);
    if (CurrentSettings().checkOption)
        CreateCheckBox(m_option, kIdOption, parent, kOptionText, kStyle | BS_LEFT, kOptionBrush);
}

void CStepFrame::CreateTexts(QWidget* parent)
{
    for (int card = 0; card < 3; ++card) {
        CreateText(m_titles[card], kCardTitleRecords[card], parent, kCardTitleTexts[card], kBoldLine, WS_VISIBLE,
                   kCardTitleColour);
        CreateText(m_descriptions[card], kDescriptionRecords[card], parent, kDescriptionTexts[card],
                   kNormalLines, WS_VISIBLE, kDescriptionColour);
        m_titles[card].SetBackground(CStaticColorEx::kFrameRect, kWhite, CLR_NONE_KIT);
        m_descriptions[card].SetBackground(CStaticColorEx::kFrameRect, kWhite, CLR_NONE_KIT);
    }
    // The summary keeps the kit's alignment: one line, centred.
    m_summary.Create(Text(kSummaryText), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, RecordRect(kSummaryRecord, parent),
                     parent, kStaticId);
    m_summary.SetTextColor(kBlack);
    m_summary.setFont(SkinFontOf(kFontBold));
    m_summary.SetBackground(CStaticColorEx::kFrameRect, kWhite, CLR_NONE_KIT);
}

void CStepFrame::DestroyControls()
{
    m_cancel.DestroyWindow();
    m_finish.DestroyWindow();
    for (int card = 0; card < 3; ++card) {
        m_steps[card].DestroyWindow();
        m_titles[card].DestroyWindow();
        m_descriptions[card].DestroyWindow();
    }
    m_summary.DestroyWindow();
    m_option.DestroyWindow();
}

void CStepFrame::HighlightStep(int step)
{
    for (int card = 0; card < 3; ++card) {
        const COLORREF fill = step == kCardSteps[card] ? kHighlight : kWhite;
        m_titles[card].SetBackground(CStaticColorEx::kFrameRect, fill, CLR_NONE_KIT);
        m_descriptions[card].SetBackground(CStaticColorEx::kFrameRect, fill, CLR_NONE_KIT);
        m_titles[card].repaint();
        m_descriptions[card].repaint();
        m_steps[card].setEnabled(step != kCardSteps[card]);
    }
    m_summary.setVisible(m_summary.IsWindowCreated() && step == kStepStart);
}

BOOL CStepFrame::IsOptionUnticked() const
{
    if (!m_option.IsWindowCreated())
        return CurrentSettings().checkOption ? TRUE : FALSE;
    return m_option.isChecked() ? FALSE : TRUE;
}

void PaintStepList(QPainter& painter)
{
    const stSTEP_STATE* state = StepState();
    if (!state)
        return;
    painter.save();
    painter.setFont(SkinFontOf(kFontBold));
    painter.setPen(ToQColor(kBlack));
    RECT title = kStepTitleRect;
    DrawText(painter, Text(StepTitleText(state->step)), title, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
    painter.restore();

    // Per card: its picture off and on, its passed mark, its result.
    const struct {
        UINT off, on, mark;
        int step;
        int done;
    } cards[3] = {{4104, 4105, 4110, kStepSpeaker, state->speakerDone},
                  {4106, 4107, 4111, kStepMic, state->micDone},
                  {4108, 4109, 4112, kStepVideo, state->videoDone}};
    for (const auto& card : cards) {
        PaintRecord(painter, state->step == card.step ? card.on : card.off, state->rcClient);
        if (card.done == kPassed)
            PaintRecord(painter, card.mark, state->rcClient);
    }
}
