#include "uploaders/sendwell/SendwellDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <filesystem>

#include "kits/reelgate/PortreeveEx.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "uikit/DragDropFiles.h"
#include "uikit/SkinTables.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/UploadProgress.h"
#include "uploaders/common/UploadRequests.h"
#include "uploaders/common/UploaderIcon.h"
#include "uploaders/common/FileNames.h"
#include "uploaders/sendwell/LocalFiles.h"
#include "uploaders/sendwell/SendwellSkin.h"

namespace {

constexpr UINT_PTR kTimerOpen = 1;
constexpr UINT kOpenDelayMs = 100;
constexpr UINT kInfoBox = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;
constexpr UINT kQuestionBox = MB_YESNO | MB_ICONQUESTION;

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

struct ButtonEntry {
    UINT id;
    const wchar_t* text;
    QRect place;
};
const ButtonEntry kButtonEntries[] = {
    {CSendwellDlg::kCloseId, L"닫기", {968, 524, 100, 28}},
    {CSendwellDlg::kRemoveLocalId, L"삭제", {290, 448, 84, 28}},
    {CSendwellDlg::kUploadId, L"<< 업로드", {430, 448, 100, 28}},
    {CSendwellDlg::kAddFilesId, L"파일추가", {20, 448, 84, 28}},
    {CSendwellDlg::kCreateFolderId, L"생성", {700, 448, 84, 28}},
    {CSendwellDlg::kAddFolderId, L"폴더추가", {110, 448, 84, 28}},
    {CSendwellDlg::kRefreshId, L"갱신", {790, 448, 84, 28}},
    {CSendwellDlg::kSelectAllId, L"모두선택", {200, 448, 84, 28}},
    {CSendwellDlg::kDeleteId, L"삭제", {880, 448, 84, 28}},
    {CSendwellDlg::kRenameId, L"수정", {970, 448, 84, 28}},
};

// Grid lines between the cells of a list.
class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xD8, 0xD8, 0xD8));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

CSendwellDlg::CSendwellDlg(const SendwellConfig& config, QWidget* parent)
    : CPlainDialog(IDD, parent), m_config(config)
{
}

CSendwellDlg::~CSendwellDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

// ---------------------------------------------------------------------------------
// Opening and closing

void CSendwellDlg::PreInitDialog()
{
    resize(1080, 566);
    setWindowTitle(QStringLiteral("동영상 파일 관리"));
    auto* localGroup = new QGroupBox(QStringLiteral("[ 등록할 동영상 파일 리스트 ]"), this);
    localGroup->setGeometry(10, 8, 530, 478);
    auto* serverGroup = new QGroupBox(QStringLiteral("[ 등록된 동영상 파일 리스트 ]"), this);
    serverGroup->setGeometry(550, 8, 520, 478);

    m_listLocal.setParent(this);
    platform::SetDlgCtrlID(&m_listLocal, kLocalListId);
    m_listLocal.setGeometry(20, 34, 510, 404);
    m_listServer.setParent(this);
    platform::SetDlgCtrlID(&m_listServer, kServerListId);
    m_listServer.setGeometry(560, 66, 500, 372);

    auto* typeLabel = new QLabel(QStringLiteral("동영상 타입 선택"), this);
    typeLabel->setGeometry(560, 34, 120, 24);
    m_comboType = new QComboBox(this);
    platform::SetDlgCtrlID(m_comboType, kVideoTypeId);
    m_comboType->setGeometry(680, 34, 240, 24);

    m_checkOriginal = new QCheckBox(QStringLiteral("Quessa 파일은 변환하지 않고 원본 파일을 사용합니다."), this);
    platform::SetDlgCtrlID(m_checkOriginal, kKeepOriginalId);
    m_checkOriginal->setGeometry(12, 494, 600, 24);
    m_progress = new QProgressBar(this);
    platform::SetDlgCtrlID(m_progress, kProgressId);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(12, 528, 940, 20);

    for (const ButtonEntry& entry : kButtonEntries) {
        auto* button = new QPushButton(Q(entry.text), this);
        button->setGeometry(entry.place);
        platform::SetDlgCtrlID(button, static_cast<int>(entry.id));
        const UINT id = entry.id;
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, id] { platform::SendMessage(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); });
        m_buttons.push_back(button);
    }
    CPlainDialog::PreInitDialog();
}

BOOL CSendwellDlg::OnInitDialog()
{
    CPlainDialog::OnInitDialog();
    m_bClosed = false;
    setWindowIcon(UploaderIcon());
    setWindowTitle(Q(m_config.questionSeq > 0
                         ? platform::FormatW(L"%s(%s)", m_config.caption.c_str(), m_config.roomName.c_str())
                         : m_config.caption));
    setAcceptDrops(true);
    Portreeve_SetServerInfo(m_config.serverAddress.c_str(), FileServerPort());
    BuildLocalList();
    BuildServerList();
    m_nListType = VideoType();
    m_sRootFolder = RootFolderOf(m_nListType);
    m_sCurFolder = m_sRootFolder;
    if (!CreateClient()) {
        Box(L"Can't connect to the COM library!", kInfoBox);
        platform::PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        return TRUE;
    }
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, kOpenDelayMs);
    UpdateButtons();
    return TRUE;
}

void CSendwellDlg::BuildLocalList()
{
    SetUpList(m_listLocal,
              {QStringLiteral("파일명"), QStringLiteral("타이틀"), QStringLiteral("크기"), QStringLiteral("생성일자"),
               QStringLiteral("상태"), QStringLiteral("전체경로")},
              {388, 0, 80, 160, 100, 0});
    m_listLocal.headerItem()->setTextAlignment(kLocalSize, Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(&m_listLocal, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

void CSendwellDlg::OnCancel()
{
    // What is already on its way may still answer after this: Box() logs it.
    m_bClosed = true;
    CPlainDialog::OnCancel();
}

void CSendwellDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    ReleaseClient();
    m_icons.Clear();
    CPlainDialog::OnDestroy();
}

LRESULT CSendwellDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam != kTimerOpen)
            break;
        platform::KillTimer(GetSafeHwnd(), kTimerOpen);
        if (m_config.questionSeq > 0) {
            AddLocalFile(m_config.questionFile);
            UpdateButtons();
        }
        if (!m_bConnected)
            OpenSession(m_config.serverAddress, FileServerPort());
        return 0;
    case WM_CLOSE: OnCancel(); return 0;
    case WM_COMMAND:
        if (CommandRefused())
            return 0;
        switch (LOWORD(wParam)) {
        case kCloseId: OnCancel(); return 0;
        case kRemoveLocalId: OnRemoveLocal(); return 0;
        case kUploadId: OnUpload(); return 0;
        case kAddFilesId: OnAddFiles(); return 0;
        case kCreateFolderId: OnCreateFolder(); return 0;
        case kAddFolderId: OnAddFolder(); return 0;
        case kRefreshId: ListOpenFolder(); return 0;
        case kSelectAllId: OnSelectAllLocal(); return 0;
        case kDeleteId: OnDelete(); return 0;
        case kRenameId: OnRename(); return 0;
        default: break;
        }
        break;
    default: break;
    }
    return CPlainDialog::WindowProc(message, wParam, lParam);
}

void CSendwellDlg::SetUpList(CListCtrlContents& list, const QStringList& headers, const std::vector<int>& widths)
{
    list.setColumnCount(static_cast<int>(headers.size()));
    list.setHeaderLabels(headers);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        list.setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
        list.setColumnHidden(c, widths[static_cast<std::size_t>(c)] == 0);
    }
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setAllColumnsShowFocus(true);
    list.setSortingEnabled(false);
    list.setItemDelegate(new GridLineDelegate(&list));
}

int CSendwellDlg::Box(const std::wstring& text, UINT style)
{
    if (m_bClosed) {
        WriteLog(L"창이 닫힌 뒤의 알림, 표시하지 않음 => %s", text.c_str());
        platform::ModalRequest closed;
        closed.kind = platform::ModalRequest::Kind::MessageBox;
        closed.style = style;
        return platform::CancelAnswer(closed);
    }
    return platform::MessageBox(this, text, m_config.caption, style);
}

QPushButton* CSendwellDlg::Button(UINT id) const
{
    return qobject_cast<QPushButton*>(platform::GetDlgItem(this, static_cast<int>(id)));
}

std::vector<int> CSendwellDlg::SelectedRows(const CListCtrlContents& list) const
{
    std::vector<int> rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        if (list.topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

bool CSendwellDlg::StartOperation(BOOL started)
{
    if (started)
        m_bBusy = 1;
    UpdateButtons();
    return started != FALSE;
}

void CSendwellDlg::UpdateButtons()
{
    const bool idle = !m_bBusy;
    const bool localSelected = !SelectedRows(m_listLocal).empty();
    const bool serverSelected = !SelectedRows(m_listServer).empty();
    const bool fileMode = m_config.questionSeq <= 0;
    const struct {
        UINT id;
        bool on;
    } states[] = {
        {kRemoveLocalId, localSelected && idle}, {kUploadId, localSelected && idle},
        {kCreateFolderId, idle},                 {kRefreshId, idle},
        {kDeleteId, serverSelected && idle},     {kRenameId, serverSelected && idle},
        {kSelectAllId, m_listLocal.topLevelItemCount() > 0 && idle},
        {kAddFilesId, fileMode},                 {kAddFolderId, fileMode},
    };
    for (const auto& state : states)
        if (QPushButton* button = Button(state.id))
            button->setEnabled(state.on);
    // The type names the root folder every running request is built on: it stays while
    // anything runs.
    if (m_comboType)
        m_comboType->setEnabled(idle && !m_bOperation);
}

void CSendwellDlg::BeginOperation()
{
    m_bOperation = true;
    m_nOperationType = m_nListType;
    m_sOperationFolder = m_sCurFolder;
    UpdateButtons();
}

void CSendwellDlg::EndOperation()
{
    m_bOperation = false;
    UpdateButtons();
}

// ---------------------------------------------------------------------------------
// The local list

std::wstring CSendwellDlg::LocalRowText(int row, int column) const
{
    const QTreeWidgetItem* item = row >= 0 ? m_listLocal.topLevelItem(row) : nullptr;
    return item ? item->text(column).toStdWString() : std::wstring();
}

bool CSendwellDlg::LocalHasTitle(const std::wstring& title) const
{
    for (int row = 0; row < m_listLocal.topLevelItemCount(); ++row)
        if (platform::EqualNoCase(TitleOf(LocalRowText(row, kLocalName)), title))
            return true;
    return false;
}

void CSendwellDlg::AddLocalFile(const std::wstring& path)
{
    if (!IsVideoExtension(ExtensionOf(path)) || LocalHasTitle(TitleOf(path)))
        return;
    const std::wstring name(platform::FileNameOf(path));
    if (HasForbiddenNameChar(name)) {
        Box(kForbiddenFileNameText, kInfoBox);
        return;
    }
    const std::filesystem::path file(platform::ToUtf8(path));
    auto* item = new QTreeWidgetItem;
    item->setText(kLocalName, Q(name));
    item->setText(kLocalSize, Q(LocalFileSizeText(file)));
    item->setTextAlignment(kLocalSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kLocalDate, Q(LocalFileDateText(file)));
    item->setText(kLocalPath, Q(path));
    m_listLocal.addTopLevelItem(item);
    UpdateButtons();
}

void CSendwellDlg::OnAddFiles()
{
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.filter = L"동영상 파일(*.*)|*.*||";
    request.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!platform::PromptFileName(this, request))
        return;
    if (request.fileNames.empty() && !request.fileName.empty())
        request.fileNames.push_back(request.fileName);
    for (const std::wstring& path : request.fileNames)
        AddLocalFile(path);
}

void CSendwellDlg::OnAddFolder()
{
    QFileDialog browser(this, QStringLiteral("폴더 선택"));
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setOption(QFileDialog::DontUseNativeDialog);
    platform::ModalRequest request;
    request.caption = L"폴더 선택";
    if (platform::RunModal(browser, request) != QDialog::Accepted || browser.selectedFiles().isEmpty())
        return;
    // Only the files directly in the folder, in name order.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(browser.selectedFiles().front().toStdString(), ec))
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        AddLocalFile(platform::FromUtf8(file.string()));
}

void CSendwellDlg::OnSelectAllLocal()
{
    m_listLocal.selectAll();
    UpdateButtons();
}

void CSendwellDlg::OnRemoveLocal()
{
    const std::vector<int> rows = SelectedRows(m_listLocal);
    if (rows.empty() || Box(L"선택하신 모든 파일을 삭제 하시겠습니까?", kQuestionBox) != IDYES)
        return;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        delete m_listLocal.takeTopLevelItem(*row);
    UpdateButtons();
}

void CSendwellDlg::OnDropFiles(const std::vector<std::wstring>& paths)
{
    if (m_config.questionSeq > 0)
        return;
    for (const std::wstring& path : paths)
        AddLocalFile(path);
}

void CSendwellDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CSendwellDlg::dropEvent(QDropEvent* event)
{
    RDragDropFiles drop(event->mimeData());
    std::vector<std::wstring> paths;
    for (std::wstring path = drop.GetNextFile(); !path.empty(); path = drop.GetNextFile())
        paths.push_back(path);
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// ---------------------------------------------------------------------------------
// Uploads

void CSendwellDlg::OnUpload()
{
    if (m_bOperation || m_bBusy)
        return;
    m_arrUploads.clear();
    for (int row : SelectedRows(m_listLocal))
        m_arrUploads.push_back(LocalRowText(row, kLocalPath));
    if (m_arrUploads.empty() || !RequireListing())
        return;
    m_skipped.clear();
    BeginOperation();
    UploadNextFile();
}

void CSendwellDlg::UploadNextFile()
{
    while (!m_arrUploads.empty()) {
        const std::wstring path = m_arrUploads.front();
        m_arrUploads.pop_front();
        const std::wstring name(platform::FileNameOf(path));
        if (ServerHasName(TitleOf(name), -1, true)) {
            WriteLog(L"업로드 요청 오류 => 이미 존재하여 업로드 하지 않았다 => 파일 명 : %s", path.c_str());
            m_skipped.push_back(name);
            continue;
        }
        if (HasForbiddenNameChar(name)) {
            WriteLog(L"업로드 요청 오류 => 특수문자를 포함하여 업로드 하지 않았다 => 파일 명 : %s", path.c_str());
            Box(kForbiddenFileNameText, kInfoBox);
            continue;
        }
        if (m_bConnected && !m_bBusy && Upload(path, m_sOperationFolder)) {
            m_sUploadFile = path;
            UpdateButtons();
            WriteLog(L"업로드 요청 => 파일 명 : %s", path.c_str());
            return;
        }
        WriteLog(L"업로드 요청 오류 => 파일 명 : %s", path.c_str());
    }
    EndOperation();
    TellSkipped();
    ListOpenFolder();
}

void CSendwellDlg::TellSkipped()
{
    if (m_skipped.empty())
        return;
    std::wstring names;
    for (const std::wstring& name : m_skipped)
        names += L"\n" + name;
    m_skipped.clear();
    Box(L"서버에 같은 이름의 파일이 있어 다음 파일을 올리지 않았습니다. 서버의 파일은 그대로 있습니다." + names, kInfoBox);
}

void CSendwellDlg::OnUploadDone(int code)
{
    if (m_progress)
        m_progress->setValue(0);
    if (code == kits::fcerror::ServerNameTaken) {
        // Someone stored a file of that name since the folder was listed: it stays, this
        // file is not sent and asks for no conversion, and the queue goes on.
        WriteLog(L"업로드 요청 오류 => 서버에 같은 이름의 파일이 생겨 업로드 하지 않았다 => 파일 명 : %s",
                 m_sUploadFile.c_str());
        m_skipped.push_back(std::wstring(platform::FileNameOf(m_sUploadFile)));
        UploadNextFile();
        return;
    }
    if (code != 0) {
        m_arrUploads.clear();
        EndOperation();
        TellSkipped();
        Box(L"파일 업로드 실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.", kInfoBox);
        return;
    }
    // The request names the folder the file went into, under the type it was sent as.
    if (RequestConvert(m_config, m_nOperationType, m_sOperationFolder, m_sUploadFile)) {
        UploadNextFile();
        return;
    }
    m_arrUploads.clear();
    EndOperation();
    TellSkipped();
    if (LastRequestOutcome() == kGateNoAnswer) {
        // The request went out whole: the server may be converting the file already, and
        // uploading it again would ask for a second conversion.
        WriteLog(L"RequestConvert 응답 없음 => 변환 요청이 처리되었을 수 있음 : %s", m_sUploadFile.c_str());
        Box(L"파일은 업로드되었으나 변환 요청에 대한 서버의 응답을 받지 못했습니다.\n"
            L"요청이 이미 처리되었을 수 있으니 다시 올리지 말고 잠시 후 목록을 확인하시기 바랍니다.",
            kInfoBox);
    } else {
        WriteLog(L"RequestConvert 오류 => 파일 업로드 실패");
        Box(L"파일 업로드 실패(E1013).\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.", kInfoBox);
    }
    ListOpenFolder();
}

// ---------------------------------------------------------------------------------
// Kit events

void CSendwellDlg::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    using namespace kits;
    CFileTransferAgent::OnTransferEvent(dispId, args);
    const int code = static_cast<int>(ArgNumber(args, 0));
    switch (dispId) {
    case fcevent::OnSessionRejected:
        Box(L"파일서버 연결실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.", kInfoBox);
        break;
    case fcevent::OnSessionOpen: ListOpenFolder(); break;
    case fcevent::OnUploadDone: OnUploadDone(code); break;
    case fcevent::OnUploadProgress:
        if (m_progress)
            m_progress->setValue(
                ProgressPercent(ArgNumber(args, 0), ArgNumber(args, 1), ArgNumber(args, 2), ArgNumber(args, 3)));
        break;
    case fcevent::OnHaveListItem: {
        const auto size = (static_cast<std::uint64_t>(ArgNumber(args, 3)) << 32) |
                          (static_cast<std::uint64_t>(ArgNumber(args, 2)) & 0xFFFFFFFFu);
        const auto time = static_cast<std::int64_t>((static_cast<std::uint64_t>(ArgNumber(args, 5)) << 32) |
                                                    (static_cast<std::uint64_t>(ArgNumber(args, 4)) & 0xFFFFFFFFu));
        AddServerItem(ArgText(args, 0), ArgNumber(args, 1) != 0, size, time);
        return;  // an entry of a running listing changes no button
    }
    case fcevent::OnListFolderDone: OnListFolderDone(code); break;
    case fcevent::OnCreateFolderDone: OnCreateFolderDone(code); break;
    case fcevent::OnRenameFolderDone: OnRenameFolderDone(code); break;
    case fcevent::OnRenameFileDone: OnRenameFileDone(code); break;
    case fcevent::OnDeleteFolderDone: OnDeleteFolderDone(code); break;
    case fcevent::OnDeleteFileDone: OnDeleteFileDone(code); break;
    default: break;
    }
    UpdateButtons();
}
