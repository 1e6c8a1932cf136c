#include "slatehall/engine/tools/popups/DlgDocTextFont.h"

#include <QMouseEvent>

#include "platform/Format.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/tools/popups/TextEditOwner.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/ColourPopup.h"
#include "uikit/Language.h"

namespace {

// The bar is laid out in dialog units of its 9-point face: 6 x 12 pixels per 4 x 8 units.
QRect Units(int x, int y, int w, int h) { return QRect(x * 6 / 4, y * 12 / 8, w * 6 / 4, h * 12 / 8); }

constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kStartSizeIndex = 4;  // "12"
constexpr UINT kDefaultFaceText = 1002;
constexpr UINT kPreferredFaceText = 1559;

}  // namespace

CDlgDocTextFont::CDlgDocTextFont(ITextEditOwner* owner, QWidget* parent)
    : QWidget(parent), MessageWindow(this), m_owner(owner)
{
    setBackgroundRole(QPalette::Window);  // not the page's white it would inherit
    setAutoFillBackground(true);
    // A click on the bar stays on the bar: it never reaches the page under it.
    setAttribute(Qt::WA_NoMousePropagation);
    const QRect bar = Units(0, 0, 380, 18);
    resize(bar.width(), bar.height());
    setMouseTracking(true);

    m_face.setParent(this);
    platform::SetDlgCtrlID(&m_face, kFaceId);
    m_face.setGeometry(Units(0, 1, 112, 14));
    m_face.OnInitControl();
    m_face.setCurrentIndex(-1);  // nothing chosen until a face is selected by name

    m_size = new QComboBox(this);
    platform::SetDlgCtrlID(m_size, kSizeId);
    m_size->setGeometry(Units(116, 2, 40, 14));

    const auto makeButton = [this](CBtnSkin& button, int id, QRect at, UINT bitmap) {
        const RECT rect{at.left(), at.top(), at.left() + at.width(), at.top() + at.height()};
        button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, this, id);
        button.LoadBitmaps(bitmap, 4, TRUE);
        button.ApplyRegion();
    };
    makeButton(m_colour, kColourId, Units(162, 2, 16, 14), kBitmapColorButton);
    makeButton(m_boldButton, kBoldId, Units(182, 2, 14, 14), kBitmapBoldOff);
    makeButton(m_italicButton, kItalicId, Units(201, 2, 14, 14), kBitmapItalicOff);
    makeButton(m_underlineButton, kUnderlineId, Units(220, 2, 14, 14), kBitmapUnderlineOff);
    m_boldBitmap = kBitmapBoldOff;
    m_italicBitmap = kBitmapItalicOff;
    m_underlineBitmap = kBitmapUnderlineOff;

    m_face.SelectFont(LangQString(kDefaultFaceText));
    m_colour.SetColour(0);
    m_colour.update();
    for (const int size : kSizes)
        m_size->addItem(QString::fromStdWString(platform::FormatW(L"%d", size)));
    m_size->setCurrentIndex(kStartSizeIndex);
    const std::pair<int, UINT> tips[] = {{kFaceId, 1004},  {kSizeId, 1007},   {kColourId, 1010},
                                         {kBoldId, 1011},  {kItalicId, 1013}, {kUnderlineId, 1015}};
    for (const auto& [id, text] : tips) {
        m_toolTipIds.push_back(id);
        m_toolTipTexts.push_back(LangQString(text));
        if (QWidget* control = platform::GetDlgItem(this, id))
            control->setToolTip(m_toolTipTexts.back());
    }
    m_face.SelectFont(LangQString(kPreferredFaceText));

    // The lists report a new choice as it is made.
    QObject::connect(&m_face, &QComboBox::currentIndexChanged, this, [this](int) { GetSelectedSize(); });
    QObject::connect(m_size, &QComboBox::currentIndexChanged, this, [this](int) { GetSelectedSize(); });
}

CDlgDocTextFont::~CDlgDocTextFont()
{
    m_toolTipIds.clear();
    m_toolTipTexts.clear();
}

CBtnSkin& CDlgDocTextFont::StyleButton(int controlId)
{
    if (controlId == kBoldId)
        return m_boldButton;
    if (controlId == kItalicId)
        return m_italicButton;
    if (controlId == kUnderlineId)
        return m_underlineButton;
    return m_colour;
}

UINT CDlgDocTextFont::StyleBitmap(int controlId) const
{
    switch (controlId) {
    case kBoldId:
        return m_boldBitmap;
    case kItalicId:
        return m_italicBitmap;
    case kUnderlineId:
        return m_underlineBitmap;
    default:
        return kBitmapColorButton;
    }
}

QString CDlgDocTextFont::ToolTipText(int controlId) const
{
    for (std::size_t i = 0; i < m_toolTipIds.size(); ++i)
        if (m_toolTipIds[i] == controlId)
            return m_toolTipTexts[i];
    return QString();
}

void CDlgDocTextFont::ToggleStyle(int controlId)
{
    BOOL* flag = nullptr;
    UINT* shown = nullptr;
    UINT off = 0;
    UINT on = 0;
    switch (controlId) {
    case kBoldId:
        flag = &m_bold, shown = &m_boldBitmap, off = kBitmapBoldOff, on = kBitmapBoldOn;
        break;
    case kItalicId:
        flag = &m_italic, shown = &m_italicBitmap, off = kBitmapItalicOff, on = kBitmapItalicOn;
        break;
    case kUnderlineId:
        flag = &m_underline, shown = &m_underlineBitmap, off = kBitmapUnderlineOff, on = kBitmapUnderlineOn;
        break;
    default:
        return;
    }
    *flag = *flag ? FALSE : TRUE;
    *shown = *flag ? on : off;
    CBtnSkin& button = StyleButton(controlId);
    button.LoadBitmaps(*shown, 4, TRUE);
    button.update();
    GetSelectedSize();
}

void CDlgDocTextFont::GetSelectedSize()
{
    if (!m_owner)
        return;
    const int index = m_face.currentIndex();
    if (index < 0 || !m_face.GetFontInfo(index))
        return;
    bool parsed = false;
    int size = m_size->currentText().toInt(&parsed);
    if (!parsed || size < 1)
        size = 10;
    const COLORREF colour = StoreChosenColor(m_colour.GetColour());
    m_owner->ApplyFont(m_face.GetFontInfo(index)->faceName.toStdWString(), size, colour, m_bold, m_italic,
                       m_underline);
}

LRESULT CDlgDocTextFont::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            ToggleStyle(LOWORD(wParam));
        return 0;
    case WM_COLORPICK_ACCEPTED:
        GetSelectedSize();
        return 1;
    case WM_COLORPICK_CHANGED:
    case WM_COLORPICK_OPENED:
    case WM_COLORPICK_CLOSED:
    case WM_COLORPICK_CANCELLED:
        return 1;
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CDlgDocTextFont::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}
