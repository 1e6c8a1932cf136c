#include "slatehall/contents/DlgContentsList.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RegularQFile.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/contents/PageBuilder.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

constexpr UINT kTextCaption = 1005;
constexpr UINT kTextPageFormat = 1009;
constexpr UINT kTextDeletePage = 1054;
constexpr UINT kTextDeleteDocument = 1055;
constexpr UINT kTextDeleteWhiteboard = 1056;
constexpr int kSmallIcon = 16;
// A page of up to a whiteboard page's pixels is made and its picture painted within a
// frame or two; a larger one is made on a worker thread. The page counts, not the
// picture: a narrow picture thousands of pixels tall (a spreadsheet's sheet on one
// page) is a page a whiteboard page wide and as tall, many times the picture's pixels.
constexpr qint64 kPixelsDecodedHere = qint64{kWhiteboardPageSize.width()} * kWhiteboardPageSize.height();

stCONTENT_ITEM* g_boardCurrent = nullptr;
stCONTENT_ITEM* g_viewerCurrent = nullptr;

bool IsBlankContent(std::wstring_view contentName, const wchar_t* key)
{
    return contentName == kContentWhiteboard || !key || !*key || IsNoteTemplate(contentName) ||
           contentName == kContentFlash;
}

// The whiteboard preview, scaled into a white tile; a plain white tile without it.
QImage WhiteboardTile()
{
    QImage tile(kThumbnailTile, kThumbnailTile, QImage::Format_RGB32);
    tile.fill(Qt::white);
    // The skin folder's name is matched without regard to case, as the file system
    // of the original host does.
    QDir program(QString::fromStdString(platform::MovableProgramFolder()));
    QString skins = QStringLiteral("Skins");
    for (const QString& entry : program.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.compare(skins, Qt::CaseInsensitive) == 0)
            skins = entry;
    }
    const QImage preview(program.filePath(skins + QStringLiteral("/icon/whiteboard_preview.png")));
    if (!preview.isNull()) {
        QPainter dc(&tile);
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        dc.drawImage(QRect(0, 0, kThumbnailTile, kThumbnailTile), preview);
    }
    return tile;
}

QIcon KindIconFrom(const QImage& strip, int index)
{
    if (strip.isNull() || strip.width() < (index + 1) * kSmallIcon)
        return {};
    QImage icon = strip.copy(index * kSmallIcon, 0, kSmallIcon, kSmallIcon).convertToFormat(QImage::Format_ARGB32);
    // White is the strip's mask colour.
    for (int y = 0; y < icon.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
        }
    }
    return QIcon(QPixmap::fromImage(icon));
}

// The list's text: black while it takes clicks, grey while it ignores them.
constexpr COLORREF kListTextEnabled = 0x000000;
constexpr COLORREF kListTextDisabled = 0xC8C8C8;

// The observer of page decodes (SetPageDecodeObserver); `g_pageDecodeObserved` says one
// is set, so a decode without one takes no lock.
std::mutex g_pageDecodeObserverLock;
PageDecodeObserver g_pageDecodeObserver;
std::atomic<bool> g_pageDecodeObserved{false};

// Tells the observer, when one is set, that the decode of `key`'s picture begins.
void PageDecodeBegins(const std::wstring& key)
{
    if (!g_pageDecodeObserved.load(std::memory_order_acquire))
        return;
    PageDecodeObserver observer;
    {
        const std::lock_guard<std::mutex> lock(g_pageDecodeObserverLock);
        observer = g_pageDecodeObserver;
    }
    if (observer)
        observer(key);
}

// The threads that decode pictures for the lists, never the process's global pool: Qt
// paints and converts a large picture in parts on the global pool and waits for them, on
// the board's thread too, so a paint there would wait behind every decode queued before
// it (seconds while a person pages through large pages, or while a long document's tiles
// come). Page pictures have a thread of their own, one decode at a time, as each holds its
// picture twice while it is painted: a person paging quickly through large pages leaves
// decodes no longer wanted, which are skipped, not run side by side. Tiles share a few.
// Both pools belong to the application and end with it.
QThreadPool& DecodePool(bool pagePictures)
{
    static QPointer<QThreadPool> pages;
    static QPointer<QThreadPool> tiles;
    if (!pages || !tiles) {
        pages = new QThreadPool(qApp);
        pages->setMaxThreadCount(1);
        tiles = new QThreadPool(qApp);
        tiles->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    }
    return pagePictures ? *pages : *tiles;
}

// Runs `make` on a thread of `pool` and hands what it made to `take` on the interface
// thread, while the list lives; `make` answering nothing hands nothing.
template <typename Make, typename Take>
void MakeApart(CDlgContentsList* target, QThreadPool& pool, Make make, Take take)
{
    QPointer<CDlgContentsList> list(target);
    pool.start(
        [list, make, take] {
            std::optional<QImage> made = make();
            // An application that is ending (its pools wait for their decodes) takes nothing.
            QCoreApplication* app = QCoreApplication::instance();
            if (!made || !app)
                return;
            QMetaObject::invokeMethod(
                app,
                [list, take, picture = std::move(*made)] {
                    if (list)
                        take(*list, picture);
                },
                Qt::QueuedConnection);
        });
}

}  // namespace

std::vector<QIcon> ContentKindIcons()
{
    const QImage strip = LoadBitmapResource(kBitmapContentKinds);
    std::vector<QIcon> icons;
    for (int i = 0; i < kContentKindCount; ++i)
        icons.push_back(KindIconFrom(strip, i));
    return icons;
}

CDlgContentsList::CDlgContentsList(int viewerFlag, IContentsView* view, QWidget* parent)
    : CBaseDlg(kTemplateId, parent),
      m_viewerFlag(viewerFlag),
      m_view(view),
      m_viewWindow(view ? view->GetViewWindow() : HWND())
{
    setWindowFlags(Qt::Widget);
    m_list = new CGroupListCtrl(this);
    platform::SetDlgCtrlID(m_list, kListControlId);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->PreSubclassWindow(this);
    m_list->SetRowStateHandler([this](int row, bool was, bool is, bool check) { OnItemChanged(row, was, is, check); });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // Rows carry their index in the user role; group headers carry none.
        const QVariant row = item->data(0, Qt::UserRole);
        if (row.isValid())
            SendToView(WM_RESENDSUBVIEW, static_cast<WPARAM>(row.toInt()), 0);
    });
    InitListControl();
    hide();
}

CDlgContentsList::~CDlgContentsList()
{
    m_list->SetRowStateHandler({});
    if (m_viewerFlag) {
        g_viewerCurrent = nullptr;
    } else {
        FreeAllItems();
        if (m_mirror)
            m_mirror->FreeAllItems();
        g_boardCurrent = nullptr;
    }
}

stCONTENT_ITEM* CDlgContentsList::BoardCurrentItem() { return g_boardCurrent; }
stCONTENT_ITEM* CDlgContentsList::ViewerCurrentItem() { return g_viewerCurrent; }
stCONTENT_ITEM*& CDlgContentsList::ModuleCurrent() { return m_viewerFlag ? g_viewerCurrent : g_boardCurrent; }
stCONTENT_ITEM* CDlgContentsList::OtherListCurrent() const { return m_viewerFlag ? g_boardCurrent : g_viewerCurrent; }

void CDlgContentsList::InitListControl()
{
    m_kindIcons = ContentKindIcons();
    m_tiles.clear();
    ++m_tileSet;
    m_tiles.push_back(WhiteboardTile());
    m_list->InsertColumn(0, QStringLiteral("Content"), 100);
    m_list->InsertColumn(1, QStringLiteral("Group"), 0);
    m_list->setColumnHidden(1, true);
    m_list->header()->hide();
    m_viewMode = 1;
    m_list->SetImageSize(QSize(kSmallIcon, kSmallIcon));
}

void CDlgContentsList::resizeEvent(QResizeEvent* event)
{
    CBaseDlg::resizeEvent(event);
    if (m_list)
        m_list->setColumnWidth(0, std::max(0, event->size().width() - 23));
}

const QIcon& CDlgContentsList::KindIcon(int kind) const
{
    static const QIcon none;
    return kind >= 0 && kind < static_cast<int>(m_kindIcons.size()) ? m_kindIcons[static_cast<std::size_t>(kind)] : none;
}

const QImage& CDlgContentsList::Tile(int index) const
{
    static const QImage none;
    return index >= 0 && index < static_cast<int>(m_tiles.size()) ? m_tiles[static_cast<std::size_t>(index)] : none;
}

stCONTENT_ITEM* CDlgContentsList::GetItem(int row) const
{
    return reinterpret_cast<stCONTENT_ITEM*>(m_list->GetItemData(row));
}

int CDlgContentsList::GetItemCount() const { return m_list->GetItemCount(); }

BOOL CDlgContentsList::IsEstimateMode() const { return GetBoardSettings().estimateMode; }

BOOL CDlgContentsList::GetRowNames(LPARAM itemData, std::wstring& fileName, std::wstring& pageName) const
{
    const auto* item = reinterpret_cast<const stCONTENT_ITEM*>(itemData);
    if (!item)
        return FALSE;
    fileName = item->contentName;
    pageName = item->pageName;
    return TRUE;
}

void CDlgContentsList::SendToView(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (m_viewWindow)
        platform::SendMessage(m_viewWindow, message, wParam, lParam);
}

std::wstring CDlgContentsList::PageDisplayText(std::wstring_view pageName, bool force) const
{
    return ::PageDisplayText(pageName, force, GetBoardSettings().pageTitle, LangText(kTextPageFormat));
}

std::wstring CDlgContentsList::RowKey(std::wstring_view contentName, std::wstring_view pageName)
{
    // As IsSameRow compares: the content's file name without regard to case, the page's
    // file name exactly.
    return platform::FoldNoCase(platform::FileNameOf(contentName)) + L'\n' +
           std::wstring(platform::FileNameOf(pageName));
}

void CDlgContentsList::ForgetRowKeys()
{
    m_rowKeys.clear();
    m_rowKeysKnown = false;
}

int CDlgContentsList::FindItem(std::wstring_view contentName, std::wstring_view pageName) const
{
    // A page is looked for each time one is added: the keys of the rows answer "none"
    // at once, so that a long document's pages do not each go through all the rows.
    if (!m_rowKeysKnown) {
        for (int row = 0; row < GetItemCount(); ++row) {
            if (const stCONTENT_ITEM* item = GetItem(row))
                ++m_rowKeys[RowKey(item->contentName, item->pageName)];
        }
        m_rowKeysKnown = true;
    }
    if (!m_rowKeys.contains(RowKey(contentName, pageName)))
        return -1;
    for (int row = 0; row < GetItemCount(); ++row) {
        const stCONTENT_ITEM* item = GetItem(row);
        if (item && IsSameRow(*item, contentName, pageName))
            return row;
    }
    return -1;
}

bool CDlgContentsList::HasPage(const wchar_t* contentName, const wchar_t* pageName) const
{
    return FindItem(contentName ? contentName : L"", pageName ? pageName : L"") >= 0;
}

// Selects a row; a selection the list makes itself is not shared with the room unless
// that row was already the selected one.
void CDlgContentsList::SelectRowQuietly(int row)
{
    if (!m_list->IsRowSelected(row))
        m_notify = FALSE;
    m_list->SelectRow(row);
    m_list->EnsureVisible(row);
}

std::unique_ptr<stCONTENT_ITEM> CDlgContentsList::CreateThumbnailItem(const std::wstring& key)
{
    const QString file = QString::fromStdWString(key);
    // The picture lies where the person put it: only a regular file is read, and a FIFO
    // planted at the name gives no row (never waited on).
    platform::RegularImageReader reader(file);
    const QSize size = reader->canRead() ? reader->size() : QSize();
    auto item = std::make_unique<stCONTENT_ITEM>();
    // A picture whose header gives its size and whose pixels fit the reader's memory
    // limit is a row at once, with a plain tile; its tile is decoded off the interface
    // thread, straight at the tile's size, and replaces the plain one when it comes. A
    // page of thousands of pixels a side would otherwise hold the board for a fraction
    // of a second each, and a long document's pages for seconds.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    if (size.isValid() && !size.isEmpty() && (limit <= 0 || qint64(size.width()) * size.height() * 4 <= limit)) {
        QImage plain(kThumbnailTile, kThumbnailTile, QImage::Format_RGB32);
        plain.fill(Qt::white);
        m_tiles.push_back(plain);
        item->thumbnail = static_cast<int>(m_tiles.size()) - 1;
        DecodeTileApart(file, size, item->thumbnail);
        return item;
    }
    // Formats that give their size only by decoding, and pictures that cannot be read
    // (those give no row), are read here.
    const QImage tile = MakeThumbnailTile(ReadPageFile(reader.Reader()));
    if (tile.isNull())
        return nullptr;
    m_tiles.push_back(tile);
    item->thumbnail = static_cast<int>(m_tiles.size()) - 1;
    return item;
}

void CDlgContentsList::DecodeTileApart(const QString& file, QSize size, int index)
{
    const std::uint64_t tiles = m_tileSet;
    MakeApart(
        this, DecodePool(false),
        [file, size]() -> std::optional<QImage> {
            platform::RegularImageReader reader(file);
            reader->setScaledSize(ThumbnailSize(size));
            QImage tile = MakeThumbnailTile(ReadPageFile(reader.Reader()));
            if (tile.isNull())
                return std::nullopt;  // the plain tile stays
            return tile;
        },
        [index, tiles](CDlgContentsList& list, QImage tile) { list.PlaceTile(index, tiles, tile); });
}

void CDlgContentsList::PlaceTile(int index, std::uint64_t tiles, const QImage& tile)
{
    // Tiles decoded for a list since cleared have no place.
    if (tiles != m_tileSet || index <= 0 || index >= static_cast<int>(m_tiles.size()))
        return;
    m_tiles[static_cast<std::size_t>(index)] = tile;
    // Rows show their tiles only in the thumbnail view; those of the tiles that came are
    // renewed in one pass over the rows, however many came since the last.
    if (m_viewMode != 0)
        return;
    m_placedTiles.insert(index);
    if (m_placedTiles.size() > 1)
        return;
    QTimer::singleShot(0, this, [this] {
        for (int row = 0; row < GetItemCount(); ++row) {
            const stCONTENT_ITEM* item = GetItem(row);
            if (item && m_placedTiles.contains(item->thumbnail))
                m_list->SetItemImage(row, RowImage(*item));
        }
        m_placedTiles.clear();
    });
}

QIcon CDlgContentsList::RowImage(const stCONTENT_ITEM& item) const
{
    if (m_viewMode == 1)
        return KindIcon(item.kind);
    const bool blank = item.contentName == kContentWhiteboard || IsNoteTemplate(item.contentName);
    return QIcon(QPixmap::fromImage(Tile(blank ? 0 : item.thumbnail)));
}

int CDlgContentsList::AppendRow(stCONTENT_ITEM* item, const std::wstring& rowText)
{
    const QString group = QString::fromStdWString(item->contentName);
    if (m_rowKeysKnown)
        ++m_rowKeys[RowKey(item->contentName, item->pageName)];
    const int row = m_list->InsertItem(m_list->GetItemCount(), QString::fromStdWString(rowText));
    m_list->SetItemData(row, reinterpret_cast<LPARAM>(item));
    m_list->SetItemText(row, 1, group);
    m_list->SetItemImage(row, RowImage(*item));
    // The row joins its content's group (found or added after the others): the other
    // rows stay where they are, so a long document's pages each cost the same.
    const int groupId = m_list->AddGroup(group);
    if (groupId >= 0)
        m_list->SetItemGroupId(row, groupId);
    else
        m_list->GroupByColumn(1);
    return row;
}

int CDlgContentsList::AddContent(IContentsView* view, const wchar_t* contentName, const wchar_t* pageName,
                                 const wchar_t* key, BOOL select)
{
    const std::wstring content = contentName ? contentName : L"";
    const std::wstring page = pageName ? pageName : L"";
    const int existing = FindItem(content, page);
    if (existing >= 0) {
        if (select)
            SelectRowQuietly(existing);
        return 0;
    }

    std::unique_ptr<stCONTENT_ITEM> item;
    if (IsBlankContent(content, key))
        item = std::make_unique<stCONTENT_ITEM>();
    else
        item = CreateThumbnailItem(key);
    if (!item)
        return 0;
    item->view = view ? view->GetViewWindow() : m_viewWindow;
    item->viewerCheck = 0;
    item->kind = KindForNewRow(content);

    std::wstring rowText;
    if (page.empty())
        rowText = L"no name";
    else if (item->kind == KIND_WEBPAGE || item->kind == KIND_IMAGE)
        rowText = page;
    else
        rowText = PageDisplayText(page, item->kind == KIND_WHITEBOARD);
    if (content == kContentScreenCapture)
        m_screenCaptureCount = NumberOfLastThree(rowText);

    item->contentName = CutContentText(platform::FileNameOf(content));
    item->pageName = CutContentText(page);
    item->key = CutContentText(key ? key : L"");

    stCONTENT_ITEM* raw = item.get();
    m_owned.push_back(std::move(item));
    const int row = AppendRow(raw, rowText);
    if (select)
        SelectRowQuietly(row);
    m_list->SortRows();

    if (m_mirror) {
        m_mirror->setUpdatesEnabled(false);
        m_mirror->AppendRow(raw, rowText);
        const int row = m_mirror->GetItemCount() - 1;
        m_mirror->m_list->SetCheck(row, TRUE);
        raw->viewerCheck = 1;
        m_mirror->m_list->SortRows();
        m_mirror->setUpdatesEnabled(true);
    }
    return 0;
}

void CDlgContentsList::BuildPageImages(stCONTENT_ITEM& item)
{
    if (platform::EqualNoCase(item.contentName, kContentWhiteboard))
        BuildWhiteboardPage(item);
    else if (IsNoteTemplate(item.contentName))
        BuildNotePage(item, item.contentName);
    else if (!DecodePageApart(item))
        BuildImagePage(item);
}

bool CDlgContentsList::DecodePageApart(stCONTENT_ITEM& item)
{
    if (item.decoding)
        return true;  // under way already, for the other list
    if (item.pageImage || !item.view || !platform::IsWindow(item.view))
        return false;
    const QString file = QString::fromStdWString(item.key);
    platform::RegularImageReader reader(file);
    reader->setAutoTransform(false);
    const QSize size = reader->canRead() ? reader->size() : QSize();
    if (!size.isValid())
        return false;
    const QSize pageSize = ImagePageSize(size);
    if (qint64{pageSize.width()} * pageSize.height() <= kPixelsDecodedHere)
        return false;
    // Until the picture comes the page has no layer: it shows empty and takes no input
    // of its own, while objects from the room are kept in its drawing list. A layer in
    // the page colour would cost as much to make as the picture itself here.
    auto decode = std::make_shared<stCONTENT_ITEM::PictureDecode>();
    item.decoding = decode;
    stCONTENT_ITEM* target = &item;
    const COLORREF colour = m_pageColour;
    // On its own thread, never behind the tiles: the page is what the user looks at.
    MakeApart(
        this, DecodePool(true),
        [decode, key = item.key, file, pageSize, colour]() -> std::optional<QImage> {
            if (!decode->wanted)
                return std::nullopt;
            PageDecodeBegins(key);
            QImage picture = ImagePagePicture(file, pageSize, colour);
            if (!decode->wanted)
                return std::nullopt;
            return picture;
        },
        [target, decode, pageSize](CDlgContentsList& list, QImage picture) {
            list.PlacePagePicture(target, decode, pageSize, std::move(picture));
        });
    return true;
}

bool CDlgContentsList::HasRowOf(const stCONTENT_ITEM* item) const
{
    for (int row = 0; row < GetItemCount(); ++row) {
        if (GetItem(row) == item)
            return true;
    }
    return false;
}

void CDlgContentsList::PlacePagePicture(stCONTENT_ITEM* item,
                                        const std::shared_ptr<stCONTENT_ITEM::PictureDecode>& decode,
                                        const QSize& pageSize, QImage picture)
{
    // Only a row still in the list that still waits for this very decode takes it: the
    // row's pictures were freed, or the row went, since it started.
    if (!HasRowOf(item) || item->decoding != decode)
        return;
    item->decoding.reset();
    if (picture.isNull()) {
        TellPageTooLarge(this, pageSize);
        return;
    }
    const bool newLayer = !item->pageLayer;
    SetPagePicture(*item, std::move(picture));
    PictureCame(*item, newLayer);
}

void CDlgContentsList::FinishPagePicture(stCONTENT_ITEM& item)
{
    if (!item.decoding)
        return;
    item.decoding->wanted = false;
    item.decoding.reset();
    const bool newLayer = !item.pageLayer;
    BuildImagePage(item);
    if (item.pageLayer)
        PictureCame(item, newLayer);
}

void CDlgContentsList::PictureCame(stCONTENT_ITEM& item, bool newLayer)
{
    std::vector<HWND> views{m_viewWindow, item.view};
    if (m_mirror)
        views.push_back(m_mirror->m_viewWindow);
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i] && std::find(views.begin(), views.begin() + i, views[i]) == views.begin() + i)
            platform::SendMessage(views[i], WM_PAGEPICTURE, newLayer ? 1 : 0, reinterpret_cast<LPARAM>(&item));
    }
}

int CDlgContentsList::BuildImagePage(stCONTENT_ITEM& item) { return ::BuildImagePage(item, m_pageColour, this); }
int CDlgContentsList::BuildWhiteboardPage(stCONTENT_ITEM& item)
{
    return ::BuildWhiteboardPage(item, m_pageColour, this);
}
int CDlgContentsList::BuildNotePage(stCONTENT_ITEM& item, std::wstring_view templateName)
{
    return ::BuildNotePage(item, templateName, m_pageColour, this);
}

void CDlgContentsList::OnItemChanged(int row, bool wasSelected, bool isSelected, bool checkChanged)
{
    if (row < 0)
        return;
    stCONTENT_ITEM* item = GetItem(row);
    if (!checkChanged && !wasSelected && isSelected) {
        if (item && item != m_current) {
            if (m_current && m_current != OtherListCurrent())
                m_current->FreePageImages(m_current->modified != 0);
            BuildPageImages(*item);
            m_current = item;
            ModuleCurrent() = item;
            SendToView(WM_SWITCHCONTENT, 0, reinterpret_cast<LPARAM>(item));
            if (m_notify && !m_viewerFlag)
                SendToView(WM_SWITCHCONTENT, 1, reinterpret_cast<LPARAM>(item));
        }
        m_notify = TRUE;
        return;
    }
    if (m_viewerFlag && checkChanged && item) {
        item->viewerCheck = m_list->GetCheck(row) ? 1 : 0;
        if (m_list->IsRowSelected(row) && m_view && m_view->GetViewWidget())
            m_view->GetViewWidget()->update();
    }
}

int CDlgContentsList::SelectItem(int row, BOOL notify)
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    m_notify = notify;
    if (m_list->IsRowSelected(row))
        m_notify = TRUE;  // no change follows to reset it
    m_list->SelectRow(row);
    return 1;
}

int CDlgContentsList::GetSelectedItem() const { return m_list->GetNextSelectedRow(-1); }

void CDlgContentsList::SelectItemByKey(const wchar_t* text)
{
    const std::wstring_view key = text ? text : L"";
    for (int row = 0; row < GetItemCount(); ++row) {
        const stCONTENT_ITEM* item = GetItem(row);
        if (item && platform::EqualNoCase(item->key, key)) {
            m_list->SelectRow(row);
            return;
        }
    }
}

int CDlgContentsList::FindContentByFile(const wchar_t* path) const
{
    const std::wstring_view name = platform::FileNameOf(std::wstring_view(path ? path : L""));
    for (int row = 0; row < GetItemCount(); ++row) {
        const stCONTENT_ITEM* item = GetItem(row);
        if (!item)
            continue;
        if (platform::FileNameOf(std::wstring_view(item->contentName)) == name ||
            platform::FileNameOf(std::wstring_view(item->pageName)) == name)
            return 1;
    }
    return 0;
}

void CDlgContentsList::GetContentEntries(std::vector<std::wstring>& entries, int& count, int& current) const
{
    entries.clear();
    count = GetItemCount();
    current = 0;
    for (int row = 0; row < count; ++row) {
        const stCONTENT_ITEM* item = GetItem(row);
        entries.push_back(platform::FormatW(L"%s - %s [%d/%d]", item ? item->contentName.c_str() : L"",
                                            item ? item->pageName.c_str() : L"", row + 1, count));
        if (m_list->IsRowSelected(row))
            current = row;
    }
}

void CDlgContentsList::ShowThumbnails(int mode)
{
    if (mode == -1)
        m_viewMode = m_viewMode == 1 ? 0 : 1;
    else if (mode == 0)
        m_viewMode = 1;
    else if (mode == 1)
        m_viewMode = 0;
    else
        return;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (const stCONTENT_ITEM* item = GetItem(row))
            m_list->SetItemImage(row, RowImage(*item));
    }
    m_list->SetImageSize(m_viewMode == 1 ? QSize(kSmallIcon, kSmallIcon) : QSize(kThumbnailTile, kThumbnailTile));
}

void CDlgContentsList::ConfirmDeleteItem(int row)
{
    const stCONTENT_ITEM* item = GetItem(row);
    if (row < 0 || row >= GetItemCount() || !item)
        return;
    const std::wstring text = platform::FormatW(LangText(kTextDeletePage).c_str(), item->pageName.c_str());
    const std::wstring caption = LangText(kTextCaption);
    CCustMessageBox box(this, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    if (box.DoModal() == IDNO)
        return;
    const std::wstring key = item->key;
    DeleteContent(key.c_str(), TRUE);
    m_list->GroupByColumn(1);
}

int CDlgContentsList::NextWhiteboardPageNo() const
{
    std::vector<const stCONTENT_ITEM*> items;
    for (int row = 0; row < GetItemCount(); ++row)
        items.push_back(GetItem(row));
    return ::NextWhiteboardPageNo(items);
}

int CDlgContentsList::LastWhiteboardPageNo() const
{
    std::vector<const stCONTENT_ITEM*> items;
    for (int row = 0; row < GetItemCount(); ++row)
        items.push_back(GetItem(row));
    return ::LastWhiteboardPageNo(items);
}

void CDlgContentsList::ReloadPageImage()
{
    if (!m_current)
        return;
    m_current->FreePageImages();
    BuildPageImages(*m_current);
}

void CDlgContentsList::FreeItem(stCONTENT_ITEM* item)
{
    if (!item)
        return;
    if (m_current == item) {
        m_current = nullptr;
        if (ModuleCurrent() == item)
            ModuleCurrent() = nullptr;
    }
    const auto it = std::find_if(m_owned.begin(), m_owned.end(), [item](const auto& owned) { return owned.get() == item; });
    if (it != m_owned.end())
        m_owned.erase(it);
}

void CDlgContentsList::FreeAllItems()
{
    m_current = nullptr;
    ModuleCurrent() = nullptr;
    m_list->DeleteAllItems();
    ForgetRowKeys();
    m_owned.clear();
    m_list->GroupByColumn(1);
}

int CDlgContentsList::DeleteContent(const wchar_t* name, BOOL notify)
{
    const std::wstring n(platform::FileNameOf(std::wstring_view(name ? name : L"")));
    const int count = GetItemCount();
    int noted = std::max(GetSelectedItem(), 0);
    std::vector<bool> marked(static_cast<std::size_t>(count), false);
    bool byContent = false;
    int markedCount = 0;
    for (int row = 0; row < count; ++row) {
        const stCONTENT_ITEM* item = GetItem(row);
        if (!item)
            continue;
        bool mark = false;
        if (platform::FileNameOf(std::wstring_view(item->key)) == n) {
            mark = true;
        } else if (platform::FileNameOf(std::wstring_view(item->contentName)) == n) {
            // The whiteboard's first page stays when the whiteboard is deleted by name.
            mark = !(n == kContentWhiteboard && platform::FileNameOf(std::wstring_view(item->pageName)) == PageName(1));
            byContent = byContent || mark;
        }
        if (!mark)
            continue;
        marked[static_cast<std::size_t>(row)] = true;
        ++markedCount;
        if (row == noted)
            noted = row + 1;
    }

    IContentFileServer* server = m_view ? m_view->GetFileServer() : nullptr;
    for (int row = 0; row < count; ++row) {
        const stCONTENT_ITEM* item = GetItem(row);
        if (!marked[static_cast<std::size_t>(row)] || !item || !server || !GetBoardSettings().docOpenFile)
            continue;
        if (item->contentName == kContentScreenCapture || item->contentName == kContentWebpage)
            server->NotifyDocOpenFile(0, item->key);
        else if (item->contentName == kContentImage)
            server->NotifyDocOpenFile(0, item->pageName);
    }
    if (markedCount == 0)
        return 0;

    // The row shown next. A row that is about to go is never chosen: the view would
    // keep a freed page.
    if (markedCount < count) {
        if (noted >= count)
            noted = 0;
        while (noted < count && marked[static_cast<std::size_t>(noted)])
            ++noted;
        if (noted < count && !m_list->IsRowSelected(noted)) {
            m_notify = notify;
            m_list->SelectRow(noted);
        }
    }

    std::vector<stCONTENT_ITEM*> gone;
    for (int row = 0, deleted = 0; row < count; ++row) {
        if (!marked[static_cast<std::size_t>(row)])
            continue;
        gone.push_back(GetItem(row - deleted));
        m_list->DeleteItem(row - deleted);
        ++deleted;
    }
    ForgetRowKeys();
    bool currentGone = false;
    for (stCONTENT_ITEM* item : gone) {
        if (!m_viewerFlag) {
            if (m_view)
                RemovePageDrawing(m_view->GetBoardId().c_str(), item->key.c_str());
            item->FreePageImages();
            if (m_mirror)
                m_mirror->DeleteContent(name, notify);
            currentGone = currentGone || item == m_current;
            FreeItem(item);
        } else if (item == m_current) {
            m_current = nullptr;
            ModuleCurrent() = nullptr;
            currentGone = true;
        }
    }
    m_list->GroupByColumn(1);
    // Every row went: the view lets go of the page it showed.
    if (currentGone)
        SendToView(WM_SWITCHCONTENT, 0, 0);

    if (notify && !m_viewerFlag) {
        if (server && server->HasUploadLink() && server->DropQueuedUploads(n))
            QThread::msleep(100);
        if (GetBoardSettings().project != kProjectSubViews && m_view)
            m_view->SendContentPacket(
                platform::FormatW(L"%d%c%s%c%s%c%s", 2, 1, n.c_str(), 1, n.c_str(), 1, n.c_str()));
    }
    if (!m_viewerFlag && server) {
        if (byContent)
            server->DocShareFileDelete(n);
        else
            server->DocShareFileDeletePage(n);
    }
    return 1;
}

void CDlgContentsList::CopyFromList(CDlgContentsList* boardList)
{
    if (!boardList || !m_viewerFlag)
        return;
    m_list->DeleteAllItems();
    ForgetRowKeys();
    for (int row = 0; row < boardList->GetItemCount(); ++row) {
        stCONTENT_ITEM* item = boardList->GetItem(row);
        if (!item)
            continue;
        AppendRow(item, boardList->m_list->GetItemText(row, 0).toStdWString());
        item->viewerCheck = 1;
        m_list->SetCheck(GetItemCount() - 1, TRUE);
    }
    // The board's view mode (list or thumbnails) carries over with its rows.
    ShowThumbnails(boardList->m_viewMode == 1 ? 0 : 1);
    m_list->GroupByColumn(1);
    m_list->SortRows();
    // The first page shows at once; a viewer's choice is never shared with the room.
    if (GetItemCount() > 0)
        SelectItem(0, FALSE);
}

void CDlgContentsList::OnDeleteDocument()
{
    if (m_contextTarget < 0)
        return;
    const std::wstring name = m_list->GetGroupHeaderText(m_contextTarget).toStdWString();
    const std::wstring text = name == kContentWhiteboard
                                  ? LangText(kTextDeleteWhiteboard)
                                  : platform::FormatW(LangText(kTextDeleteDocument).c_str(), name.c_str());
    const std::wstring caption = LangText(kTextCaption);
    CCustMessageBox box(this, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    if (box.DoModal() == IDNO)
        return;
    DeleteContent(name.c_str(), TRUE);
    m_list->GroupByColumn(1);
    const bool boardContent = name == kContentWhiteboard || IsNoteTemplate(name) || name == kContentImage ||
                              name == kContentWebpage || name == kContentScreenCapture;
    IContentFileServer* server = m_view ? m_view->GetFileServer() : nullptr;
    if (!boardContent && server && GetBoardSettings().docOpenFile)
        server->NotifyDocOpenFile(0, name);
}

BOOL CDlgContentsList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_viewerFlag)
        return CBaseDlg::OnCommand(wParam, lParam);
    IDocumentOutput* output = m_view ? m_view->GetDocumentOutput() : nullptr;
    const auto groupName = [this] { return m_list->GetGroupHeaderText(m_contextTarget).toStdWString(); };
    switch (LOWORD(wParam)) {
    case ID_SAVE_PAGE:
        if (output)
            output->SavePageAs();
        return TRUE;
    case ID_DELETE_PAGE:
        ConfirmDeleteItem(m_contextTarget);
        return TRUE;
    case ID_SAVE_DOCUMENT_JPG:
        if (output && m_contextTarget >= 0)
            output->SaveDocumentAsJpg(groupName());
        return TRUE;
    case ID_DELETE_DOCUMENT:
        OnDeleteDocument();
        return TRUE;
    case ID_PRINT_DOCUMENT:
        if (output && m_contextTarget >= 0)
            output->PrintDocument(groupName());
        return TRUE;
    case ID_SAVE_DOCUMENT_PDF:
        if (output && m_contextTarget >= 0)
            output->SaveDocumentAsPdf(groupName());
        return TRUE;
    default:
        return CBaseDlg::OnCommand(wParam, lParam);
    }
}

void CDlgContentsList::SetListInput(bool enabled)
{
    m_list->SetInputEnabled(enabled);
    const COLORREF text = enabled ? kListTextEnabled : kListTextDisabled;
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Text, QColor(text & 0xFF, (text >> 8) & 0xFF, (text >> 16) & 0xFF));
    m_list->setPalette(palette);
}

void SetPageDecodeObserver(PageDecodeObserver observer)
{
    const std::lock_guard<std::mutex> lock(g_pageDecodeObserverLock);
    g_pageDecodeObserved.store(static_cast<bool>(observer), std::memory_order_release);
    g_pageDecodeObserver = std::move(observer);
}

void WaitForContentsDecodes()
{
    // A tile's decode never starts a page's, nor the other way round.
    DecodePool(true).waitForDone();
    DecodePool(false).waitForDone();
}

IContentsList* MakeBoardContentsList(IContentsView& view, QWidget* parent)
{
    return new CDlgContentsList(FALSE, &view, parent);
}

CDlgContentsList* ContentsListOf(IContentsList* list) { return dynamic_cast<CDlgContentsList*>(list); }
