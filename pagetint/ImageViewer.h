#pragma once
// The image editor's view: shows the current picture of the edit history, zoomed by
// a percentage or fitted to the window, centred when smaller than the window, with
// scroll bars when larger; a drag with the left button selects a rectangle of the
// picture (the crop area). Ctrl+C released turns the picture clockwise, Ctrl+V
// counter-clockwise.
//
// A fit code (996 whole, 997 width, 998 height) is turned into a fixed percentage at
// the first paint and stays so until another zoom is chosen, so enlarging the window
// does not refit the picture.
#include <QPen>
#include <QSize>

#include "pagetint/ViewGeometry.h"
#include "platform/Rect.h"
#include "uikit/DFVView.h"

class QScrollBar;

class CImageViewer : public CDFVView {
public:
    explicit CImageViewer(QWidget* parent = nullptr);
    ~CImageViewer() override;

    // Makes the pens and sets the scroll sizes to 100 x 100.
    void OnInitialUpdate() override;

    // Shows a picture of the history (null shows nothing): the selection becomes empty
    // and the view is repainted.
    void ShowImage(const QImage* image);
    const QImage* GetImage() const { return m_image; }

    // A percentage or a fit code; repaints.
    void SetZoom(int zoomCode);
    int GetZoom() const { return m_zoom; }
    // The selection in picture coordinates (left <= right, top <= bottom).
    const RECT& GetSelection() const { return m_selection; }

    // Works out the zoom, the centring offsets and the scroll sizes for the current
    // client size; run before every paint and every coordinate conversion.
    void OnPrepareDC();
    // Between client (device) and picture (logical) coordinates.
    POINT ClientToPicture(POINT client);
    POINT PictureToClient(POINT picture);

    // The drawing area: the view less its scroll bars.
    QSize ClientSize() const;
    QSize GetTotalSize() const { return m_totalSize; }
    QPoint GetScrollPosition() const;
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }
    // Whether the last paint copied the picture 1:1 (zoom 100) rather than scaling it.
    bool LastPaintWasDirectCopy() const { return m_lastPaintDirect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void SetScrollSizes(QSize total);
    void PlaceScrollBars();
    QRect ClientRectOfPicture(const RECT& picture);

    const QImage* m_image = nullptr;
    int m_zoom = 100;
    int m_offsetX = 0;
    int m_offsetY = 0;
    QSize m_lastScrollSize;
    QSize m_totalSize;
    bool m_dragging = false;
    QPoint m_dragStart;
    RECT m_selection{};
    QPen m_shadowPen;
    QPen m_selectionPen;
    bool m_lastPaintDirect = false;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
};
