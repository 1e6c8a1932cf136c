#include "quillpad/CreatePaperDlg.h"

#include <QLabel>

#include "kits/typeshift/Typeshift.h"
#include "platform/Locale.h"
#include "platform/ui/Window.h"
#include "quillpad/QuillpadModule.h"

namespace {

constexpr DWORD kImeMode = 8;
constexpr wchar_t kNoTitle[] = L"논술 제목을 입력하십시오.";

// The dialog's texts: Korean, and English for an English user interface.
struct DialogTexts {
    const char16_t* caption;
    const char16_t* prompt;
    const char16_t* papers[3];
    const char16_t* noBackground;
    const char16_t* ok;
    const char16_t* cancel;
};

constexpr DialogTexts kKorean = {u"논술 작성",
                                 u"논술 제목을 입력하십시요.",
                                 {u"200자 원고지", u"400자 원고지", u"1000자 원고지"},
                                 u"원고지 배경을 사용하지 않습니다.",
                                 u"확인",
                                 u"취소"};
constexpr DialogTexts kEnglish = {u"Create Essay",
                                  u"Please enter the title of the essay.",
                                  {u"200 characters manuscript paper", u"400 characters manuscript paper.",
                                   u"1000 characters manuscript paper."},
                                  u"Do not use the background of the manuscript paper.",
                                  u"OK",
                                  u"Cancel"};

const DialogTexts& Texts()
{
    constexpr WORD kEnglishLanguage = 0x09;
    return PRIMARYLANGID(platform::GetThreadUILanguage()) == kEnglishLanguage ? kEnglish : kKorean;
}

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

}  // namespace

void CEditCommon::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Typeshift_SetIMEMode(platform::HandleOf(this), kImeMode, 0, FALSE);
}

CCreatePaperDlg::CCreatePaperDlg(QWidget* parent) : CResizableDialogEx(IDD, parent) {}

CCreatePaperDlg::~CCreatePaperDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
}

void CCreatePaperDlg::PreInitDialog()
{
    const DialogTexts& texts = Texts();
    setWindowTitle(Q(texts.caption));
    resize(380, 226);
    m_rcCaption = RECT{14, 6, 366, 28};
    m_captionFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    auto* prompt = new QLabel(Q(texts.prompt), this);
    prompt->setGeometry(14, 36, 350, 20);
    m_title = new CEditCommon(this);
    platform::SetDlgCtrlID(m_title, kTitleId);
    m_title->setGeometry(14, 60, 350, 24);
    const UINT ids[3] = {kPaper200Id, kPaper400Id, kPaper1000Id};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(Q(texts.papers[i]), this);
        platform::SetDlgCtrlID(button, static_cast<int>(ids[i]));
        button->setGeometry(14, 94 + i * 24, 350, 22);
        m_papers[static_cast<std::size_t>(i)] = button;
    }
    m_papers[0]->setChecked(true);
    // Offered as the dialog always offered it; nothing reads it.
    m_noBackground = new QCheckBox(Q(texts.noBackground), this);
    platform::SetDlgCtrlID(m_noBackground, kNoBackgroundId);
    m_noBackground->setGeometry(14, 166, 350, 22);
    m_ok = new QPushButton(Q(texts.ok), this);
    m_ok->setGeometry(200, 194, 80, 26);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(Q(texts.cancel), this);
    m_cancel->setGeometry(284, 194, 80, 26);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    m_title->setFocus();
    CResizableDialogEx::PreInitDialog();
}

void CCreatePaperDlg::OnOK()
{
    m_sTitle = m_title ? m_title->text().trimmed().toStdWString() : std::wstring();
    m_nPaperType = m_papers[1] && m_papers[1]->isChecked() ? 1 : (m_papers[2] && m_papers[2]->isChecked() ? 2 : 0);
    if (m_sTitle.empty()) {
        ShowQuillpadBox(this, kNoTitle);
        return;
    }
    EndDialog(IDOK);
}

void CCreatePaperDlg::OnCancel() { EndDialog(IDCANCEL); }
