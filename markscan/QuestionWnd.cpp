#include "markscan/QuestionWnd.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <array>

#include "common/PktParser.h"
#include "markscan/EstimateReply.h"
#include "markscan/GetGradeDlg.h"
#include "markscan/MarkscanSkin.h"
#include "markscan/SheetLookup.h"
#include "platform/Format.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RectConvert.h"
#include "uikit/ChildControl.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr int kNumberColumn = 50;
constexpr int kChoices = 5;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDisabledText = RGB(191, 191, 191);
constexpr COLORREF kSeparatorColour = RGB(122, 207, 254);
// The grade box ends where the grade button begins.
constexpr int kGradeButtonX = 125;
constexpr int kGradeButtonY = 6;
constexpr int kGradeBoxRightLimit = kGradeButtonX - 5;
// "Answer it on the exam paper."
constexpr UINT kAnswerOnPaperText = 1929;
// The essay's score label: from the left of the answer place, this far from the row's
// other edges.
constexpr int kScoreLeft = 55;
constexpr int kScoreInset = 3;

std::optional<QFont> SkinFont(int index) { return GetSkinFont(index).font; }

// The choices (1 to 5) named in a comma-separated answer text.
std::array<bool, kChoices> ChoicesOf(const std::wstring& text)
{
    std::array<bool, kChoices> chosen{};
    const std::wstring list = text + L",";
    CPktParser parser(L',', L',');
    parser.Parse(list.c_str(), static_cast<int>(list.size()));
    for (const std::wstring& token : parser.m_tokens) {
        const int number = markscan::ReadInt(token);
        if (number >= 1 && number <= kChoices)
            chosen[static_cast<std::size_t>(number - 1)] = true;
    }
    return chosen;
}

void ApplyFont(QWidget& widget, int index)
{
    if (const auto font = SkinFont(index))
        widget.setFont(*font);
}

}  // namespace

CQuestionWnd::CQuestionWnd(CMarkscanState& state, int index, int questionNumber, std::function<void()> onGraded)
    : m_state(state), m_index(index), m_questionNumber(questionNumber), m_onGraded(std::move(onGraded))
{
    hide();
}

CQuestionWnd::~CQuestionWnd() { DestroyControls(); }

BOOL CQuestionWnd::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    AttachChildControl(*this, style, rect, parent, id);
    if (const stESTIMATE_DETAILtag* question = FindQuestion(m_state, m_questionNumber)) {
        m_kind = question->kind;
        CreateNumberLabel(*question);
        switch (question->kind) {
        case ESTIMATE_KIND_CHOICE: CreateChoiceControls(*question); break;
        case ESTIMATE_KIND_SHORT: CreateShortAnswerEdit(*question); break;
        case ESTIMATE_KIND_ESSAY: CreateEssayControls(*question); break;
        default: break;
        }
    }
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

void CQuestionWnd::CreateNumberLabel(const stESTIMATE_DETAILtag& question)
{
    bool wrong = false;
    if (const stESTIMATE_RESULTtag* row = FindTaskResult(m_state, m_questionNumber)) {
        if (question.kind == ESTIMATE_KIND_ESSAY)
            wrong = markscan::ReadReal(row->grade) != question.score;
        else
            wrong = row->wrong == 1;
    }
    m_numberLabel = std::make_unique<CStaticColorEx>();
    const QString text = QString::fromStdWString(
        platform::FormatW(LangText(1622).c_str(), m_questionNumber, static_cast<double>(question.score)));
    m_numberLabel->Create(text, WS_CHILD | SS_OWNERDRAW, RECT{0, 0, kNumberColumn, height() - 1}, this,
                          IDC_ROW_LABEL);
    m_numberLabel->SetTextColor(wrong ? kWrongColour : kBlack);
    m_numberLabel->SetBackground(CStaticColorEx::kFrameRect, kNumberColumnColour, CLR_NONE_KIT);
    m_numberLabel->SetTextAlign(1);
    m_numberLabel->SetMultiLine(TRUE);
    m_numberLabel->SetTextMargins(RECT{0, 5, 0, 5});
    ApplyFont(*m_numberLabel, kMsFont9);
    m_numberLabel->show();
}

void CQuestionWnd::CreateChoiceControls(const stESTIMATE_DETAILtag& question)
{
    std::array<bool, kChoices> chosen{};
    bool answerCorrect = false;
    if (const stESTIMATE_RESULTtag* row = FindTaskResult(m_state, m_questionNumber); row && !row->answerText.empty()) {
        chosen = ChoicesOf(row->answerText);
        answerCorrect = row->wrong == 0;
    }
    const std::array<bool, kChoices> correct = ChoicesOf(question.answer);
    for (int position = 0; position < kChoices; ++position) {
        auto circle = std::make_unique<CQCtrlMC>(position);
        const int x = 53 + 25 * position;
        circle->Create(WS_CHILD | WS_VISIBLE, RECT{x, 8, x + 18, 8 + 18}, this, IDC_CHOICE_CIRCLE);
        const auto p = static_cast<std::size_t>(position);
        if (chosen[p]) {
            circle->SetSelected(TRUE);
            circle->SetColors(answerCorrect ? kBlack : kWrongColour, kWhite);
        }
        if (TeacherView() && correct[p])
            circle->SetColors(answerCorrect ? kBlack : kCorrectMissedColour, kWhite);
        circle->SetOnToggled([this] {
            if (m_onAnswered)
                m_onAnswered();
        });
        m_circles.push_back(std::move(circle));
    }
}

void CQuestionWnd::CreateShortAnswerEdit(const stESTIMATE_DETAILtag& question)
{
    m_answerBox = std::make_unique<QPlainTextEdit>();
    AttachChildControl(*m_answerBox, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                       RECT{55, 8, width() - 20, 88}, this, IDC_ANSWER_BOX);
    ApplyFont(*m_answerBox, kMsFont10);
    if (const stESTIMATE_RESULTtag* row = FindTaskResult(m_state, m_questionNumber))
        m_answerBox->setPlainText(QString::fromStdWString(row->answerText));
    QObject::connect(m_answerBox.get(), &QPlainTextEdit::textChanged, this, [this] {
        if (m_onAnswered)
            m_onAnswered();
    });
    m_answerBox->show();
    if (!TeacherView())
        return;
    m_correctLabel = std::make_unique<CStaticColorEx>();
    const QString text = QString::fromStdWString(platform::FormatW(L"(%s)", question.answer.c_str()));
    m_correctLabel->Create(text, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, RECT{55, 88 + 5, width() - 20, height() - 5},
                           this, IDC_ROW_LABEL);
    m_correctLabel->SetTextAlign(0);
    m_correctLabel->SetMultiLine(TRUE);
    m_correctLabel->SetTextColor(kCorrectMissedColour);
    ApplyFont(*m_correctLabel, kMsFont9);
}

void CQuestionWnd::CreateEssayControls(const stESTIMATE_DETAILtag& question)
{
    const stESTIMATE_RESULTtag* row = FindTaskResult(m_state, m_questionNumber);
    if (TeacherView()) {
        m_answerBox = std::make_unique<QPlainTextEdit>();
        AttachChildControl(*m_answerBox, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL,
                           RECT{55, 8, std::min(width() - 75, kGradeBoxRightLimit), 28}, this, IDC_ANSWER_BOX);
        m_answerBox->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_answerBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_answerBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ApplyFont(*m_answerBox, kMsFont10);
        if (row)
            m_answerBox->setPlainText(QString::fromStdWString(row->grade));
        // The grade changes only through the grade button.
        m_answerBox->setEnabled(false);
        m_answerBox->show();

        std::wstring caption = L"채점";
        LoadLangString(1624, caption);
        const SkinLayoutItem& layout = GetSkinLayout(kLayoutGrade);
        RECT place;
        CalcAnchoredRect(platform::ToRECT(rect()), layout.Offsets(), place, layout.Anchors());
        place.left -= 20;
        place.right -= 20;
        m_gradeButton = std::make_unique<CGdipButtonStyle>();
        m_gradeButton->Create(QString::fromStdWString(caption), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, place, this,
                              IDC_GRADE_BUTTON);
        m_gradeButton->SetImage(layout.bitmap, layout.frames);
        ApplyFont(*m_gradeButton, kMsFont9Bold);
        m_gradeButton->SetTextColors(kBlack, kDisabledText);
        m_gradeButton->SizeToImage();
        m_gradeButton->move(kGradeButtonX, kGradeButtonY);
        QObject::connect(m_gradeButton.get(), &QAbstractButton::clicked, this, [this] { OnGrade(); });
        return;
    }
    m_scoreLabel = std::make_unique<CStaticColorEx>();
    // An essay has no answer place on the sheet: until it is graded the row says, under
    // its score, that it is answered on the exam paper.
    const std::wstring text =
        row ? platform::FormatW(L"%.1f점", static_cast<double>(markscan::ReadReal(row->grade)))
            : platform::FormatW(LangText(1623).c_str(), static_cast<double>(question.score)) + L"\n" +
                  LangText(kAnswerOnPaperText);
    m_scoreLabel->Create(QString::fromStdWString(text), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, ScoreLabelRect(), this,
                         IDC_ROW_LABEL);
    m_scoreLabel->SetMultiLine(TRUE);
    m_scoreLabel->SetTextAlign(0);
    m_scoreLabel->SetTextColor(kBlack);
    ApplyFont(*m_scoreLabel, kMsFont9);
}

RECT CQuestionWnd::ScoreLabelRect() const
{
    return RECT{kScoreLeft, kScoreInset, std::max(kScoreLeft, width() - 5), std::max(kScoreInset, height() - kScoreInset)};
}

int CQuestionWnd::HeightFor(int width) const
{
    if (!m_scoreLabel)
        return 0;
    const QRect room(0, 0, std::max(1, width - 5 - kScoreLeft), QWIDGETSIZE_MAX);
    const QRect needed =
        QFontMetrics(m_scoreLabel->font()).boundingRect(room, Qt::TextWordWrap, m_scoreLabel->GetWindowText());
    return needed.height() + 2 * kScoreInset;
}

void CQuestionWnd::PlaceControls()
{
    const int w = width();
    const int h = height();
    if (m_numberLabel)
        m_numberLabel->setGeometry(0, 0, kNumberColumn, std::max(0, h - 1));
    if (m_answerBox) {
        const bool gradeBox = m_kind == ESTIMATE_KIND_ESSAY;
        const int right = gradeBox ? std::min(w - 75, kGradeBoxRightLimit) : w - 20;
        m_answerBox->setGeometry(platform::ToQRect(RECT{55, 8, std::max(55, right), gradeBox ? 28 : 88}));
    }
    if (m_correctLabel)
        m_correctLabel->setGeometry(platform::ToQRect(RECT{55, 93, std::max(55, w - 20), std::max(93, h - 5)}));
    if (m_scoreLabel)
        m_scoreLabel->setGeometry(platform::ToQRect(ScoreLabelRect()));
    if (m_gradeButton)
        m_gradeButton->move(kGradeButtonX, kGradeButtonY);
}

void CQuestionWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

void CQuestionWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(ToQColor(kNumberColumnColour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, kNumberColumn - 1, height() - 1));
    // Every fifth row closes a group with a line along its bottom edge.
    if ((m_index + 1) % 5 == 0) {
        painter.setPen(QPen(ToQColor(kSeparatorColour), 1));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
}

std::wstring CQuestionWnd::GetChoiceAnswer() const
{
    std::wstring answer;
    for (const auto& circle : m_circles) {
        if (!circle->IsSelected())
            continue;
        if (!answer.empty())
            answer += L',';
        answer += std::to_wstring(circle->GetPosition() + 1);
    }
    return answer;
}

std::wstring CQuestionWnd::GetAnswerText() const
{
    return m_answerBox ? m_answerBox->toPlainText().toStdWString() : std::wstring();
}

void CQuestionWnd::PutAnswer(const std::wstring& answer)
{
    if (m_kind == ESTIMATE_KIND_CHOICE) {
        const std::array<bool, kChoices> chosen = ChoicesOf(answer);
        for (const auto& circle : m_circles) {
            const bool selected = chosen[static_cast<std::size_t>(circle->GetPosition())];
            circle->SetSelected(selected ? TRUE : FALSE);
            circle->SetColors(selected ? kBlack : kWhite, selected ? kWhite : kBlack);
        }
    } else if (m_kind == ESTIMATE_KIND_SHORT && m_answerBox) {
        const QSignalBlocker quiet(m_answerBox.get());
        m_answerBox->setPlainText(QString::fromStdWString(answer));
    }
}

void CQuestionWnd::UpdateEnable()
{
    if (TeacherView()) {
        setEnabled(m_kind == ESTIMATE_KIND_ESSAY);
        return;
    }
    const stESTIMATE_RESULTtag* row = FindTaskResult(m_state, m_questionNumber);
    bool enable = !(row && row->wrong == 0);
    if (m_state.m_submittedCurTask || m_state.m_timeOver)
        enable = false;
    setEnabled(enable);
}

void CQuestionWnd::OnGrade()
{
    CGetGradeDlg dialog(m_state, m_questionNumber, window());
    if (dialog.DoModal() == IDOK) {
        if (stESTIMATE_RESULTtag* row = FindTaskResult(m_state, m_questionNumber))
            row->grade = dialog.GradeText();
        if (m_answerBox)
            m_answerBox->setPlainText(QString::fromStdWString(dialog.GradeText()));
    }
    if (m_onGraded)
        m_onGraded();
}

void CQuestionWnd::DestroyControls()
{
    m_circles.clear();
    m_gradeButton.reset();
    m_correctLabel.reset();
    m_scoreLabel.reset();
    m_answerBox.reset();
    m_numberLabel.reset();
}
