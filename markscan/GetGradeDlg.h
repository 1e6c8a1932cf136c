#pragma once
// The grade dialog of the teacher view: asks for the score of one essay question in
// a numeric box and accepts only a number from 0 to the question's score.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <string_view>

#include "markscan/MarkscanState.h"
#include "markscan/NumericEdit.h"

constexpr UINT IDD_GET_GRADE = 29001;
constexpr int IDC_GRADE_PROMPT = 29000;
constexpr int IDC_GRADE_EDIT = 29001;

// A grade as the sheet stores it: digits with at most one ".", which neither begins
// nor ends the text ("." whatever the locale's separator).
bool IsGradeText(std::wstring_view text);

// The longest grade text a result row holds.
constexpr std::size_t kMaxGradeChars = 63;

class CGetGradeDlg : public QDialog {
public:
    CGetGradeDlg(CMarkscanState& state, int questionNumber, QWidget* parent = nullptr);

    // Runs the dialog through the modal service: IDOK with the grade in GradeText(),
    // or IDCANCEL.
    int DoModal();
    const std::wstring& GradeText() const { return m_grade; }

    // The OK button: TRUE and the dialog's grade text when the box holds an
    // acceptable grade; otherwise a message box and FALSE (the dialog stays open).
    BOOL ValidateGrade();

    CNumericEdit& GradeEdit() { return m_gradeEdit; }
    QLabel& Prompt() { return m_prompt; }
    QPushButton& OkButton() { return m_ok; }
    QPushButton& CancelButton() { return m_cancel; }

private:
    void OnInitDialog();
    void InitPrompt();

    CMarkscanState& m_state;
    const int m_questionNumber;
    std::wstring m_grade;
    QLabel m_prompt;
    CNumericEdit m_gradeEdit;
    QLabel m_scoreLabel;
    QPushButton m_ok;
    QPushButton m_cancel;
};
