#include "markscan/AnswerBackScroolView.h"

#include <QResizeEvent>

#include <algorithm>

#include "markscan/SheetLookup.h"

namespace {

constexpr int kRowHeight = 40;
constexpr int kShortAnswerTeacherHeight = 160;
constexpr int kShortAnswerStudentHeight = 120;

// A row's height by its question's kind.
int KindHeight(int kind, const CMarkscanState& state)
{
    if (kind == ESTIMATE_KIND_SHORT)
        return state.m_estimateMode == 1 ? kShortAnswerTeacherHeight : kShortAnswerStudentHeight;
    return kRowHeight;
}

}  // namespace

// The scrolled area: as wide as the view, as high as the rows; the rows follow its width
// (and their heights what their words need at it).
class CAnswerBackScroolView::Canvas : public QWidget {
public:
    explicit Canvas(CAnswerBackScroolView& view) : m_view(view) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_view.LayOutRows(width());
    }

private:
    CAnswerBackScroolView& m_view;
};

CAnswerBackScroolView::CAnswerBackScroolView(CMarkscanState& state, std::function<void()> onGraded, QWidget* parent)
    : CDFVView(parent), m_state(state), m_onGraded(std::move(onGraded)), m_canvas(new Canvas(*this))
{
    m_scroll.setParent(this);
    m_scroll.setFrameShape(QFrame::NoFrame);
    m_scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll.setWidgetResizable(true);
    m_scroll.setWidget(m_canvas);
    m_canvas->setAutoFillBackground(true);
    m_canvas->setPalette(QPalette(Qt::white));
    m_scroll.setGeometry(rect());
    m_scroll.show();
}

CAnswerBackScroolView::~CAnswerBackScroolView() { ClearRows(); }

void CAnswerBackScroolView::OnInitialUpdate()
{
    m_canvas->setMinimumSize(100, 100);
    CDFVView::OnInitialUpdate();
}

void CAnswerBackScroolView::resizeEvent(QResizeEvent* event)
{
    CDFVView::resizeEvent(event);
    m_scroll.setGeometry(rect());
}

void CAnswerBackScroolView::BuildRows()
{
    if (!m_rows.empty())
        return;
    int index = 0;
    for (const stESTIMATE_DETAILtag& question : m_state.m_questions)
        AddRow(index++, question);
    LayOutRows(std::max(m_canvas->width(), m_scroll.viewport()->width()));
}

int CAnswerBackScroolView::RowHeight(const CQuestionWnd& row, int width) const
{
    return std::max(KindHeight(row.Kind(), m_state), row.HeightFor(width));
}

void CAnswerBackScroolView::LayOutRows(int width)
{
    int top = 0;
    for (CQuestionWnd* row : m_rows) {
        const int height = RowHeight(*row, width);
        row->setGeometry(0, top, width, height);
        top += height;
    }
    m_height = top;
    m_canvas->setMinimumSize(0, m_height);
}

void CAnswerBackScroolView::AddRow(int index, const stESTIMATE_DETAILtag& question)
{
    const int height = KindHeight(question.kind, m_state);
    const int width = std::max(m_canvas->width(), m_scroll.viewport()->width());
    auto* row = new CQuestionWnd(m_state, index, question.sort, m_onGraded);
    row->SetOnAnswered([this] {
        if (m_onAnswered)
            m_onAnswered();
    });
    row->Create(WS_CHILD | WS_VISIBLE, RECT{0, m_height, width, m_height + height}, m_canvas, IDC_QUESTION_ROW);
    row->show();
    m_rows.push_back(row);
    m_height += height;
}

void CAnswerBackScroolView::ClearRows()
{
    for (CQuestionWnd* row : m_rows)
        delete row;
    m_rows.clear();
    m_height = 0;
}

markscan::SheetAnswers CAnswerBackScroolView::AnswersOnSheet() const
{
    const bool teacher = m_state.m_estimateMode == 1;
    markscan::SheetAnswers answers;
    for (const CQuestionWnd* row : m_rows) {
        const stESTIMATE_DETAILtag* question = FindQuestion(m_state, row->GetQuestionNumber());
        if (!question)
            continue;
        std::wstring answer;
        switch (question->kind) {
        case ESTIMATE_KIND_CHOICE: answer = row->GetChoiceAnswer(); break;
        case ESTIMATE_KIND_SHORT: answer = row->GetAnswerText(); break;
        case ESTIMATE_KIND_ESSAY: answer = teacher ? row->GetAnswerText() : std::wstring(); break;
        default: break;
        }
        if (answer.size() > markscan::kMaxAnswerChars)
            answer.resize(markscan::kMaxAnswerChars);
        answers.emplace_back(row->GetQuestionNumber(), std::move(answer));
    }
    return answers;
}

void CAnswerBackScroolView::PutAnswers(const markscan::SheetAnswers& answers)
{
    for (const auto& [number, answer] : answers)
        for (CQuestionWnd* row : m_rows)
            if (row->GetQuestionNumber() == number)
                row->PutAnswer(answer);
}

void CAnswerBackScroolView::CollectAnswers()
{
    for (auto& [number, answer] : AnswersOnSheet())
        if (stESTIMATE_DETAILtag* question = FindQuestion(m_state, number))
            question->memberAnswer = std::move(answer);
}
