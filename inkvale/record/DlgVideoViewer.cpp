#include "inkvale/record/DlgVideoViewer.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <cstdlib>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/ui/MessageBoxes.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/lensreel/Lensreel.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kNoCameraText = 1604;

// The one viewer frames go to; guarded, since the capture thread reads it.
std::mutex g_viewerLock;
CDlgVideoViewer* g_viewer = nullptr;

}  // namespace

QImage ImageFromDib(const BITMAPINFOHEADER& header, const BYTE* bits)
{
    const int width = header.biWidth;
    const int height = std::abs(header.biHeight);
    const int bitCount = header.biBitCount;
    if (!bits || width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 32) || header.biCompression != 0)
        return {};
    const int stride = ((width * bitCount + 31) / 32) * 4;
    QImage image(width, height, QImage::Format_RGB888);
    const bool bottomUp = header.biHeight > 0;
    const int bytes = bitCount / 8;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * stride;
        uchar* out = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            out[x * 3] = row[x * bytes + 2];
            out[x * 3 + 1] = row[x * bytes + 1];
            out[x * 3 + 2] = row[x * bytes];
        }
    }
    return image;
}

CDlgVideoViewer::CDlgVideoViewer(QWidget* parent) : CDlgSkin(kTemplateId, parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(320, 240);
    // Frameless: its own border is the one way to give the picture another size.
    EnableResize(true);
    {
        std::lock_guard lock(g_viewerLock);
        g_viewer = this;
    }
    Lensreel_SetCallbakFunc(reinterpret_cast<void*>(&CDlgVideoViewer::VideoFrameCallback), 1);
}

CDlgVideoViewer::~CDlgVideoViewer()
{
    Stop();
    Lensreel_SetCallbakFunc(nullptr, 1);
    std::lock_guard lock(g_viewerLock);
    if (g_viewer == this)
        g_viewer = nullptr;
}

void CDlgVideoViewer::Toggle(const CClientConfig& config)
{
    if (m_bShowing) {
        Stop();
        return;
    }
    if (Eyeglen_GetCount() <= 0) {
        const std::wstring text = LangText(kNoCameraText);
        ShowInfoMessageBox(text.c_str(), config.m_szCaption.c_str(), parentWidget());
        return;
    }
    {
        std::lock_guard lock(m_frameLock);
        m_frame = QImage();
    }
    if (!Lensreel_StartCapture(config.m_nCamIndex, config.m_nCamWidth, config.m_nCamHeight, kFramesPerSecond))
        return;
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    show();
    m_bShowing = true;
}

// The camera stops before the frame goes, so no frame arrives after it.
void CDlgVideoViewer::Stop()
{
    if (m_bShowing)
        Lensreel_StopCapture();
    m_bShowing = false;
    hide();
}

QImage CDlgVideoViewer::LastFrame() const
{
    std::lock_guard lock(m_frameLock);
    return m_frame;
}

int CDlgVideoViewer::VideoFrameCallback(const wchar_t*, BITMAPINFOHEADER* header, BYTE* bits)
{
    std::lock_guard lock(g_viewerLock);
    if (g_viewer && header)
        g_viewer->TakeFrame(*header, bits);
    return 1;
}

// Capture thread: a frame that cannot be drawn is dropped, the capture goes on.
void CDlgVideoViewer::TakeFrame(const BITMAPINFOHEADER& header, const BYTE* bits)
{
    QImage image = ImageFromDib(header, bits);
    if (image.isNull())
        return;
    {
        std::lock_guard lock(m_frameLock);
        m_frame = std::move(image);
    }
    QMetaObject::invokeMethod(this, [viewer = QPointer<CDlgVideoViewer>(this)] {
        if (viewer)
            viewer->update();
    }, Qt::QueuedConnection);
}

void CDlgVideoViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage frame = LastFrame();
    if (frame.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), frame);
}

void CDlgVideoViewer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    CDlgSkin::mousePressEvent(event);
}

void CDlgVideoViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Stop();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CDlgSkin::keyPressEvent(event);
}
