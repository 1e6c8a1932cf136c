#pragma once
// The updater's skinned dialog base and its two owner-drawn controls. The dialogs have
// no system frame: a borderless window painted from the skin pictures, with rounded
// corners, a drawn title, and a drag band along the top.
//
// Skin pictures (drawn by uikit/skingen into the program folder's skins/freshet/):
//   slot 0, bitmap 205: "dialog_bg_205.png", 400 x 167, the dialog background (nine-grid)
//   slot 1, bitmap 204: "cancel_button_204.png", 376 x 26, four button images of 94 x 26
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

// ---- skin objects of the process ----------------------------------------------------

struct FreshetSkinImage {
    int count = 0;      // images in the strip
    QImage bitmap;      // null when the picture is missing
};

// Loads bitmaps 205 and 204 into slots 0 and 1 (log "hBitmap=%x resource_id=%d", or
// "hBitmap failed=%x resource_id=%d"); slot 2 stays empty.
void FreshetSkinSetUp();
void FreshetSkinRelease();
const FreshetSkinImage& FreshetSkin(int index);
// Font 0: 9 points, normal; font 1: 10 points, bold.
QFont FreshetFont(int index);

// ---- layout table -------------------------------------------------------------------

enum : int { ANCHOR_NONE = 0, ANCHOR_LEFT = 1, ANCHOR_TOP = 2, ANCHOR_RIGHT = 4, ANCHOR_BOTTOM = 8 };

struct FreshetLayoutItem {
    int id;
    int width, height;  // 0 where the anchors decide
    int anchor[4];      // left, top, right, bottom
    int offset[4];
    int skinImage;      // -1 none
};

inline constexpr int IDC_DIALOG = 4241;
inline constexpr int IDC_STATUS = 4242;
inline constexpr int IDC_BAR_DOWNLOAD = 4243;
inline constexpr int IDC_BAR_UNPACK = 4244;
inline constexpr int IDC_CANCEL = 4245;
inline constexpr int IDC_PROGRESS1 = 202;
inline constexpr int IDC_PROGRESS2 = 203;

// The item of `id`, null for an unknown id.
const FreshetLayoutItem* FreshetLayout(int id);
// The rectangle of an item in a client area of `client`: each edge from its anchor
// code and offset; an edge without an anchor and offset follows the item's size.
RECT AnchorRect(const FreshetLayoutItem& item, const RECT& client);

// ---- the dialog base ----------------------------------------------------------------

class CAtlGdipDlg : public QDialog {
public:
    enum BackgroundMode { BG_COPY = 0, BG_TILE = 1, BG_CENTER = 2, BG_STRETCH = 3, BG_COPY4 = 4, BG_NINEGRID = 5 };

    explicit CAtlGdipDlg(QWidget* parent = nullptr);
    ~CAtlGdipDlg() override;

    void SetTitleRect(const RECT& rect) { m_rcTitle = rect; }
    void SetTitleColor(COLORREF colour) { m_crTitle = colour; }
    void SetTitleAlign(Qt::Alignment align) { m_titleAlign = align; }
    void SetBackground(const QImage& bitmap, int mode);
    void SetNineGrid(const RECT (&cells)[9]);
    void SetCornerEllipse(int width, int height);
    void SetBackgroundBrush(COLORREF colour) { m_crBack = colour; }
    int DrawingMode() const { return m_nMode; }
    // The top band in which a left press drags the window.
    static constexpr int kDragBand = 33;
    // Whether a press at client y starts a window drag.
    static bool IsDragPoint(int y) { return y < kDragBand; }

    // The default skin: slot 0 in nine-grid mode, cut at x 25 and 350 and y 34 and 113.
    void ApplyDefaultSkin();
    // Centres the dialog on its owner (or the screen) and brings it to the front.
    void CenterAndRaise();
    // Places the child `widget` by the layout item `id` in the current client area.
    void PlaceByLayout(QWidget* widget, int id);

protected:
    // Called once, before the dialog is first shown.
    virtual void OnInitDialog();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PaintBackground(QPainter& painter);
    void UpdateRegion();

    RECT m_rcTitle{0, 0, 100, 30};
    COLORREF m_crTitle;
    Qt::Alignment m_titleAlign = Qt::AlignHCenter;
    QImage m_background;
    int m_nMode = 0;
    RECT m_cells[9]{};
    int m_cornerWidth = 0, m_cornerHeight = 0;
    COLORREF m_crBack = 0xFFFFFF;
    bool m_initialised = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// ---- owner-drawn button -------------------------------------------------------------

class CAtlGdipButton : public QPushButton {
public:
    explicit CAtlGdipButton(QWidget* parent = nullptr);
    // The button's image strip: `count` images side by side.
    void SetImageStrip(const QImage& strip, int count);
    void SetTextColor(COLORREF colour) { m_crText = colour; update(); }
    void SetTextMargins(int left, int top, int right, int bottom);
    QSize ImageSize() const { return m_imageSize; }
    // The strip image painted now: 3 disabled, 2 pressed, 1 hover, else 0.
    int CurrentImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<QImage> m_images;
    QSize m_imageSize;
    bool m_bHover = false;
    COLORREF m_crText = 0;
    int m_margin[4]{};
};

// ---- owner-drawn static text --------------------------------------------------------

class CAtlGdipStatic : public QWidget {
public:
    explicit CAtlGdipStatic(QWidget* parent = nullptr);
    void SetText(const std::wstring& text);
    std::wstring GetText() const { return m_text; }
    void SetTextColor(COLORREF colour) { m_crText = colour; update(); }
    void SetBackColor(COLORREF colour) { m_crBack = colour; update(); }
    void SetFormat(Qt::Alignment format) { m_format = format; update(); }
    void SetMargins(int left, int top, int right, int bottom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::wstring m_text;
    COLORREF m_crText;
    COLORREF m_crBack;
    Qt::Alignment m_format = Qt::AlignCenter;
    int m_margin[4]{};
};
