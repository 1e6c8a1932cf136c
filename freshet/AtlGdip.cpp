#include "freshet/AtlGdip.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOptionFocusRect>
#include <QWindow>

#include <array>
#include <cstdint>

#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"

namespace {

std::array<FreshetSkinImage, 3> g_skin;

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

constexpr FreshetLayoutItem kLayout[] = {
    {IDC_DIALOG, 400, 185, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {IDC_STATUS, 0, 0, {ANCHOR_LEFT, ANCHOR_TOP, ANCHOR_RIGHT, ANCHOR_TOP}, {20, 45, 20, 80}, -1},
    {IDC_BAR_DOWNLOAD, 0, 0, {ANCHOR_LEFT, ANCHOR_TOP, ANCHOR_RIGHT, ANCHOR_TOP}, {20, 85, 20, 105}, 2},
    {IDC_BAR_UNPACK, 0, 0, {ANCHOR_LEFT, ANCHOR_TOP, ANCHOR_RIGHT, ANCHOR_TOP}, {20, 115, 20, 135}, 2},
    {IDC_CANCEL, 0, 0, {ANCHOR_RIGHT, ANCHOR_BOTTOM, ANCHOR_NONE, ANCHOR_NONE}, {115, 40, 0, 0}, 1},
};

LONG Edge(int code, int offset, LONG low, LONG high)
{
    if (code == ANCHOR_LEFT || code == ANCHOR_TOP)
        return low + offset;
    if (code == ANCHOR_RIGHT || code == ANCHOR_BOTTOM)
        return high - offset;
    return offset;
}

// Tiles `source` of `picture` over `target`, cut at the target's edges.
void Tile(QPainter& p, const QImage& picture, const QRect& source, const QRect& target)
{
    if (source.isEmpty() || target.isEmpty())
        return;
    p.save();
    p.setClipRect(target);
    for (int y = target.top(); y <= target.bottom(); y += source.height())
        for (int x = target.left(); x <= target.right(); x += source.width())
            p.drawImage(QPoint(x, y), picture, source);
    p.restore();
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

// ---- skin objects ----------------------------------------------------------------------

void FreshetSkinSetUp()
{
    struct Picture {
        int slot;
        int resource;
        const char* file;
        int count;
    };
    static const Picture pictures[] = {{0, 205, "dialog_bg_205.png", 1}, {1, 204, "cancel_button_204.png", 4}};
    for (const Picture& p : pictures) {
        FreshetSkinImage& slot = g_skin[static_cast<std::size_t>(p.slot)];
        slot.bitmap = QImage(QString::fromStdString(platform::MovableProgramFolder() + "/skins/freshet/" + p.file));
        slot.count = p.count;
        if (slot.bitmap.isNull())
            platform::LogWriteln(FALSE, L"hBitmap failed=%x resource_id=%d", 0, p.resource);
        else
            platform::LogWriteln(FALSE, L"hBitmap=%x resource_id=%d",
                                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(slot.bitmap.constBits())),
                                 p.resource);
    }
}

void FreshetSkinRelease()
{
    for (FreshetSkinImage& slot : g_skin)
        slot = FreshetSkinImage{};
}

const FreshetSkinImage& FreshetSkin(int index)
{
    static const FreshetSkinImage empty;
    if (index < 0 || index >= static_cast<int>(g_skin.size()))
        return empty;
    return g_skin[static_cast<std::size_t>(index)];
}

QFont FreshetFont(int index)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleStrategy(QFont::PreferAntialias);
    if (index == 1) {
        font.setPointSize(10);
        font.setWeight(QFont::Bold);
    } else {
        font.setPointSize(9);
        font.setWeight(QFont::Normal);
    }
    return font;
}

const FreshetLayoutItem* FreshetLayout(int id)
{
    for (const FreshetLayoutItem& item : kLayout)
        if (item.id == id)
            return &item;
    return nullptr;
}

RECT AnchorRect(const FreshetLayoutItem& item, const RECT& client)
{
    RECT r;
    r.left = Edge(item.anchor[0], item.offset[0], client.left, client.right);
    r.top = Edge(item.anchor[1], item.offset[1], client.top, client.bottom);
    r.right = Edge(item.anchor[2], item.offset[2], client.left, client.right);
    r.bottom = Edge(item.anchor[3], item.offset[3], client.top, client.bottom);
    if (item.anchor[2] == ANCHOR_NONE && item.offset[2] == 0)
        r.right = r.left + item.width;
    if (item.anchor[3] == ANCHOR_NONE && item.offset[3] == 0)
        r.bottom = r.top + item.height;
    return r;
}

// ---- CAtlGdipDlg ----------------------------------------------------------------------

CAtlGdipDlg::CAtlGdipDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_crTitle(RGB(0, 0, 0))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CAtlGdipDlg::~CAtlGdipDlg() = default;

void CAtlGdipDlg::SetBackground(const QImage& bitmap, int mode)
{
    m_background = bitmap;
    m_nMode = mode;
    update();
}

void CAtlGdipDlg::SetNineGrid(const RECT (&cells)[9])
{
    for (int i = 0; i < 9; ++i)
        m_cells[i] = cells[i];
}

void CAtlGdipDlg::SetCornerEllipse(int width, int height)
{
    m_cornerWidth = width;
    m_cornerHeight = height;
    UpdateRegion();
}

void CAtlGdipDlg::ApplyDefaultSkin()
{
    const LONG xs[] = {0, 25, 350, 400};
    const LONG ys[] = {0, 34, 113, 167};
    RECT cells[9];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            cells[row * 3 + col] = RECT{xs[col], ys[row], xs[col + 1], ys[row + 1]};
    SetNineGrid(cells);
    SetBackground(FreshetSkin(0).bitmap, BG_NINEGRID);
}

void CAtlGdipDlg::CenterAndRaise()
{
    QRect area;
    if (parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isEmpty())
        move(area.center() - QPoint(width() / 2, height() / 2));
    // Asking for the foreground; the window manager decides, the dialog is raised in
    // every case.
    activateWindow();
    raise();
}

void CAtlGdipDlg::PlaceByLayout(QWidget* widget, int id)
{
    const FreshetLayoutItem* item = FreshetLayout(id);
    if (!widget || !item)
        return;
    const RECT r = AnchorRect(*item, RECT{0, 0, width(), height()});
    widget->setGeometry(ToQRect(r));
}

void CAtlGdipDlg::OnInitDialog()
{
    ApplyDefaultSkin();
    CenterAndRaise();
}

void CAtlGdipDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CAtlGdipDlg::PaintBackground(QPainter& p)
{
    const QRect client = rect();
    p.fillRect(client, ToColor(m_crBack));
    if (m_background.isNull())
        return;
    const QImage& bmp = m_background;
    switch (m_nMode) {
    case BG_TILE:
        Tile(p, bmp, bmp.rect(), client);
        break;
    case BG_CENTER:
        p.drawImage(QPoint((client.width() - bmp.width()) / 2, (client.height() - bmp.height()) / 2), bmp);
        break;
    case BG_STRETCH:
        p.drawImage(client, bmp);
        break;
    case BG_NINEGRID: {
        const int w = client.width();
        const int h = client.height();
        const QRect c[9] = {ToQRect(m_cells[0]), ToQRect(m_cells[1]), ToQRect(m_cells[2]),
                            ToQRect(m_cells[3]), ToQRect(m_cells[4]), ToQRect(m_cells[5]),
                            ToQRect(m_cells[6]), ToQRect(m_cells[7]), ToQRect(m_cells[8])};
        const int left = c[0].width(), right = c[2].width(), top = c[0].height(), bottom = c[6].height();
        // Corners unscaled; edges tiled along their edge; the middle tiled over the middle.
        p.drawImage(QPoint(0, 0), bmp, c[0]);
        p.drawImage(QPoint(w - right, 0), bmp, c[2]);
        p.drawImage(QPoint(0, h - bottom), bmp, c[6]);
        p.drawImage(QPoint(w - right, h - bottom), bmp, c[8]);
        Tile(p, bmp, c[1], QRect(left, 0, w - left - right, top));
        Tile(p, bmp, c[7], QRect(left, h - bottom, w - left - right, bottom));
        Tile(p, bmp, c[3], QRect(0, top, left, h - top - bottom));
        Tile(p, bmp, c[5], QRect(w - right, top, right, h - top - bottom));
        Tile(p, bmp, c[4], QRect(left, top, w - left - right, h - top - bottom));
        break;
    }
    default:  // 0 and 4: a copy at the origin
        p.drawImage(QPoint(0, 0), bmp);
        break;
    }
}

void CAtlGdipDlg::paintEvent(QPaintEvent*)
{
    // Painted into a memory picture first and copied to the window in one piece.
    QImage memory(size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&memory);
        PaintBackground(p);
        const QString title = windowTitle().left(511);
        p.setFont(font());
        p.setPen(ToColor(m_crTitle));
        const QRect titleRect = ToQRect(m_rcTitle);
        const QString shown = QFontMetrics(font()).elidedText(title, Qt::ElideRight, titleRect.width());
        p.drawText(titleRect, static_cast<int>(m_titleAlign | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
    QPainter window(this);
    window.drawImage(0, 0, memory);
}

void CAtlGdipDlg::UpdateRegion()
{
    if (m_cornerWidth <= 0 && m_cornerHeight <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), m_cornerWidth / 2.0, m_cornerHeight / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CAtlGdipDlg::resizeEvent(QResizeEvent* event)
{
    UpdateRegion();
    QDialog::resizeEvent(event);
}

void CAtlGdipDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsDragPoint(static_cast<int>(event->position().y()))) {
        // A press in the top band moves the window, like a press on a caption.
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CAtlGdipDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CAtlGdipDlg::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

// ---- CAtlGdipButton -------------------------------------------------------------------

CAtlGdipButton::CAtlGdipButton(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CAtlGdipButton::SetImageStrip(const QImage& strip, int count)
{
    m_images.clear();
    m_imageSize = QSize();
    if (strip.isNull() || count <= 0)
        return;
    const int w = strip.width() / count;
    m_imageSize = QSize(w, strip.height());
    for (int i = 0; i < count; ++i)
        m_images.push_back(strip.copy(i * w, 0, w, strip.height()).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    update();
}

void CAtlGdipButton::SetTextMargins(int left, int top, int right, int bottom)
{
    m_margin[0] = left;
    m_margin[1] = top;
    m_margin[2] = right;
    m_margin[3] = bottom;
}

int CAtlGdipButton::CurrentImage() const
{
    if (m_images.size() <= 1)
        return 0;
    if (!isEnabled())
        return 3;
    if (isDown())
        return 2;
    if (m_bHover)
        return 1;
    return 0;
}

void CAtlGdipButton::paintEvent(QPaintEvent*)
{
    QImage work(size(), QImage::Format_ARGB32_Premultiplied);
    work.fill(Qt::white);
    QPainter p(&work);
    const int index = CurrentImage();
    if (index < static_cast<int>(m_images.size())) {
        const QImage& image = m_images[static_cast<std::size_t>(index)];
        p.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
    }
    p.setFont(font());
    p.setPen(isEnabled() ? ToColor(m_crText) : palette().color(QPalette::Disabled, QPalette::WindowText));
    const QRect inside = rect().adjusted(m_margin[0], m_margin[1], -m_margin[2], -m_margin[3]);
    p.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, text().left(999));
    if (hasFocus()) {
        p.setPen(QColor(128, 128, 128));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    p.end();
    QPainter screen(this);
    screen.drawImage(0, 0, work);
}

void CAtlGdipButton::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    update();
    QPushButton::enterEvent(event);
}

void CAtlGdipButton::leaveEvent(QEvent* event)
{
    m_bHover = false;
    update();
    QPushButton::leaveEvent(event);
}

// ---- CAtlGdipStatic -------------------------------------------------------------------

CAtlGdipStatic::CAtlGdipStatic(QWidget* parent)
    : QWidget(parent),
      m_crText(RGB(0, 0, 0)),
      m_crBack(RGB(240, 240, 240))
{
}

void CAtlGdipStatic::SetText(const std::wstring& text)
{
    m_text = text;
    update();
}

void CAtlGdipStatic::SetMargins(int left, int top, int right, int bottom)
{
    m_margin[0] = left;
    m_margin[1] = top;
    m_margin[2] = right;
    m_margin[3] = bottom;
}

void CAtlGdipStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToColor(m_crBack));
    p.setFont(font());
    p.setPen(isEnabled() ? ToColor(m_crText) : palette().color(QPalette::Inactive, QPalette::PlaceholderText));
    const QRect inside = rect().adjusted(m_margin[0], m_margin[1], -m_margin[2], -m_margin[3]);
    const QString text = QString::fromStdWString(m_text.substr(0, 999));
    p.drawText(inside, static_cast<int>(m_format) | Qt::TextWordWrap, text);
}
