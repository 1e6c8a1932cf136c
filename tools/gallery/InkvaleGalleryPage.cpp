#include "tools/gallery/InkvaleGalleryPage.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "inkvale/ui/AlarmMessageDlg.h"
#include "inkvale/ui/ComboMenu.h"
#include "inkvale/ui/DlgSkin.h"
#include "inkvale/ui/DrawBitmapNineGrid.h"
#include "inkvale/ui/DrawVerticalText.h"
#include "inkvale/ui/EditColorEx.h"
#include "inkvale/ui/GdipButtonStyleEx.h"
#include "inkvale/ui/GdipColorButton.h"
#include "inkvale/ui/GdipComboStyle.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "inkvale/ui/NewMenu.h"
#include "uikit/SliderCtrlEx.h"
#include "inkvale/ui/TransBGWnd.h"
#include "inkvale/ui/WaitDlg.h"
#include "uikit/UiKit.h"

namespace {

constexpr int kSheetWidth = 1320;
constexpr COLORREF kTextInk = RGB(51, 51, 51);
constexpr COLORREF kWhiteText = RGB(255, 255, 255);
constexpr COLORREF kDisabledWhite = RGB(192, 192, 192);
constexpr COLORREF kPanelLabel = RGB(43, 74, 129);

// The board frame's grid (columns 0-100-380-490, rows 0-100-210-375).
constexpr RECT kBoardFrameCells[9] = {{0, 0, 100, 100},   {100, 0, 380, 100},   {380, 0, 490, 100},
                                      {0, 100, 100, 210}, {100, 100, 380, 210}, {380, 100, 490, 210},
                                      {0, 210, 100, 375}, {100, 210, 380, 375}, {380, 210, 490, 375}};
// The tool window's picture and its grid margins.
constexpr RECT kToolWindowMargins{25, 34, 50, 54};

QFont Font(int index) { return GetSkinFont(index).font.value_or(QFont()); }

RECT Client(const QWidget* widget) { return RECT{0, 0, widget->width(), widget->height()}; }

CGdipButtonStyle* Button(QWidget* parent, const SkinImage& image, QPoint at, UINT id, const QString& text = {},
                         int state = 0)
{
    auto* button = new CGdipButtonStyle;
    button->Create(text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {at.x(), at.y(), at.x(), at.y()}, parent, id);
    button->setFont(Font(kInkFontNormal));
    button->SetTextColors(kTextInk, RGB(160, 166, 176));
    button->SetImage(image.bitmap, image.frames);
    button->SizeToImage();
    button->m_nForcedState = state;
    return button;
}

// An image button with the picture of layout row `id`, at the row's place in its parent.
CGdipButtonStyle* RowButton(QWidget* parent, int id, const QString& text = {})
{
    const SkinLayoutItem& row = GetSkinLayout(id);
    auto* button = Button(parent, SkinImage{row.frames, row.colour, row.bitmap}, {}, static_cast<UINT>(id), text);
    const RECT at = CalcAnchoredRect(Client(parent), row);
    button->move(at.left, at.top);
    return button;
}

CGdipButtonStyle* SlotButton(QWidget* parent, int slot, QPoint at, const QString& text = {}, int state = 0)
{
    return Button(parent, GetSkinImage(slot), at, 1, text, state);
}

struct Item {
    int slot;
    const wchar_t* text;
};

CGdipComboStyle* DropDown(QWidget* parent, int id, std::initializer_list<Item> items, int selected)
{
    auto* combo = new CGdipComboStyle;
    const SkinLayoutItem& row = GetSkinLayout(id);
    combo->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, parent, static_cast<UINT>(id));
    combo->setFont(Font(kInkFontNormal));
    combo->SetImage(row.bitmap, row.frames);
    combo->SizeToImage();
    int position = 0;
    for (const Item& item : items) {
        const SkinImage& image = GetSkinImage(item.slot);
        combo->AddItem(MakeComboItem(position++, item.text, image.bitmap, image.frames));
    }
    platform::SendMessage(combo->GetSafeHwnd(), CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    const RECT at = CalcAnchoredRect(Client(parent), row);
    combo->move(at.left, at.top);
    return combo;
}

const std::initializer_list<Item> kPens = {{146, L"선택"}, {147, L"펜"}, {148, L"형광펜"}};
const std::initializer_list<Item> kShapes = {
    {149, L"동그라미 표시"}, {150, L"체크 표시"}, {151, L"직선"},         {152, L"점선"},
    {188, L"좌표 평면도"},   {153, L"사각형"},    {154, L"채운 사각형"}, {155, L"원"},
    {156, L"채운 원"},       {180, L"삼각형"},    {182, L"직각삼각형"},  {184, L"오각형"},
    {186, L"육각형"}};
const std::initializer_list<Item> kErasers = {{157, L"지우개"}, {158, L"영역 지우개"}, {159, L"개체 지우개"},
                                              {160, L"모두 지우기"}};
const std::initializer_list<Item> kCaptures = {{144, L"영역 캡처"}, {145, L"화면 캡처"}};

// The board colour presets with their shipped values.
class GalleryColours : public IBoardColorOptions {
public:
    COLORREF GetColorOption(const std::wstring& name) const override
    {
        const COLORREF presets[] = {0x000000, 0x0000FF, 0xFF0000, 0x00FFFF, 0xFFFFFF};
        const int slot = name.back() - L'1';
        return slot >= 0 && slot < 5 ? presets[slot] : 0;
    }
    void SetColorOption(const std::wstring&, COLORREF) override {}
    BOOL SaveOptions() override { return TRUE; }
};

// A dialog of the sheet with a skin picture behind it.
CResizableDialogEx* SkinnedPanel(QWidget* parent, int slot, int mode, QSize size, const RECT (*cells)[9] = nullptr)
{
    auto* panel = Embedded(new CResizableDialogEx(100, parent));
    panel->resize(size);
    if (cells)
        panel->SetNineGridRects(*cells);
    const SkinImage& image = GetSkinImage(slot);
    panel->SetBackgroundBitmap(image.bitmap, image.colour);
    panel->SetBackgroundMode(mode);
    return panel;
}

CStaticColorEx* Label(QWidget* parent, const QString& text, const RECT& rect, COLORREF colour, int align = 0,
                      int font = kInkFontNormal)
{
    auto* label = new CStaticColorEx;
    label->Create(text, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, rect, parent, 0xFFFF);
    label->setFont(Font(font));
    label->SetTextColor(colour);
    label->SetTextAlign(align);
    return label;
}

// A side panel: its picture, its label set down the left strip and a few rows.
class SidePanel : public QWidget {
public:
    SidePanel(QWidget* parent, const QString& label) : QWidget(parent), m_label(label) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const SkinLayoutItem& row = GetSkinLayout(4323);
        if (row.bitmap)
            DrawBitmapNineGrid(RECT{0, 0, row.bitmap->width(), row.bitmap->height()}, RECT{38, 32, 2, 2}, painter,
                               *row.bitmap, Client(this));
        QFont label(QStringLiteral("굴림"));
        label.setPointSize(12);
        label.setBold(true);
        painter.setFont(label);
        painter.setPen(ToQColor(kPanelLabel));
        painter.setBackground(QColor(236, 242, 252));  // the strip's colour behind the label
        DrawVerticalText(RECT{0, 15, 38, height()}, m_label.toStdWString(), painter);
        painter.setFont(Font(kInkFontBold));
        painter.drawText(QRect(48, 0, width() - 56, 32), Qt::AlignVCenter, QStringLiteral("수업 자료"));
        painter.setFont(Font(kInkFontNormal));
        painter.setPen(ToQColor(kTextInk));
        const QStringList rows = {QStringLiteral("분수의 덧셈.pdf"), QStringLiteral("판서 1"),
                                  QStringLiteral("교실 사진.jpg"), QStringLiteral("실험 영상.mp4")};
        for (int i = 0; i < rows.size(); ++i)
            painter.drawText(QRect(48, 40 + i * 24, width() - 56, 22), Qt::AlignVCenter, rows[i]);
    }

private:
    QString m_label;
};

// A menu as it shows open, with `active` under the mouse.
QLabel* OpenMenu(QWidget* sheet, QMenu& menu, int active)
{
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    if (active >= 0 && active < menu.actions().size())
        menu.setActiveAction(menu.actions()[active]);
    QLabel* picture = Snapshot(sheet, menu);
    menu.close();
    return picture;
}

}  // namespace

InkvaleGalleryPage::InkvaleGalleryPage()
    : GallerySheet(QStringLiteral("Inkvale gallery: the main program's dialogs and controls"),
                   {kInkFontLarge, kInkFontTitle, kInkFontSmall}),
      m_colours(std::make_unique<GalleryColours>())
{
    int y = 64;
    BuildMessageBoxesAndPopups(y);
    BuildMainWindow(y);
    BuildBarsAndOpenLists(y);
    BuildSideWindows(y);
    BuildButtons(y);
    BuildFramesAndIcons(y);
    resize(kSheetWidth, y + kMargin);
}

InkvaleGalleryPage::~InkvaleGalleryPage() = default;

void InkvaleGalleryPage::BuildMessageBoxesAndPopups(int& y)
{
    AddSection(QStringLiteral("Message boxes"), {kMargin, y});
    y += 30;
    const std::vector<BoxSample> boxes = {
        {L"녹화한 수업 영상을 저장했습니다.", L"수업 녹화", MB_ICONINFORMATION | MB_TOPMOST},
        {L"수업을 마치시겠습니까?\n저장하지 않은 판서는 사라집니다.", L"수업 종료", MB_YESNO | MB_ICONQUESTION},
        {L"카메라를 찾을 수 없습니다.\n장치 연결을 확인한 뒤 다시 시도하세요.", L"카메라",
         MB_OKCANCEL | MB_ICONWARNING | MB_HELP},
        {L"서버에 연결할 수 없습니다.", L"연결", MB_OK | MB_ICONSTOP},
        {L"웹 페이지를 학생들과 함께 보시겠습니까?", L"확인", MB_OKCANCEL | MB_ICONQUESTION},
    };
    AddMessageBoxes(boxes, kSheetWidth, y);

    AddSection(QStringLiteral("Popups"), {kMargin, y});
    const int top = y + 32;
    auto* wait = new CWaitDlg(136, this);
    wait->setWindowFlags(Qt::Widget);
    wait->move(kMargin, top);
    AddSample(QStringLiteral("wait popup"), wait);

    auto* upload = Embedded(new CAlarmMessageDlg(L"/home/teacher/record/lesson.mp4",
                                                 [](const std::wstring&) { return 2; }, this));
    upload->move(kMargin + wait->width() + kGap, top);
    AddSample(QStringLiteral("upload notice"), upload);

    // The camera preview: a borderless dialog resized by its edges.
    auto* preview = new CDlgSkin(139, this);
    preview->setWindowFlags(Qt::Widget);
    preview->setGeometry(upload->x() + upload->width() + kGap, top, 187, 139);
    preview->EnableResize(true);
    auto* video = new QLabel(preview);
    if (const SkinBitmap picture = GetSkinImage(13).bitmap)  // video_187x139.png
        video->setPixmap(QPixmap::fromImage(*picture));
    video->setGeometry(0, 0, 187, 139);
    AddNote(QStringLiteral("camera preview (drag its edges)"), {preview->x(), top + 139 + 16});
    AddSample(QStringLiteral("camera preview"), preview);
    y = top + std::max({wait->height(), upload->height(), 139 + 20}) + 44;
}

void InkvaleGalleryPage::BuildMainWindow(int& y)
{
    AddSection(QStringLiteral("Main window (layout rows 4099, 4125, 4295-4315, 4331-4356)"), {kMargin, y});
    const int top = y + 32;
    auto* main = SkinnedPanel(this, kInkSkinMainBg, CResizableDialogEx::kModeNineGrid, {1240, 734},
                              &kInkMainBackgroundCells);
    main->move(kMargin, top);

    // The title bar.
    auto* menu = RowButton(main, 4295, QStringLiteral("수업 메뉴"));
    menu->setFont(Font(kInkFontBold));
    menu->SetTextColors(kWhiteText, RGB(52, 52, 52));
    menu->SetTextMargins(25, 0, 15, 0);
    for (const int id : {4296, 4297, 4298, 4299, 4300, 4301, 4302, 4303})
        RowButton(main, id);
    const QString tabs[] = {QStringLiteral("판서"), QStringLiteral("쓰기"), QStringLiteral("웹")};
    for (int i = 0; i < 3; ++i) {
        auto* tab = RowButton(main, 4304 + i, tabs[i]);
        tab->setFont(Font(kInkFontBold));
        tab->SetTextColors(i == 0 ? RGB(24, 77, 175) : kTextInk, RGB(160, 166, 176));
        if (i == 0) {
            const SkinImage& on = GetSkinImage(75);  // client_tab_content_on.png
            tab->SetImage(on.bitmap, on.frames);
        }
    }
    Label(main, QStringLiteral("00:12:31"), CalcAnchoredRect(Client(main), GetSkinLayout(4314)), RGB(229, 57, 53), 0,
          kInkFontBold);
    // The bottom edge: the side-panel switches, the status area and the text at the right.
    for (const int id : {4308, 4309, 4310, 4311, 4312})
        RowButton(main, id);
    Label(main, QStringLiteral("3학년 2반 · 학생 24명 접속"), CalcAnchoredRect(Client(main), GetSkinLayout(4313)),
          kTextInk);
    Label(main, QStringLiteral("서버 연결됨"), CalcAnchoredRect(Client(main), GetSkinLayout(4315)), RGB(31, 158, 137),
          2);

    // The document toolbar in its place.
    auto* toolbar = new QWidget(main);
    const RECT bar = CalcAnchoredRect(Client(main), GetSkinLayout(4331));
    toolbar->setGeometry(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
    for (const int id : {4333, 4334, 4335, 4336, 4337, 4338, 4339, 4341, 4342, 4343, 4353, 4354, 4355, 4356})
        RowButton(toolbar, id);
    RowButton(toolbar, 4345)->SetImage(GetSkinImage(142).bitmap, 4);  // tool_file_local.png
    auto* colour = new CGdipColorButton;
    colour->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, toolbar, 4340);
    colour->SetImage(GetSkinLayout(4340).bitmap, GetSkinLayout(4340).frames);
    colour->SizeToImage();
    colour->move(CalcAnchoredRect(Client(toolbar), GetSkinLayout(4340)).left, 0);
    colour->SetColor(RGB(255, 0, 0));
    DropDown(toolbar, 4348, kCaptures, 0);
    DropDown(toolbar, 4349, kPens, 1)->SetChecked(true);
    DropDown(toolbar, 4350, kShapes, 1);
    DropDown(toolbar, 4351, kErasers, 0);
    RowButton(toolbar, 4344, QStringLiteral("새 페이지"));
    Label(toolbar, QStringLiteral("100%"), CalcAnchoredRect(Client(toolbar), GetSkinLayout(4352)), kTextInk, 1);

    // The content window: the board in its frame, with the side panel along its left.
    const RECT content = CalcAnchoredRect(Client(main), GetSkinLayout(4125));
    auto* side = new SidePanel(main, QStringLiteral("자료\n목록"));
    side->setGeometry(content.left, content.top, 200, content.bottom - content.top);
    auto* frame = SkinnedPanel(main, kInkSkinRecordBackImage1, CResizableDialogEx::kModeNineGrid,
                               {content.right - content.left - 200, content.bottom - content.top}, &kBoardFrameCells);
    frame->move(content.left + 200, content.top);
    auto* board = new QLabel(frame);
    board->setGeometry(17, 12, frame->width() - 34, frame->height() - 37);
    board->setStyleSheet(QStringLiteral("background: white; color: #2c5db8; font-size: 28px; padding: 30px;"));
    board->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    board->setText(QStringLiteral("분수의 덧셈\n\n1/2 + 1/3 = 5/6"));
    AddSample(QStringLiteral("main window"), main);
    y = top + main->height() + 44;
}

void InkvaleGalleryPage::BuildBarsAndOpenLists(int& y)
{
    AddSection(QStringLiteral("Presentation bar, web toolbar and open lists"), {kMargin, y});
    const int top = y + 32;

    // The presentation bar: its picture at its own size, the controls by rows 4399-4415.
    auto* present = SkinnedPanel(this, 8, CResizableDialogEx::kModeFitWindow, {404, 66});
    present->move(kMargin, top);
    for (const int id : {4399, 4400, 4401, 4402, 4404, 4405, 4412, 4413, 4414, 4415})
        RowButton(present, id);
    auto* presentColour = new CGdipColorButton;
    presentColour->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, present, 4403);
    presentColour->SetImage(GetSkinLayout(4403).bitmap, GetSkinLayout(4403).frames);
    presentColour->SizeToImage();
    const RECT colourAt = CalcAnchoredRect(Client(present), GetSkinLayout(4403));
    presentColour->move(colourAt.left, colourAt.top);
    presentColour->SetColor(RGB(0, 0, 255));
    Label(present, QStringLiteral("3 / 12"), CalcAnchoredRect(Client(present), GetSkinLayout(4406)), kTextInk, 1);
    Label(present, QStringLiteral("00:05:12"), CalcAnchoredRect(Client(present), GetSkinLayout(4407)), kTextInk, 1);
    DropDown(present, 4408, kPens, 1);
    DropDown(present, 4409, kShapes, 7);
    DropDown(present, 4410, kErasers, 0);
    AddSample(QStringLiteral("present bar"), present);

    // The web toolbar by rows 4357-4364.
    auto* web = new QWidget(this);
    web->setGeometry(kMargin, top + 66 + 20, 530, 24);
    for (const int id : {4357, 4358, 4359, 4360, 4361, 4362, 4363})
        RowButton(web, id);
    auto* address = new CEditColorEx(web);
    const RECT field = CalcAnchoredRect(Client(web), GetSkinLayout(4364));
    address->setGeometry(field.left, field.top + 1, field.right - field.left, field.bottom - field.top);
    address->SetColors(RGB(51, 51, 51), RGB(255, 255, 255));
    address->setText(QStringLiteral("https://school.example/lesson/fractions"));
    AddSample(QStringLiteral("toolbar web"), web);

    // The lists as they open: the shape drop-down, the pen widths and the colour popup.
    int x = kMargin + 530 + 2 * kGap;
    auto* shapes = DropDown(this, 4389, kShapes, 5);
    shapes->move(x, top);
    AddSample(QStringLiteral("drop-down shapes"), shapes);
    CComboMenu list;
    shapes->BuildMenu(list);
    QLabel* shapeList = OpenMenu(this, list, 2);
    shapeList->move(x, top + 28);
    AddSample(QStringLiteral("drop-down list"), shapeList);
    x += shapeList->width() + kGap;

    CNewMenu widths;
    widths.m_rcItem = RECT{0, 0, 120, 20};
    widths.m_rcMargins = RECT{15, 2, 2, 2};
    widths.m_font = Font(kInkFontNormal);
    widths.SetBackColors(RGB(255, 255, 255), RGB(204, 223, 253), RGB(230, 236, 246), RGB(180, 203, 245));
    widths.SetTextColors(RGB(51, 51, 51), RGB(160, 166, 176), RGB(24, 77, 175));
    widths.ApplyBackground();
    for (UINT width = 1; width <= 6; ++width)
        widths.AppendItem(MF_OWNERDRAW | (width == 3 ? MF_CHECKED : 0), 5631 + width, QString::number(width), width);
    widths.AppendItem(MF_OWNERDRAW | MF_SEPARATOR, 0, QString(), 0);
    widths.AppendItem(MF_OWNERDRAW, 5640, QStringLiteral("10"), 10);
    QLabel* widthMenu = OpenMenu(this, widths, 4);
    widthMenu->move(x, top + 28);
    AddNote(QStringLiteral("pen widths"), {x, top + 16});
    AddSample(QStringLiteral("menu pen widths"), widthMenu);
    x += widthMenu->width() + kGap;

    auto* colour = new CGdipColorButton;
    colour->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {x, top, x, top}, this, 4381);
    colour->SetImage(GetSkinImage(kInkSkinToolColor).bitmap, 4);
    colour->SizeToImage();
    colour->SetColor(RGB(0, 147, 0));
    AddSample(QStringLiteral("colour button"), colour);
    auto* open = new CColourPopup(POINT{0, 0}, RGB(0, 147, 0), colour->GetSafeHwnd(), LangQString(414),
                                  LangQString(415));
    open->setAttribute(Qt::WA_DeleteOnClose, false);
    const QPoint hover = open->ItemRect(12).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(hover), QPointF(open->mapToGlobal(hover)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(open, &move);
    QLabel* palette = Snapshot(this, *open);
    delete open;
    palette->move(x, top + 28);
    AddSample(QStringLiteral("colour popup"), palette);

    y = top + std::max({66 + 20 + 24, 28 + shapeList->height(), 28 + widthMenu->height(), 28 + palette->height()}) +
        44;
}

void InkvaleGalleryPage::BuildSideWindows(int& y)
{
    AddSection(QStringLiteral("Side tool window, side panel, login, volume"), {kMargin, y});
    const int top = y + 32;
    int x = kMargin;

    // The document tool window: the popup picture stretched, the fill inside, the
    // controls by rows 4373-4392.
    auto* tools = new CTransBGWnd;
    tools->setParent(this);
    tools->setGeometry(x, top, 228, 233);
    tools->SetBackground(GetSkinImage(kInkSkinCommonPopupBg).bitmap, kToolWindowMargins);
    tools->SetFillColor(RGB(244, 245, 247));
    tools->SetFillInsets(RECT{1, 33, 1, 1});
    tools->SetCaptionFont(Font(kInkFontBold));
    tools->SetCaptionColor(RGB(47, 75, 125));
    tools->SetWindowText(QStringLiteral("판서 도구"));
    for (const int id : {4373, 4374, 4382, 4384, 4385})
        RowButton(tools, id);
    for (int slot = 0; slot < 5; ++slot) {
        auto* preset = new CGdipButtonStyleEx;
        preset->SetColorSlot(slot);
        preset->SetColorOptions(m_colours.get());
        const int id = 4376 + slot;
        const SkinLayoutItem& row = GetSkinLayout(id);
        preset->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, tools, static_cast<UINT>(id));
        preset->SetImage(row.bitmap, row.frames);
        preset->SizeToImage();
        const RECT at = CalcAnchoredRect(Client(tools), row);
        preset->move(at.left, at.top);
    }
    auto* colour = new CGdipColorButton;
    colour->Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, tools, 4381);
    colour->SetImage(GetSkinLayout(4381).bitmap, GetSkinLayout(4381).frames);
    colour->SizeToImage();
    colour->move(CalcAnchoredRect(Client(tools), GetSkinLayout(4381)).left, 37);
    colour->SetColor(RGB(255, 104, 32));
    RowButton(tools, 4386)->SetImage(GetSkinImage(142).bitmap, 4);
    DropDown(tools, 4387, kCaptures, 0);
    DropDown(tools, 4388, kPens, 1);
    DropDown(tools, 4389, kShapes, 1);
    DropDown(tools, 4390, kErasers, 0);
    RowButton(tools, 4391, QStringLiteral("페이지 저장"));
    RowButton(tools, 4392, QStringLiteral("모두 저장"));
    AddSample(QStringLiteral("tool window"), tools);
    x += 228 + 2 * kGap;

    auto* side = new SidePanel(this, QStringLiteral("자료 목록"));
    side->setGeometry(x, top, 228, 186);
    AddNote(QStringLiteral("side panel, label set vertically"), {x, top + 186 + 16});
    AddSample(QStringLiteral("side panel"), side);
    x += 228 + 2 * kGap;

    // The login dialog by rows 4097 and 4137-4145.
    auto* login = SkinnedPanel(this, kInkSkinLoginBgKr, CResizableDialogEx::kModeCentre, {337, 271});
    login->move(x, top);
    RowButton(login, 4142)->SetToolTipText(LangQString(286));
    for (const int id : {4143, 4145}) {
        auto* button = RowButton(login, id, id == 4143 ? QStringLiteral("로그인") : LangQString(254));
        button->setFont(Font(kInkFontNormal));
        button->SetTextColors(kWhiteText, kDisabledWhite);
    }
    const auto field = [&](int id, const QString& text, bool password) {
        const RECT at = CalcAnchoredRect(Client(login), GetSkinLayout(id));
        auto* edit = new CEditColorEx(login);
        edit->setGeometry(at.left, at.top, at.right - at.left, at.bottom - at.top);
        edit->setFrame(false);
        edit->SetColors(RGB(51, 51, 51), RGB(255, 255, 255));
        edit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        edit->setText(text);
    };
    field(4138, QStringLiteral("teacher01"), false);
    field(4140, QStringLiteral("secret"), true);
    AddSample(QStringLiteral("login dialog"), login);
    x += 337 + 2 * kGap;

    // The volume popup by rows 4108, 4447 and 4448.
    auto* volume = Embedded(new CBaseDlg(139, this));
    const SkinLayoutItem& volumeRow = GetSkinLayout(4108);
    volume->resize(volumeRow.cx, volumeRow.cy);
    volume->SetPanelBrush(QColor(Qt::white));
    volume->move(x, top);
    RowButton(volume, 4447);
    auto* slider = new CSliderCtrlEx;
    slider->Create(WS_CHILD | WS_VISIBLE | TBS_VERT, CalcAnchoredRect(Client(volume), GetSkinLayout(4448)), volume,
                   GetSkinImage(kInkSkinSliderVertBg).bitmap, GetSkinImage(kInkSkinSliderVertBar).bitmap, 4448);
    slider->SetRange(0, 254);
    slider->SetPos(80);
    AddSample(QStringLiteral("volume popup"), volume);
    x += volumeRow.cx + 2 * kGap;

    // A horizontal slider and the coloured edits.
    auto* horizontal = new CSliderCtrlEx;
    horizontal->Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, {x, top + 4, x + 200, top + 20}, this,
                       GetSkinImage(kInkSkinSliderBg).bitmap, GetSkinImage(kInkSkinSliderBar).bitmap, 1);
    horizontal->SetRange(0, 254);
    horizontal->SetPos(190);
    AddSample(QStringLiteral("slider"), horizontal);
    auto* edit = new CEditColor(this);
    edit->setGeometry(x, top + 40, 200, 24);
    edit->SetColors(RGB(44, 93, 184), RGB(238, 244, 255));
    edit->setText(QStringLiteral("색을 입힌 입력란"));
    AddSample(QStringLiteral("edit coloured"), edit);
    auto* plain = new CEditColorEx(this);
    plain->setGeometry(x, top + 76, 200, 24);
    plain->setText(QStringLiteral("부모의 색을 따르는 입력란"));
    AddSample(QStringLiteral("edit plain"), plain);

    y = top + 271 + 44;
}

void InkvaleGalleryPage::BuildButtons(int& y)
{
    AddSection(QStringLiteral("Buttons: normal, hover, pressed, disabled"), {kMargin, y});
    int top = y + 32;
    int x = kMargin;
    int rowHeight = 0;
    // A strip in its four states, on a new row when the sheet's width is used up.
    const auto states = [&](int slot, const QString& text, COLORREF ink) {
        const SkinImage& image = GetSkinImage(slot);
        const QSize frame = image.bitmap && image.frames > 0
                                ? QSize(image.bitmap->width() / image.frames, image.bitmap->height())
                                : QSize();
        if (x + 4 * (frame.width() + 8) > kSheetWidth - kMargin) {
            x = kMargin;
            top += rowHeight + 12;
            rowHeight = 0;
        }
        for (const int state : {0, int{CGdipButtonStyle::kStateHover}, int{CGdipButtonStyle::kStatePressed}, -1}) {
            auto* button = SlotButton(this, slot, {x, top}, text, state > 0 ? state : 0);
            button->SetTextColors(ink, RGB(160, 166, 176));
            if (state < 0)
                button->setEnabled(false);
            AddSample(QStringLiteral("button %1 state %2").arg(slot).arg(state), button);
            x += button->width() + 8;
        }
        x += 16;
        rowHeight = std::max(rowHeight, frame.height());
    };
    states(28, LangQString(272), kTextInk);
    states(32, QStringLiteral("로그인"), kWhiteText);
    states(29, LangQString(254), kTextInk);
    states(31, QStringLiteral("내보내기"), kTextInk);
    states(34, QStringLiteral("수업 시작"), kWhiteText);
    states(30, QStringLiteral("열기"), kTextInk);
    states(33, QStringLiteral("문제 등록"), kWhiteText);
    states(36, QStringLiteral("내용"), kTextInk);
    states(66, QStringLiteral("수업 메뉴"), kWhiteText);
    states(75, QStringLiteral("판서"), RGB(24, 77, 175));
    states(76, QStringLiteral("쓰기"), kTextInk);
    states(49, QString(), kTextInk);
    top += rowHeight + 16;

    // Every other strip of the skin, at rest, in its folder's order.
    AddNote(QStringLiteral("every other button strip of the skin, at rest (title bar, side switches, tools, "
                           "room, configuration, presentation, camera control)"),
            {kMargin, top + 6});
    top += 18;
    x = kMargin;
    rowHeight = 0;
    for (int slot = 45; slot < kInkSkinPictureCount; ++slot) {
        const SkinImage& image = GetSkinImage(slot);
        if (image.frames != 4 || slot == 66 || slot == 75 || slot == 76 || slot == 49)
            continue;
        auto* button = SlotButton(this, slot, {x, top});
        if (x + button->width() > kSheetWidth - kMargin) {
            x = kMargin;
            top += rowHeight + 8;
            rowHeight = 0;
            button->move(x, top);
        }
        AddSample(QStringLiteral("button strip %1").arg(slot), button);
        x += button->width() + 8;
        rowHeight = std::max(rowHeight, button->height());
    }
    y = top + rowHeight + 44;
}

void InkvaleGalleryPage::BuildFramesAndIcons(int& y)
{
    AddSection(QStringLiteral("Board frames, icons and pictures"), {kMargin, y});
    const int top = y + 32;
    int x = kMargin;
    for (int i = 0; i < 4; ++i) {
        auto* frame = SkinnedPanel(this, kInkSkinRecordBackImage1 + i, CResizableDialogEx::kModeNineGrid, {245, 188},
                                   &kBoardFrameCells);
        frame->move(x, top);
        AddSample(QStringLiteral("frame back image %1").arg(i + 1), frame);
        auto* badge = new QLabel(this);
        badge->setPixmap(QPixmap::fromImage(*GetSkinImage(kInkSkinRecordBackIcon1 + i).bitmap));
        badge->setGeometry(x, top + 196, 40, 20);
        AddSample(QStringLiteral("icon back %1").arg(i + 1), badge);
        x += 245 + kGap;
    }
    int rowTop = top + 236;
    x = kMargin;
    // Icons and one-frame pictures: symbols, tiles, states, video frames.
    const int pictures[] = {4, 37, 38, 39, 40, 62, 63, 64, 65, 111, 112, 113, 114, 170, 110, 41, 42, 43, 44, 169,
                            24, 14, 21, 13, 25, 26, 27};
    int rowHeight = 0;
    for (const int slot : pictures) {
        const SkinBitmap picture = GetSkinImage(slot).bitmap;
        if (!picture)
            continue;
        auto* label = new QLabel(this);
        label->setPixmap(QPixmap::fromImage(*picture));
        if (x + picture->width() > kSheetWidth - kMargin) {
            x = kMargin;
            rowTop += rowHeight + 12;
            rowHeight = 0;
        }
        label->setGeometry(x, rowTop, picture->width(), picture->height());
        AddSample(QStringLiteral("icon %1").arg(slot), label);
        x += picture->width() + 12;
        rowHeight = std::max(rowHeight, picture->height());
    }
    y = rowTop + rowHeight + 20;
}
