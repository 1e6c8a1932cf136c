#pragma once
// The scrolling list of question rows inside the answer sheet: one row per question
// in question-list order, built once per window, each as high as its kind needs, or its
// words at the sheet's width (an essay's hint wraps in a narrow sheet).
#include <QScrollArea>

#include <functional>
#include <vector>

#include "markscan/KeptSheets.h"
#include "markscan/MarkscanState.h"
#include "markscan/QuestionWnd.h"
#include "uikit/DFVView.h"

class CAnswerBackScroolView : public CDFVView {
public:
    // `onGraded` is handed to the rows (see CQuestionWnd).
    CAnswerBackScroolView(CMarkscanState& state, std::function<void()> onGraded, QWidget* parent);
    ~CAnswerBackScroolView() override;

    void OnInitialUpdate() override;
    // One row per question unless rows exist; the scroll height becomes their sum.
    void BuildRows();
    void ClearRows();
    // Copies each row's answer into its question's member answer.
    void CollectAnswers();
    // The rows' answers as the member answers them (the member answers of the state
    // stay as they are), in row order.
    markscan::SheetAnswers AnswersOnSheet() const;
    // Puts kept answers back on the rows of their questions.
    void PutAnswers(const markscan::SheetAnswers& answers);
    // Runs after the member changed an answer on any row, built or to be built.
    void SetOnAnswered(std::function<void()> onAnswered) { m_onAnswered = std::move(onAnswered); }

    const std::vector<CQuestionWnd*>& Rows() const { return m_rows; }
    int RowsHeight() const { return m_height; }
    QScrollArea& ScrollArea() { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;

    void AddRow(int index, const stESTIMATE_DETAILtag& question);
    // The rows stacked at `width`, each as high as RowHeight; the scroll height their sum.
    void LayOutRows(int width);
    int RowHeight(const CQuestionWnd& row, int width) const;

    CMarkscanState& m_state;
    std::function<void()> m_onGraded;
    std::function<void()> m_onAnswered;
    QScrollArea m_scroll;
    Canvas* m_canvas;
    std::vector<CQuestionWnd*> m_rows;  // children of the canvas, deleted by ClearRows
    int m_height = 0;
};
