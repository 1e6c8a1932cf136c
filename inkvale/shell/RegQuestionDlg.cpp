#include "inkvale/shell/RegQuestionDlg.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>

#include "ftp/ferrowire/Ferrowire.h"
#include "inkvale/shell/BoardHostPages.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/FtpAccounts.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/ui/MessageBoxes.h"
#include "inkvale/ui/WaitDlg.h"
#include "net/portreeve/Portreeve.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Sync.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/RegularQFile.h"
#include "platform/ui/Window.h"
#include "uikit/FileRoutines.h"
#include "uikit/Language.h"

namespace {

constexpr const wchar_t* kNoTitle = L"제목을 입력하세요.";
constexpr const wchar_t* kNoText = L"질문 내용을 입력하세요.";
constexpr const wchar_t* kNoImage =
    L"질문 이미지가 없습니다.\n[보드영역 캡처] 버튼을 클릭하여 질문 이미지를 생성하세요.";
constexpr const wchar_t* kImageUploadFailed = L"질문 이미지 업로드 실패.";
constexpr const wchar_t* kRegisterFailed = L"질문 등록 실패.";
constexpr UINT kUploadingText = 29002;
constexpr UINT kNoSiteText = 1605;
constexpr UINT kNoCategoriesText = 1606;
constexpr std::size_t kRemotePathChars = 260;
// How many numbered names a question picture tries when its name is taken.
constexpr int kMaxQuestionImageNumber = 20;
constexpr LANGID kKorean = 1042;

struct RegLabels {
    const wchar_t* category;
    const wchar_t* title;
    const wchar_t* byText;
    const wchar_t* byImage;
    const wchar_t* capture;
    const wchar_t* ok;
    const wchar_t* cancel;
};
constexpr RegLabels kKoreanLabels{L"질문 과목 선택 - 궁금하신 과목을 선택해 주세요.", L"질문 제목 - 문제의 단원을 적어주세요.",
                                  L"텍스트로 질문", L"이미지로 질문", L"질문 이미지(보드영역) 캡처", L"확인", L"취소"};
constexpr RegLabels kEnglishLabels{L"Select asked question. Please select the questions subject.",
                                   L"The title of question-Please write the unit of the problem.", L"Question by text",
                                   L"Question by image", L"Question image(boare image) capture", L"OK", L"Cancel"};

QString Q(const wchar_t* text) { return QString::fromWCharArray(text); }

template <typename W>
W* Place(W* widget, int id, int x, int y, int w, int h)
{
    widget->setGeometry(x, y, w, h);
    platform::SetDlgCtrlID(widget, id);
    return widget;
}

}  // namespace

CRegQuestionDlg::CRegQuestionDlg(ShellContext& context, QWidget* parent)
    : CResizableDialogEx(IDD, parent ? parent : static_cast<QWidget*>(context.mainDlg)), m_context(context)
{
}

CRegQuestionDlg::~CRegQuestionDlg() = default;

void CRegQuestionDlg::PreInitDialog()
{
    const RegLabels& labels = UILanguageId() == kKorean ? kKoreanLabels : kEnglishLabels;
    resize(520, 560);
    setWindowTitle(Q(labels.title).section(QLatin1Char('-'), 0, 0).trimmed());
    m_rcCaption = RECT{0, 0, 0, 0};  // the title is the frame's; nothing drawn inside
    auto* categoryLabel = new QLabel(Q(labels.category), this);
    categoryLabel->setGeometry(16, 12, 488, 20);
    m_category = Place(new QComboBox(this), IDC_REGQ_CATEGORY, 16, 34, 488, 26);
    auto* titleLabel = new QLabel(Q(labels.title), this);
    titleLabel->setGeometry(16, 70, 488, 20);
    m_title = Place(new QLineEdit(this), IDC_REGQ_TITLE, 16, 92, 488, 26);
    m_byText = Place(new QRadioButton(Q(labels.byText), this), IDC_REGQ_BY_TEXT, 16, 130, 200, 22);
    m_byImage = Place(new QRadioButton(Q(labels.byImage), this), IDC_REGQ_BY_IMAGE, 260, 130, 200, 22);
    m_text = Place(new QPlainTextEdit(this), IDC_REGQ_TEXT, 16, 158, 488, 100);
    auto* capture = Place(new QPushButton(Q(labels.capture), this), IDC_REGQ_CAPTURE, 16, 268, 488, 28);
    m_previewArea = Place(new QWidget(this), IDC_REGQ_PREVIEW, 16, 304, 488, 200);
    m_previewArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* ok = Place(new QPushButton(Q(labels.ok), this), IDC_REGQ_REGISTER, 300, 516, 100, 30);
    auto* cancel = Place(new QPushButton(Q(labels.cancel), this), IDCANCEL, 404, 516, 100, 30);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    capture->setAutoDefault(false);
    const auto command = [this](int id) { return [this, id] { OnCommand(static_cast<WPARAM>(id), 0); }; };
    connect(capture, &QPushButton::clicked, this, command(IDC_REGQ_CAPTURE));
    connect(ok, &QPushButton::clicked, this, command(IDC_REGQ_REGISTER));
    connect(cancel, &QPushButton::clicked, this, command(IDCANCEL));
    connect(m_byText, &QRadioButton::toggled, this, [this] { UpdateTextEdit(); });
    CResizableDialogEx::PreInitDialog();
}

BOOL CRegQuestionDlg::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();
    FillCategories();
    m_byText->setChecked(true);
    UpdateTextEdit();
    return TRUE;
}

// Only leaves are offered; a "/QCI:" leaf is chosen and fixed.
void CRegQuestionDlg::FillCategories()
{
    const int preset = m_context.Config().m_nQuestionCategory;
    int presetIndex = -1;
    for (const stQUESTION_CATEGORYtag& leaf : m_context.categories.Leaves()) {
        if (leaf.id == preset && presetIndex < 0)
            presetIndex = m_category->count();
        m_category->addItem(QString::fromStdWString(leaf.name.str()), leaf.id);
    }
    m_category->setCurrentIndex(presetIndex >= 0 ? presetIndex : 0);
    m_category->setEnabled(presetIndex < 0);
}

void CRegQuestionDlg::UpdateTextEdit() { m_text->setEnabled(m_byText->isChecked()); }

void CRegQuestionDlg::OnOK() {}

void CRegQuestionDlg::OnCancel() { EndDialog(IDCANCEL); }

BOOL CRegQuestionDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_REGQ_CAPTURE:
        CaptureBoardImage();
        return TRUE;
    case IDC_REGQ_REGISTER:
        if (OnRegister())
            EndDialog(IDOK);
        return TRUE;
    default:
        return CResizableDialogEx::OnCommand(wParam, lParam);
    }
}

void CRegQuestionDlg::CaptureBoardImage()
{
    // The picture of the person's board stays theirs until the question is sent.
    const std::wstring folder = GetPersonalTempFolder(L"Images");
    m_imagePath.clear();
    if (folder.empty())
        return;
    const std::wstring file = folder + L"/temp_" + std::to_wstring(platform::GetTickCount()) + L".jpg";
    if (!m_context.BoardPages().SaveCurrentPage(file) || !platform::MakeFilePrivate(platform::ToUtf8(file)))
        return;
    m_preview = platform::ReadRegularImage(QString::fromStdWString(file));
    if (!m_preview.isNull())
        m_imagePath = file;
    update();
}

void CRegQuestionDlg::paintEvent(QPaintEvent* event)
{
    CResizableDialogEx::paintEvent(event);
    if (m_preview.isNull() || !m_previewArea)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    painter.drawImage(m_previewArea->geometry(), m_preview);
}

void CRegQuestionDlg::ShowInfo(const wchar_t* text) { ShowInfoMessageBox(text, L"", this); }

int CRegQuestionDlg::OnRegister()
{
    const CClientConfig& config = m_context.Config();
    const int categoryId = m_category->currentData().toInt();
    const std::wstring title = m_title->text().trimmed().toStdWString();
    if (title.empty()) {
        ShowInfo(kNoTitle);
        return 0;
    }
    std::wstring text;
    std::wstring serverImage;
    const wchar_t* kind = L"t";
    if (m_byText->isChecked()) {
        text = m_text->toPlainText().trimmed().toStdWString();
        if (text.empty()) {
            ShowInfo(kNoText);
            return 0;
        }
    } else {
        if (m_imagePath.empty() || !std::filesystem::is_regular_file(platform::ToUtf8(m_imagePath))) {
            ShowInfo(kNoImage);
            return 0;
        }
        if (!UploadQuestionImage(m_context, this, m_imagePath, serverImage)) {
            ShowInfo(kImageUploadFailed);
            return 0;
        }
        kind = L"i";
    }
    if (!Portreeve_AddQuestionInfo(config.m_szSiteCode.c_str(), title.c_str(), text.c_str(), serverImage.c_str(), kind,
                                   config.m_nAcademyId, categoryId, config.m_szUserId.c_str(), config.m_szUserName.c_str())) {
        ShowInfo(kRegisterFailed);
        return 0;
    }
    return 1;
}

int UploadQuestionImage(ShellContext& context, QWidget* owner, const std::wstring& localImage, std::wstring& serverPath)
{
    CWaitDlg wait(static_cast<int>(kUploadingText), owner);
    PumpMessages();
    // The question folder is the whole site's: a picture's name starts with the id of
    // the person who stores it, and a name that is taken there gets the next number.
    const std::wstring local(platform::FileNameOf(localImage));
    const std::size_t dot = local.rfind(L'.');
    const std::wstring stem = context.Config().m_szUserId.str() + L"_" + local.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : local.substr(dot);
    const FtpServerAccount account =
        SiteFtpAccount(context.Config().m_szSiteFtpHost.str(), context.Config().m_nSiteFtpPort);
    void* connection = Ferrowire_Connect(account.host.c_str(), account.port, account.user.c_str(),
                                         account.password.c_str(), 0);
    if (!connection)
        return 0;
    int uploaded = 0;
    for (int number = 1; number <= kMaxQuestionImageNumber && !uploaded; ++number) {
        const std::wstring name = number == 1 ? stem + extension : platform::FormatW(L"%s-%d%s", stem.c_str(), number,
                                                                                     extension.c_str());
        const std::wstring remote = std::wstring(kQuestionImageServerFolder) + L"/" + name;
        // A name that is no plain file name, or a path too long, would store elsewhere.
        if (!platform::IsSafeName(name) || remote.size() >= kRemotePathChars)
            break;
        uploaded = Ferrowire_Upload(connection, localImage.c_str(), remote.c_str());
        if (uploaded)
            serverPath = L"/" + remote;
        else if (!Ferrowire_NameTaken(connection))
            break;
    }
    Ferrowire_Disconnect(connection);
    return uploaded ? 1 : 0;
}

void ShowRegQuestionDialog(ShellContext& context)
{
    const CClientConfig& config = context.Config();
    if (config.m_szSiteCode.empty() || config.m_nAcademyId <= 0) {
        ShellMessageBox(context, ShellText(kNoSiteText), MB_ICONINFORMATION);
        return;
    }
    if (!context.categories.LoadCategories(config.m_szSiteCode.str())) {
        ShellMessageBox(context, ShellText(kNoCategoriesText), MB_ICONINFORMATION);
        return;
    }
    CRegQuestionDlg dlg(context);
    dlg.DoModal();
}
