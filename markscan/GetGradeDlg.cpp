#include "markscan/GetGradeDlg.h"

#include <QGroupBox>

#include "markscan/EstimateReply.h"
#include "markscan/SheetLookup.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/ui/ModalService.h"
#include "uikit/Language.h"

namespace {

// Dialog units of the 8-point dialog font in pixels.
int DluX(int x) { return x * 6 / 4; }
int DluY(int y) { return y * 13 / 8; }
QRect DluRect(int x, int y, int cx, int cy) { return QRect(DluX(x), DluY(y), DluX(cx), DluY(cy)); }

bool IsKorean() { return PRIMARYLANGID(platform::GetThreadUILanguage()) == 18; }

std::wstring Trimmed(std::wstring_view text)
{
    const auto blank = [](wchar_t ch) { return ch == L' ' || (ch >= L'\t' && ch <= L'\r') || ch == 0x3000; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::wstring(text.substr(begin, end - begin));
}

}  // namespace

bool IsGradeText(std::wstring_view text)
{
    if (text.empty() || text.front() == L'.' || text.back() == L'.')
        return false;
    int points = 0;
    for (const wchar_t ch : text) {
        if (ch == L'.')
            ++points;
        else if (ch < L'0' || ch > L'9')
            return false;
    }
    return points <= 1;
}

CGetGradeDlg::CGetGradeDlg(CMarkscanState& state, int questionNumber, QWidget* parent)
    : QDialog(parent), m_state(state), m_questionNumber(questionNumber)
{
    const bool korean = IsKorean();
    setWindowTitle(korean ? QStringLiteral("점수 등록") : QStringLiteral("Score registration"));
    setFixedSize(DluX(238), DluY(96));
    auto* group = new QGroupBox(this);
    group->setGeometry(DluRect(7, 3, 224, 59));
    m_prompt.setParent(this);
    m_prompt.setGeometry(DluRect(23, 17, 188, 8));
    m_prompt.setAlignment(Qt::AlignCenter);
    m_prompt.setText(QStringLiteral("50번 문제에 대한 점수를 입력하세요."));
    m_scoreLabel.setParent(this);
    m_scoreLabel.setGeometry(DluRect(78, 36, 24, 9));
    m_scoreLabel.setText(korean ? QStringLiteral("점수") : QStringLiteral("Score"));
    m_gradeEdit.setParent(this);
    m_gradeEdit.setGeometry(DluRect(107, 34, 45, 14));
    m_ok.setParent(this);
    m_ok.setGeometry(DluRect(70, 68, 50, 14));
    m_ok.setText(korean ? QStringLiteral("확인") : QStringLiteral("OK"));
    m_ok.setDefault(true);
    m_cancel.setParent(this);
    m_cancel.setGeometry(DluRect(124, 68, 50, 14));
    m_cancel.setText(korean ? QStringLiteral("취소") : QStringLiteral("Cancel"));
    connect(&m_ok, &QPushButton::clicked, this, [this] {
        if (ValidateGrade())
            done(IDOK);
    });
    connect(&m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void CGetGradeDlg::OnInitDialog()
{
    InitPrompt();
    if (const stESTIMATE_RESULTtag* row = FindTaskResult(m_state, m_questionNumber))
        m_gradeEdit.setText(QString::fromStdWString(row->grade));
    m_gradeEdit.SetAllowNegative(false);
    m_gradeEdit.setFocus();
}

void CGetGradeDlg::InitPrompt()
{
    m_prompt.setText(QString::fromStdWString(platform::FormatW(LangText(1682).c_str(), m_questionNumber)));
}

int CGetGradeDlg::DoModal()
{
    OnInitDialog();
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::Dialog;
    request.caption = windowTitle().toStdWString();
    const int result = platform::RunModal(*this, request);
    return result == IDOK ? IDOK : IDCANCEL;
}

BOOL CGetGradeDlg::ValidateGrade()
{
    const std::wstring grade = Trimmed(m_gradeEdit.text().toStdWString());
    if (grade.empty()) {
        platform::MessageBox(this, LangText(1708), L"", MB_ICONINFORMATION);
        return FALSE;
    }
    // The grade goes into a statement: it must be a number even when its question
    // cannot be found, and fit the result row.
    const stESTIMATE_DETAILtag* question = FindQuestion(m_state, m_questionNumber);
    const bool number = IsGradeText(grade) && grade.size() <= kMaxGradeChars;
    if (!question) {
        if (!number) {
            platform::MessageBox(this, LangText(1708), L"", MB_ICONINFORMATION);
            return FALSE;
        }
    } else if (!number || markscan::ReadReal(grade) > question->score) {
        platform::MessageBox(this, platform::FormatW(LangText(1709).c_str(), static_cast<double>(question->score)),
                             L"", MB_ICONINFORMATION);
        return FALSE;
    }
    m_grade = grade;
    return TRUE;
}
