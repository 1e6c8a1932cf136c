#include "quillpad/DlgBoardContainer.h"

#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>

#include "hwp/sheetwell/Sheetwell.h"
#include "platform/PathText.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "quillpad/CreatePaperDlg.h"
#include "quillpad/DlgContentsList.h"
#include "quillpad/OpenDocuments.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/paper/PaperBack.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/paper/PaperViewer.h"
#include "uikit/DFVCtrl.h"
#include "uikit/FileRoutines.h"

namespace {

constexpr UINT kPaperViewResource = 30002;
constexpr wchar_t kAlreadyOpen[] = L"이미 열려있는 문서입니다.";
constexpr wchar_t kAddFailed[] = L"문서추가 실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr wchar_t kBadTitle[] = L"논술 제목에 쓸 수 없는 문자가 있습니다.";
constexpr int kShowNormal = 5;

// The HWP template of a paper type, in the program's data folder.
std::wstring HwpTemplate(int paperType)
{
    const wchar_t* name = paperType == 0 ? L"W_200.wdt" : (paperType == 1 ? L"W_400.wdt" : L"W_1000.wdt");
    return GetModuleFolder() + L"data/" + name;
}

bool CopyOver(const std::wstring& from, const std::wstring& to)
{
    QFile::remove(QString::fromStdWString(to));
    return QFile::copy(QString::fromStdWString(from), QString::fromStdWString(to));
}

bool PaperMode() { return Quillpad().boardType != kBoardTypeHwp; }

}  // namespace

CDlgBoardContainer::CDlgBoardContainer(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

CDlgBoardContainer::~CDlgBoardContainer()
{
    const std::wstring work = GetBoardTempFolder();
    if (!work.empty())
        DeleteFolderTree(work.c_str());
    delete m_list.data();
    delete m_docHost;
    m_docHost = nullptr;
    m_viewer = nullptr;
    Sheetwell_Delete();
}

BOOL CDlgBoardContainer::Create()
{
    CreateViews();
    if (!PaperMode())
        Sheetwell_ShowWindow(0);
    return TRUE;
}

void CDlgBoardContainer::CreateViews()
{
    m_docHost = new CDFVCtrl(
        [this] {
            return std::make_unique<CDFVDocTemplate>(
                kPaperViewResource, [] { return std::make_unique<CDocumentEx>(); }, [] { return new CDFVFrameWnd; },
                [this](QWidget* parent) {
                    m_viewer = new CPaperViewer(parent);
                    return m_viewer;
                });
        },
        this);
    platform::SetDlgCtrlID(m_docHost, kDocHostId);
    m_docHost->setGeometry(rect());
    m_docHost->show();
    if (!m_docHost->CreateInWindow(this))
        m_viewer = nullptr;
    m_docHost->hide();
    // Without the word processor the essays are written on the paper for the rest of
    // the process.
    if (!PaperMode() && (!Sheetwell_IsInstalledHWP() || !Sheetwell_Create(RECT{}, this)))
        Quillpad().boardType = kBoardTypePaper;
    if (PaperMode())
        m_docHost->show();
}

CPaperBack* CDlgBoardContainer::Paper() const { return m_viewer ? m_viewer->PaperBack() : nullptr; }

void CDlgBoardContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_docHost)
        m_docHost->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CDlgBoardContainer::SetBoardArea(QWidget* parent, const RECT* rect)
{
    if (parent) {
        m_boardParent = parent;
        const bool visible = isVisible();
        setParent(parent);
        setVisible(visible);
    }
    if (rect) {
        m_boardRect = *rect;
        setGeometry(platform::ToQRect(*rect));
        update();
        MoveHwpWindow();
    }
}

void CDlgBoardContainer::SetListArea(QWidget* parent, const RECT* rect)
{
    if (!parent)
        return;
    m_listParent = parent;
    if (rect)
        m_listRect = *rect;
    if (!m_list) {
        m_list = new CDlgContentsList(parent, [this](const std::wstring& name) { OpenListedDocument(name); });
        m_list->show();
    }
    const bool visible = m_list->isVisible();
    m_list->setParent(parent);
    m_list->setVisible(visible);
    if (rect)
        m_list->setGeometry(platform::ToQRect(*rect));
}

RECT CDlgBoardContainer::ScreenRect() const
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    return RECT{topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height()};
}

void CDlgBoardContainer::MoveHwpWindow()
{
    if (!PaperMode())
        Sheetwell_MoveWindow(ScreenRect());
}

void CDlgBoardContainer::ShowHwpWindow()
{
    if (PaperMode())
        return;
    Sheetwell_MoveWindow(ScreenRect());
    Sheetwell_ShowWindow(kShowNormal);
}

int CDlgBoardContainer::DoDocControlCommand(int command)
{
    switch (command) {
    case WRITING_TOOL_NEW_ESSAY: CreateNewEssay(); break;
    case WRITING_TOOL_SAVE: SaveCurrentEssay(); break;
    default: break;
    }
    return 1;
}

std::wstring CDlgBoardContainer::NewEssayPath(const std::wstring& title, int paperType) const
{
    const std::wstring folder = GetWritingTempFolder();
    if (folder.empty())
        return {};
    return folder + L"/" + title + L"_" + std::to_wstring(paperType) + (PaperMode() ? L".rtf" : L".hwp");
}

void CDlgBoardContainer::CreateNewEssay()
{
    if (!m_viewer)
        return;
    SaveCurrentEssay();
    CCreatePaperDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The title names a file in the user's folder: one name, nothing else.
    if (!platform::IsSafeName(dialog.m_sTitle)) {
        ShowQuillpadBox(this, kBadTitle);
        return;
    }
    const std::wstring path = NewEssayPath(dialog.m_sTitle, dialog.m_nPaperType);
    if (path.empty()) {
        ShowQuillpadBox(this, kAddFailed);
        return;
    }
    const QString file = QString::fromStdWString(path);
    if (QFileInfo::exists(file)) {
        const QString backup = file + QStringLiteral("_bak");
        QFile::remove(backup);
        QFile::rename(file, backup);
    }
    if (!PaperMode())
        CopyOver(HwpTemplate(dialog.m_nPaperType), path);
    AddEssayDocument(path, kDocBoardEssay);
}

std::optional<std::wstring> CDlgBoardContainer::SaveCurrentEssay()
{
    if (!PaperMode()) {
        if (!Sheetwell_IsOpened() || !Sheetwell_Save() || Sheetwell_GetDocType() == kDocLocal)
            return std::nullopt;
        const wchar_t* path = Sheetwell_GetFilePath();
        return path ? std::optional<std::wstring>(path) : std::nullopt;
    }
    CPaperBack* paper = Paper();
    if (!paper || !paper->IsOpen() || !paper->IsModified())
        return std::nullopt;
    // The mark stays: every later save writes and uploads again.
    if (!paper->Edit()->SaveRtf(paper->Path()))
        return std::nullopt;
    return paper->Path();
}

void CDlgBoardContainer::AddEssayDocument(const std::wstring& path, int documentType)
{
    OpenDocumentList& documents = OpenDocuments();
    if (documents.ContainsPath(path)) {
        ShowQuillpadBox(this, kAlreadyOpen);
        return;
    }
    int row = -1;
    if (m_list) {
        row = m_list->AddDocument(path, documentType);
        if (row < 0) {
            ShowQuillpadBox(this, kAddFailed);
            return;
        }
    }
    if (!documents.Add({Quillpad().userId, path, row, documentType})) {
        ShowQuillpadBox(this, kAddFailed);
        return;
    }
    OpenDocument(path, documentType);
}

void CDlgBoardContainer::OpenDocument(const std::wstring& path, int documentType)
{
    if (PaperMode()) {
        if (m_viewer)
            m_viewer->OpenPaperFile(path);
    } else {
        Sheetwell_Open(path.c_str(), documentType);
    }
    PostWritingEvent(WRITING_EVENT_OPENED);
}

void CDlgBoardContainer::OpenListedDocument(const std::wstring& fileName)
{
    const OpenDocumentRecord* record = OpenDocuments().FindByFileName(fileName);
    if (record)
        OpenDocument(record->path, record->documentType);
}
