#pragma once
// One question of the answer sheet: its number and score on the left, then the
// answer control of its kind: five numbered circles (multiple choice), a text box
// (short answer), or for an essay the score (student view) or the grade box with
// its grade button (teacher view). The row shows the member's working answers as
// they were when it was created.
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "markscan/MarkscanState.h"
#include "markscan/QCtrlMC.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

constexpr UINT IDC_QUESTION_ROW = 4112;
constexpr UINT IDC_ANSWER_BOX = 4610;
constexpr UINT IDC_GRADE_BUTTON = 4104;
constexpr UINT IDC_ROW_LABEL = 0xFFFF;

// Colours of the rows.
constexpr COLORREF kNumberColumnColour = RGB(203, 235, 254);
constexpr COLORREF kWrongColour = RGB(255, 0, 0);
constexpr COLORREF kCorrectMissedColour = RGB(0, 0, 255);

class CQuestionWnd : public QWidget {
public:
    // `onGraded` runs after a grade was entered (the sheet refreshes its title).
    CQuestionWnd(CMarkscanState& state, int index, int questionNumber, std::function<void()> onGraded = {});
    ~CQuestionWnd() override;

    // Attaches the row to `parent` at `rect` with the control id, then builds its
    // controls; a row whose question is not in the list stays empty.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    int GetIndex() const { return m_index; }
    int GetQuestionNumber() const { return m_questionNumber; }
    // The question's kind (ESTIMATE_KIND_*); -1 for a row whose question is not listed.
    int Kind() const { return m_kind; }
    // How high the row must be at `width` for its words to show whole: the essay's score
    // and hint wrapped at the width they get; 0 for a row whose height is its kind's.
    int HeightFor(int width) const;

    // The numbers (1 to 5) of the selected circles joined by ","; empty for none.
    std::wstring GetChoiceAnswer() const;
    // The answer box text (short answer, or the teacher's grade box); empty without one.
    std::wstring GetAnswerText() const;
    void UpdateEnable();
    // Runs after the member changed the row's answer (a circle, the answer box).
    void SetOnAnswered(std::function<void()> onAnswered) { m_onAnswered = std::move(onAnswered); }
    // Puts a member answer on the row as the member gave it (the circles it names
    // selected, the text in the answer box); nothing on a row of another kind.
    void PutAnswer(const std::wstring& answer);
    // The grade button: the grade dialog, then the row's grade and the sheet title.
    void OnGrade();

    CStaticColorEx* NumberLabel() const { return m_numberLabel.get(); }
    QPlainTextEdit* AnswerBox() const { return m_answerBox.get(); }
    CStaticColorEx* CorrectLabel() const { return m_correctLabel.get(); }
    CGdipButtonStyle* GradeButton() const { return m_gradeButton.get(); }
    CStaticColorEx* ScoreLabel() const { return m_scoreLabel.get(); }
    const std::vector<std::unique_ptr<CQCtrlMC>>& Circles() const { return m_circles; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateNumberLabel(const stESTIMATE_DETAILtag& question);
    void CreateChoiceControls(const stESTIMATE_DETAILtag& question);
    void CreateShortAnswerEdit(const stESTIMATE_DETAILtag& question);
    void CreateEssayControls(const stESTIMATE_DETAILtag& question);
    void PlaceControls();
    // The essay score label: the row but the number column, kScoreInset pixels in.
    RECT ScoreLabelRect() const;
    void DestroyControls();
    bool TeacherView() const { return m_state.m_estimateMode == 1; }

    CMarkscanState& m_state;
    const int m_index;
    const int m_questionNumber;
    std::function<void()> m_onGraded;
    std::function<void()> m_onAnswered;
    int m_kind = -1;  // the question's kind once built
    std::unique_ptr<CStaticColorEx> m_numberLabel;
    std::unique_ptr<QPlainTextEdit> m_answerBox;
    std::unique_ptr<CStaticColorEx> m_correctLabel;
    std::unique_ptr<CGdipButtonStyle> m_gradeButton;
    std::unique_ptr<CStaticColorEx> m_scoreLabel;
    std::vector<std::unique_ptr<CQCtrlMC>> m_circles;
};
