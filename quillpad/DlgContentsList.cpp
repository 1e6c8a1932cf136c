#include "quillpad/DlgContentsList.h"

#include <QBitmap>
#include <QHeaderView>
#include <QPixmap>
#include <QResizeEvent>

#include <array>
#include <utility>

#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/ui/Window.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/QuillpadSkin.h"
#include "uikit/GroupListCtrl.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kTextBoardEssays = 1689;
constexpr UINT kTextLocalDocuments = 1690;
constexpr int kIconSize = 16;
constexpr int kListMargin = 23;

// Extensions that share another kind's icon.
constexpr std::array<std::pair<const wchar_t*, const wchar_t*>, 6> kKindAliases = {{
    {L"rtf", L"doc"},
    {L"pptx", L"ppt"},
    {L"xlsx", L"xls"},
    {L"docx", L"doc"},
    {L"dwg", L"image"},
    {L"gul", L"hwp"},
}};

}  // namespace

std::wstring_view KindOfExtension(std::wstring_view extension)
{
    for (const auto& [from, to] : kKindAliases)
        if (platform::EqualNoCase(extension, from))
            return to;
    return extension;
}

std::vector<QIcon> ContentKindIcons()
{
    const QImage strip = LoadBitmapResource(kBitmapQuillpadKinds);
    std::vector<QIcon> icons;
    for (int i = 0; i < static_cast<int>(std::size(kContentKindNames)); ++i) {
        if (strip.width() < (i + 1) * kIconSize) {
            icons.emplace_back();
            continue;
        }
        QPixmap frame = QPixmap::fromImage(strip.copy(i * kIconSize, 0, kIconSize, kIconSize));
        frame.setMask(frame.createMaskFromColor(Qt::white));
        icons.emplace_back(frame);
    }
    return icons;
}

int GetKindIconIndex(std::wstring_view path)
{
    std::wstring_view name = platform::FileNameOf(path);
    const auto dot = name.rfind(L'.');
    const std::wstring_view kind = KindOfExtension(dot == std::wstring_view::npos ? name : name.substr(dot + 1));
    for (std::size_t i = 0; i < std::size(kContentKindNames); ++i)
        if (platform::EqualNoCase(kind, kContentKindNames[i]))
            return static_cast<int>(i);
    return kUnknownKind;
}

std::wstring GetDocumentGroupName(int documentType, const std::wstring& userName)
{
    const std::wstring format = LangText(documentType == kDocLocal ? kTextLocalDocuments : kTextBoardEssays);
    if (format.empty())
        return format;
    return platform::FormatW(format.c_str(), userName.c_str());
}

CDlgContentsList::CDlgContentsList(QWidget* parent, std::function<void(const std::wstring&)> openListed)
    : QWidget(parent), m_openListed(std::move(openListed)), m_list(new CGroupListCtrl(this))
{
    platform::SetDlgCtrlID(m_list, kListId);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // Rows carry their index in the user role; group headers carry none.
        const QVariant row = item->data(0, Qt::UserRole);
        if (row.isValid())
            OpenRow(row.toInt());
    });
    InitList();
}

CDlgContentsList::~CDlgContentsList() = default;

void CDlgContentsList::InitList()
{
    m_kindIcons = ContentKindIcons();
    m_list->InsertColumn(0, QStringLiteral("Content"), 100);
    m_list->InsertColumn(1, QStringLiteral("Group"), 0);
    m_list->setColumnHidden(1, true);
    m_list->header()->hide();
    m_list->SetImageSize(QSize(kIconSize, kIconSize));
}

void CDlgContentsList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_list->setGeometry(m_list->x(), m_list->y(), event->size().width(), event->size().height());
    m_list->setColumnWidth(0, std::max(0, event->size().width() - kListMargin));
}

int CDlgContentsList::AddDocument(const std::wstring& path, int documentType)
{
    const QString caption = QString::fromStdWString(GetDocumentGroupName(documentType, Quillpad().userName));
    const int kind = GetKindIconIndex(path);
    const int row = m_list->InsertItem(m_list->GetItemCount(), QString::fromStdWString(std::wstring(platform::FileNameOf(path))));
    if (row < 0)
        return -1;
    m_list->SetItemText(row, 1, caption);
    m_list->SetItemImage(row, m_kindIcons[static_cast<std::size_t>(kind)]);
    m_list->GroupByColumn(1);
    m_list->SelectRow(row);
    m_rowKinds.resize(static_cast<std::size_t>(row) + 1, kUnknownKind);
    m_rowKinds[static_cast<std::size_t>(row)] = kind;
    return row;
}

int CDlgContentsList::RowKind(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rowKinds.size()) ? m_rowKinds[static_cast<std::size_t>(row)] : -1;
}

void CDlgContentsList::OpenRow(int row)
{
    if (row < 0 || row >= m_list->GetItemCount() || !m_openListed)
        return;
    m_openListed(m_list->GetItemText(row, 0).toStdWString());
}
