#include "tools/gallery/GalleryWindow.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>

#include "uikit/UiKit.h"

namespace {

constexpr int kSheetWidth = 1320;
constexpr COLORREF kTextInk = RGB(51, 51, 51);
constexpr COLORREF kFieldBorder = RGB(200, 207, 219);

// The folder name popup of the board: caption, a labelled field, OK and Cancel, and
// the close button, placed by the board's layout rows 4119 to 4122.
class FolderNamePopup : public CCommonPopup {
public:
    explicit FolderNamePopup(QWidget* parent) : CCommonPopup(1007, parent) {}

protected:
    void PreInitDialog() override
    {
        const SkinLayoutItem& row = GetSkinLayout(4119);
        SetTitleTextColor(row.captionColour, row.captionColour2);
        setWindowTitle(QStringLiteral("새 폴더 만들기"));
        resize(row.cx, row.cy + 20);
        const RECT client{0, 0, width(), height()};
        const QFont font = *GetSkinFont(0).font;
        const auto button = [&](CGdipButtonStyle& b, int id, const QString& text) {
            const SkinLayoutItem& r = GetSkinLayout(id);
            b.Create(text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, this, static_cast<UINT>(id));
            b.setFont(font);
            b.SetImage(r.bitmap, r.frames);
            b.SizeToImage();
            const RECT at = CalcAnchoredRect(client, r);
            b.move(at.left, at.top + 20);
        };
        button(m_close, 4120, {});
        m_close.move(m_close.x(), m_close.y() - 20);
        m_close.SetToolTipText(LangQString(286));
        button(m_ok, 4121, LangQString(272));
        button(m_cancel, 4122, LangQString(254));
        m_label.Create(QStringLiteral("폴더 이름"), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {20, 50, 90, 74}, this, 0xFFFF);
        m_label.setFont(font);
        m_label.SetTextAlign(0);
        m_label.SetTextColor(kTextInk);
        m_field.Create(QString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {92, 48, width() - 20, 76}, this, 0xFFFE);
        m_field.SetBackground(CStaticColorEx::kFrameRect, RGB(255, 255, 255), kFieldBorder);
        m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, {97, 52, width() - 25, 72}, this, 1001);
        m_edit.setFont(font);
        m_edit.SetBackgroundColor(RGB(255, 255, 255));
        m_edit.setPlainText(QStringLiteral("3학년 2반 수업 자료"));
        CCommonPopup::PreInitDialog();
    }

private:
    CGdipButtonStyle m_close;
    CGdipButtonStyle m_ok;
    CGdipButtonStyle m_cancel;
    CStaticColorEx m_label;
    CStaticColorEx m_field;
    CRichEditCtrlEx m_edit;
};

}  // namespace

GalleryWindow::GalleryWindow() : GallerySheet(QStringLiteral("UI kit gallery"), {3, 2, 0})
{
    int y = 64;
    BuildMessageBoxes(y);
    BuildPopupColourAndFonts(y);
    BuildButtons(y);
    BuildTextsAndEdits(y);
    BuildListAndBackgrounds(y);
    resize(kSheetWidth, y + kMargin);
}

void GalleryWindow::BuildMessageBoxes(int& y)
{
    AddSection(QStringLiteral("Message boxes"), {kMargin, y});
    y += 30;
    const std::vector<BoxSample> boxes = {
        {L"저장하지 않은 판서가 있습니다.\n지금 저장하시겠습니까?", L"판서 저장", MB_YESNO | MB_ICONQUESTION},
        {L"문서를 변환하지 못했습니다.\n다시 시도하시겠습니까?", L"문서 변환", MB_RETRYCANCEL | MB_ICONWARNING | MB_HELP},
        {L"페이지를 이미지로 저장했습니다.", L"내보내기", MB_OK | MB_ICONINFORMATION},
        {L"서버에 연결할 수 없습니다.", L"연결", MB_OKCANCEL | MB_ICONSTOP},
    };
    AddMessageBoxes(boxes, kSheetWidth, y);
}

void GalleryWindow::BuildPopupColourAndFonts(int& y)
{
    const int top = y;
    AddSection(QStringLiteral("Popup dialog"), {kMargin, top});
    auto* popup = Embedded(new FolderNamePopup(this));
    popup->move(kMargin, top + 30);
    AddSample(QStringLiteral("popup dialog"), popup);

    // The colour picker: the button, and its popup as it looks open.
    const int colourX = kMargin + popup->width() + 2 * kGap;
    AddSection(QStringLiteral("Colour picker"), {colourX, top});
    auto* colour = new CColorButton;
    colour->LoadBitmaps(kBitmapColorButton, 4, TRUE);
    colour->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {colourX, top + 34, colourX + 22, top + 56}, this,
                   1122);
    colour->SetColour(RGB(0, 0, 255));
    colour->SetToolTipText(QStringLiteral("글자 색"));
    AddSample(QStringLiteral("colour button"), colour);
    auto* open = new CColourPopup(POINT{0, 0}, RGB(0, 0, 255), colour->GetSafeHwnd(), LangQString(414),
                                  LangQString(415));
    open->setAttribute(Qt::WA_DeleteOnClose, false);
    const QPoint hover = open->ItemRect(21).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(hover), QPointF(open->mapToGlobal(hover)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(open, &move);
    QLabel* picture = Snapshot(this, *open);
    delete open;
    picture->move(colourX, top + 62);
    AddSample(QStringLiteral("colour popup"), picture);

    // The font list, closed and as its list shows.
    const int fontX = colourX + picture->width() + 2 * kGap;
    AddSection(QStringLiteral("Font list"), {fontX, top});
    auto* fonts = new CFontComboBox(this);
    fonts->setGeometry(fontX, top + 32, 230, 26);
    fonts->OnInitControl();
    fonts->SelectFont(QStringLiteral("NanumBarunGothic"));
    AddSample(QStringLiteral("font list"), fonts);
    auto* list = new QListView(this);
    list->setModel(fonts->model());
    list->setItemDelegate(fonts->itemDelegate());
    list->setGeometry(fontX, top + 62, 230, std::max(120, picture->height()));
    list->setCurrentIndex(fonts->model()->index(fonts->currentIndex(), 0));
    list->scrollTo(list->currentIndex(), QAbstractItemView::PositionAtCenter);
    list->setFrameShape(QFrame::Box);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AddSample(QStringLiteral("font list items"), list);

    y = top + 62 + std::max({popup->height() - 32, picture->height(), list->height()}) + 44;
}

void GalleryWindow::BuildButtons(int& y)
{
    AddSection(QStringLiteral("Buttons"), {kMargin, y});
    const QFont font = *GetSkinFont(0).font;
    int x = kMargin;
    const int row = y + 34;
    const auto skinned = [&](int slot, const QString& text, const QString& note, auto configure) {
        auto* button = new CGdipButtonStyle;
        button->Create(text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {x, row, x, row}, this, 1);
        button->setFont(font);
        button->SetTextColors(kTextInk, RGB(160, 166, 176));
        button->SetImage(GetSkinImage(slot).bitmap, GetSkinImage(slot).frames);
        button->SizeToImage();
        configure(*button);
        if (!note.isEmpty())
            AddNote(note, {x, row + 32 + 16});
        AddSample(QStringLiteral("button %1 %2").arg(slot).arg(note), button);
        x += button->width() + 14;
        return button;
    };
    const auto none = [](CGdipButtonStyle&) {};
    skinned(kSkinBasicButton, LangQString(272), QStringLiteral("normal"), none);
    skinned(kSkinBasicButton, LangQString(272), QStringLiteral("hover"),
            [](CGdipButtonStyle& b) { b.m_nForcedState = CGdipButtonStyle::kStateHover; });
    skinned(kSkinBasicButton, LangQString(272), QStringLiteral("pressed"),
            [](CGdipButtonStyle& b) { b.m_nForcedState = CGdipButtonStyle::kStatePressed; });
    skinned(kSkinBasicButton, LangQString(272), QStringLiteral("disabled"),
            [](CGdipButtonStyle& b) { b.setEnabled(false); });
    skinned(kSkinBasicBlueButton, QStringLiteral("저장"), QStringLiteral("accent"),
            [](CGdipButtonStyle& b) { b.SetTextColors(RGB(255, 255, 255), RGB(240, 244, 252)); });
    skinned(kSkinBasicButtonLarge, QStringLiteral("내보내기"), QStringLiteral("large"), none);
    skinned(kSkinBasicButtonSmall, LangQString(254), QStringLiteral("small"), none);
    skinned(kSkinBasicButtonSmaller, QStringLiteral("열기"), QStringLiteral("smaller"), none);
    x += 10;
    AddNote(QStringLiteral("title glyphs"), {x, row + 32 + 16});
    for (const int slot : {kSkinBasicMsgHelp, kSkinClientIcon, kSkinClientMax, kSkinClientMin, kSkinClientClose})
        skinned(slot, {}, {}, none);
    skinned(kSkinClientClose, {}, {}, [](CGdipButtonStyle& b) { b.m_nForcedState = CGdipButtonStyle::kStateHover; });
    x += 16;
    skinned(kSkinToolPage, QStringLiteral("1"), QStringLiteral("page"), none);
    skinned(kSkinToolPage, QStringLiteral("2"), {}, [](CGdipButtonStyle& b) {
        b.m_nToggledOn = 1;
        b.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255));
    });

    // The text bar's bitmap buttons, cut to their shape.
    x += 24;
    AddNote(QStringLiteral("text bar"), {x, row + 32 + 16});
    for (const UINT id : {kBitmapBoldOff, kBitmapBoldOn, kBitmapItalicOff, kBitmapUnderlineOff, kBitmapUnderlineOn}) {
        auto* button = new CBtnSkin;
        button->LoadBitmaps(id, 4, TRUE);
        button->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {x, row + 2, x, row + 2}, this, id);
        AddSample(QStringLiteral("bitmap button %1").arg(id), button);
        x += button->width() + 6;
    }
    y = row + 27 + 50;
}

void GalleryWindow::BuildTextsAndEdits(int& y)
{
    const QFont font = *GetSkinFont(0).font;
    AddSection(QStringLiteral("Static texts"), {kMargin, y});
    const int top = y + 32;
    const struct {
        QString text;
        int align;
        int frame;
        COLORREF fill;
        COLORREF border;
        COLORREF ink;
        bool multi;
    } labels[] = {
        {QStringLiteral("왼쪽 정렬 텍스트"), 0, -1, CLR_NONE_KIT, CLR_NONE_KIT, kTextInk, false},
        {QStringLiteral("가운데, 채우기와 테두리"), 1, 0, RGB(232, 240, 253), RGB(143, 176, 236), RGB(44, 93, 184), false},
        {QStringLiteral("오른쪽 정렬"), 2, 0, RGB(255, 255, 255), kFieldBorder, kTextInk, false},
        {QStringLiteral("둥근 모서리 배경"), 1, 1, RGB(59, 115, 217), CLR_NONE_KIT, RGB(255, 255, 255), false},
        {QStringLiteral("여러 줄 텍스트는 폭에 맞추어 단어 단위로 줄을 바꿉니다."), 0, 0, RGB(244, 245, 247),
         kFieldBorder, kTextInk, true},
    };
    int ly = top;
    for (const auto& l : labels) {
        auto* label = new CStaticColorEx;
        label->Create(l.text, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {kMargin, ly, kMargin + 250, ly + (l.multi ? 44 : 26)},
                      this, 0xFFFF);
        label->setFont(font);
        label->SetTextAlign(l.align);
        label->SetTextColor(l.ink);
        label->SetMultiLine(l.multi);
        label->SetBackground(l.frame, l.fill, l.border);
        label->SetTextMargins(RECT{8, 4, 8, 4});
        AddSample(QStringLiteral("static %1").arg(l.text), label);
        ly += label->height() + 8;
    }

    const int editX = kMargin + 250 + 3 * kGap;
    AddSection(QStringLiteral("Edits"), {editX, y});
    auto* textFrame = new CStaticColorEx;
    textFrame->Create(QString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {editX - 1, top - 1, editX + 301, top + 67}, this,
                      0xFFFF);
    textFrame->SetBackground(CStaticColorEx::kFrameRect, CLR_NONE_KIT, RGB(143, 176, 236));
    auto* text = new CEditTextEx(this);
    text->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                 {editX, top, editX + 300, top + 66}, this, 10500);
    text->SetTextFormat(L"NanumGothic", 16, RGB(44, 93, 184), TRUE, FALSE, FALSE);
    text->setPlainText(QStringLiteral("판서 위에 글자를 씁니다"));
    AddNote(QStringLiteral("text tool edit (128 characters, own format)"), {editX, top + 86});
    AddSample(QStringLiteral("text edit"), text);

    auto* richFrame = new CStaticColorEx;
    richFrame->Create(QString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {editX - 1, top + 105, editX + 301, top + 187},
                      this, 0xFFFF);
    richFrame->SetBackground(CStaticColorEx::kFrameRect, RGB(255, 255, 255), kFieldBorder);
    auto* rich = new CRichEditCtrlEx;
    rich->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, {editX + 4, top + 109, editX + 297, top + 183}, this,
                 1002);
    rich->setFont(font);
    rich->setHtml(QStringLiteral("<b>수업 메모</b><br>오늘은 <span style='color:#3b73d9'>분수의 덧셈</span>을 "
                                 "배웁니다. 예제 문제 세 개를 함께 풉니다."));
    AddSample(QStringLiteral("rich edit"), rich);
    y = std::max(ly, top + 187) + 44;
}

void GalleryWindow::BuildListAndBackgrounds(int& y)
{
    AddSection(QStringLiteral("Group list"), {kMargin, y});
    const int top = y + 32;
    auto* list = new CGroupListCtrl(this);
    list->setGeometry(kMargin, top, 470, 236);
    list->setFont(*GetSkinFont(0).font);
    list->PreSubclassWindow(nullptr);
    list->setFrameShape(QFrame::Box);
    list->InsertColumn(0, QStringLiteral("페이지"), 160);
    list->InsertColumn(1, QStringLiteral("문서"), 180);
    list->InsertColumn(2, QStringLiteral("종류"), 100);
    const struct {
        const char* page;
        const char* document;
        const char* kind;
    } rows[] = {
        {"Page 001", "Whiteboard", "whiteboard"}, {"Page 002", "Whiteboard", "whiteboard"},
        {"Page 001", "분수의 덧셈.pdf", "pdf"},    {"Page 002", "분수의 덧셈.pdf", "pdf"},
        {"Page 003", "분수의 덧셈.pdf", "pdf"},    {"Page 001", "교실 사진.jpg", "image"},
    };
    for (const auto& r : rows) {
        const int row = list->InsertItem(list->GetItemCount(), QString::fromUtf8(r.page));
        list->SetItemText(row, 1, QString::fromUtf8(r.document));
        list->SetItemText(row, 2, QString::fromUtf8(r.kind));
    }
    list->GroupByColumn(1);
    list->OnColumnClick(1);
    AddSample(QStringLiteral("group list"), list);

    // The dialog background modes with one small picture, and the nine-grid skin.
    const int modesX = kMargin + 470 + 3 * kGap;
    AddSection(QStringLiteral("Dialog backgrounds"), {modesX, y});
    const SkinImage& badge = GetSkinImage(17);
    const struct {
        int mode;
        QString note;
        int slot;
    } modes[] = {
        {CResizableDialogEx::kModePlain, QStringLiteral("plain"), 17},
        {CResizableDialogEx::kModeTile, QStringLiteral("tiled"), 17},
        {CResizableDialogEx::kModeCentre, QStringLiteral("centred"), 17},
        {CResizableDialogEx::kModeStretch, QStringLiteral("stretched"), 17},
        {CResizableDialogEx::kModeNineGrid, QStringLiteral("nine-grid"), kSkinCommonPopupBg},
        {CResizableDialogEx::kModeNineGrid, QStringLiteral("nine-grid, box"), kSkinCommonBoxBg},
    };
    const RECT cells[9] = {{0, 0, 25, 34},    {25, 0, 350, 34},    {350, 0, 400, 34},
                           {0, 34, 25, 113},  {25, 34, 350, 113},  {350, 34, 400, 113},
                           {0, 113, 25, 167}, {25, 113, 350, 167}, {350, 113, 400, 167}};
    int i = 0;
    for (const auto& m : modes) {
        auto* dialog = Embedded(new CResizableDialogEx(100, this));
        dialog->resize(200, 100);
        dialog->SetBackgroundBitmap(m.slot == 17 ? badge.bitmap : GetSkinImage(m.slot).bitmap, 0);
        dialog->SetNineGridRects(cells);
        dialog->SetBackgroundMode(m.mode);
        dialog->setWindowTitle(m.mode == CResizableDialogEx::kModeNineGrid ? m.note : QString());
        dialog->move(modesX + (i % 3) * (200 + kGap), top + (i / 3) * (100 + 34));
        AddNote(m.note, {dialog->x(), dialog->y() + 100 + 16});
        AddSample(QStringLiteral("background %1").arg(m.note), dialog);
        ++i;
    }
    y = top + 236;
}
