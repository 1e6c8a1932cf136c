#pragma once
// CDlgContentsList: a board's table of pages. Each row is one page of one content
// (a whiteboard page, a page of a converted document, an image, a captured web page,
// a screen capture or a note page); the rows of one content form one group. Selecting
// a row builds that page's pictures and tells the view to show it (WM_SWITCHCONTENT).
// The board list owns its items; the viewer list (viewer flag) shows the same items.
// User-interface thread only.
#include <QIcon>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentsView.h"
#include "uikit/BaseDlg.h"
#include "uikit/GroupListCtrl.h"

// The small icons of the content kinds, in kind order (bitmap 1053, white as mask).
std::vector<QIcon> ContentKindIcons();

class CDlgContentsList : public CBaseDlg, public IContentsList, private CGroupListCtrl::Host {
public:
    static constexpr UINT kTemplateId = 1091;
    static constexpr int kListControlId = 1128;
    // Context commands.
    static constexpr UINT ID_SAVE_PAGE = 32793;
    static constexpr UINT ID_DELETE_PAGE = 32788;
    static constexpr UINT ID_SAVE_DOCUMENT_JPG = 32794;
    static constexpr UINT ID_DELETE_DOCUMENT = 32784;
    static constexpr UINT ID_PRINT_DOCUMENT = 32791;
    static constexpr UINT ID_SAVE_DOCUMENT_PDF = 32797;

    // Made hidden, as a child of `parent`; InitListControl runs at once.
    CDlgContentsList(int viewerFlag, IContentsView* view, QWidget* parent);
    ~CDlgContentsList() override;

    void InitListControl();

    // Adds one row (or selects the existing row of that content and page). Always 0.
    int AddContent(IContentsView* view, const wchar_t* contentName, const wchar_t* pageName, const wchar_t* key,
                   BOOL select) override;
    // Removes the rows of a content name or a page key; 1 when rows were removed.
    int DeleteContent(const wchar_t* name, BOOL notify) override;
    int FindContentByFile(const wchar_t* path) const override;
    bool HasPage(const wchar_t* contentName, const wchar_t* pageName) const override;
    int SelectItem(int row, BOOL notify);
    int GetSelectedItem() const override;
    void SelectItemByKey(const wchar_t* text) override;
    // One "%s - %s [%d/%d]" entry per row; current is the last selected row (0 none).
    void GetContentEntries(std::vector<std::wstring>& entries, int& count, int& current) const override;
    // -1 toggles, 0 list mode, 1 thumbnail mode, anything else nothing.
    void ShowThumbnails(int mode);
    void ConfirmDeleteItem(int row);
    int NextWhiteboardPageNo() const override;
    int LastWhiteboardPageNo() const;
    void ReloadPageImage() override;
    void CopyFromList(CDlgContentsList* boardList);
    void FreeAllItems();

    // The page builders with this list's page colour.
    int BuildImagePage(stCONTENT_ITEM& item);
    void FinishPagePicture(stCONTENT_ITEM& item) override;
    int BuildWhiteboardPage(stCONTENT_ITEM& item);
    int BuildNotePage(stCONTENT_ITEM& item, std::wstring_view templateName);

    std::wstring PageDisplayText(std::wstring_view pageName, bool force) const;

    // The item's pictures were drawn on from outside its views (a page's ink put back):
    // the views showing it show it again.
    void PagePicturesChanged(stCONTENT_ITEM& item) { PictureCame(item, false); }

    stCONTENT_ITEM* GetCurrentItem() const override { return m_current; }
    stCONTENT_ITEM* GetItem(int row) const;
    int GetItemCount() const;
    int GetViewMode() const { return m_viewMode; }
    int IsViewerList() const { return m_viewerFlag; }
    COLORREF GetPageColour() const override { return m_pageColour; }
    void SetPageColour(COLORREF colour) override { m_pageColour = colour; }
    int GetScreenCaptureCount() const { return m_screenCaptureCount; }
    // Advances the screen-capture counter and returns its new value.
    int NextScreenCaptureNo() override { return ++m_screenCaptureCount; }
    QWidget* ListWidget() override { return this; }
    void SetListInput(bool enabled) override;
    void SetMirrorList(CDlgContentsList* mirror) { m_mirror = mirror; }
    CGroupListCtrl& ListCtrl() { return *m_list; }
    const QIcon& KindIcon(int kind) const;
    const QImage& Tile(int index) const;
    int GetContextMenuTarget() const { return m_contextTarget; }

    // The module-wide current items of the board list and the viewer list.
    static stCONTENT_ITEM* BoardCurrentItem();
    static stCONTENT_ITEM* ViewerCurrentItem();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // CGroupListCtrl::Host
    BOOL IsCheckListMode() const override { return m_viewerFlag != 0; }
    void SetContextMenuIndex(int index) override { m_contextTarget = index; }
    BOOL IsEstimateMode() const override;
    BOOL GetRowNames(LPARAM itemData, std::wstring& fileName, std::wstring& pageName) const override;

    void OnItemChanged(int row, bool wasSelected, bool isSelected, bool checkChanged);
    int FindItem(std::wstring_view contentName, std::wstring_view pageName) const;
    // The key under which FindItem knows a row: the same for every row IsSameRow matches.
    static std::wstring RowKey(std::wstring_view contentName, std::wstring_view pageName);
    // After rows went: the keys are gathered again when next needed.
    void ForgetRowKeys();
    void SelectRowQuietly(int row);
    std::unique_ptr<stCONTENT_ITEM> CreateThumbnailItem(const std::wstring& key);
    // Decodes the picture's tile on a worker thread; it takes tile `index`'s place.
    void DecodeTileApart(const QString& file, QSize size, int index);
    void PlaceTile(int index, std::uint64_t tiles, const QImage& tile);
    QIcon RowImage(const stCONTENT_ITEM& item) const;
    // Adds the item's row at the end, in its content's group; its row index.
    int AppendRow(stCONTENT_ITEM* item, const std::wstring& rowText);
    void BuildPageImages(stCONTENT_ITEM& item);
    // Starts the decode of an image page's picture on a worker thread when the picture
    // is too large to decode between two frames. False when the page is built here.
    bool DecodePageApart(stCONTENT_ITEM& item);
    void PlacePagePicture(stCONTENT_ITEM* item, const std::shared_ptr<stCONTENT_ITEM::PictureDecode>& decode,
                          const QSize& pageSize, QImage picture);
    // The item's page image is in: the views showing it show it.
    void PictureCame(stCONTENT_ITEM& item, bool newLayer);
    bool HasRowOf(const stCONTENT_ITEM* item) const;
    void FreeItem(stCONTENT_ITEM* item);
    stCONTENT_ITEM*& ModuleCurrent();
    stCONTENT_ITEM* OtherListCurrent() const;
    void OnDeleteDocument();
    void SendToView(UINT message, WPARAM wParam, LPARAM lParam) const;

    int m_viewerFlag;
    IContentsView* m_view;
    HWND m_viewWindow;
    CGroupListCtrl* m_list = nullptr;
    stCONTENT_ITEM* m_current = nullptr;
    std::vector<std::unique_ptr<stCONTENT_ITEM>> m_owned;  // board list only
    std::vector<QIcon> m_kindIcons;
    std::vector<QImage> m_tiles;  // tile 0 is the whiteboard preview
    std::uint64_t m_tileSet = 0;  // counts the times m_tiles was started anew
    std::unordered_set<int> m_placedTiles;  // tiles come whose rows still show the plain one
    int m_screenCaptureCount = 0;
    int m_viewMode = 1;  // 1 list, 0 thumbnails
    BOOL m_notify = TRUE;
    CDlgContentsList* m_mirror = nullptr;
    COLORREF m_pageColour = 0xFFFFFF;
    int m_contextTarget = -1;
    // How many rows have each RowKey; gathered on the first look after rows went.
    mutable std::unordered_map<std::wstring, int> m_rowKeys;
    mutable bool m_rowKeysKnown = false;
};

// Waits until every decode started for a list has ended (their pictures are handed to
// the lists by the event loop afterwards).
void WaitForContentsDecodes();
// Called on the page decoding thread as the decode of a page's picture begins, with the
// page's key; none by default. A decode skipped because its page was left before it began
// calls nothing. A test holds a decode here to see which pages the thread takes after it,
// which no load of the machine changes.
using PageDecodeObserver = std::function<void(const std::wstring& key)>;
void SetPageDecodeObserver(PageDecodeObserver observer);

// A board's contents list for its canvas, made hidden as a child of `parent`.
IContentsList* MakeBoardContentsList(IContentsView& view, QWidget* parent);
// The board's contents list behind a canvas's list; null for none or another kind.
CDlgContentsList* ContentsListOf(IContentsList* list);
