#pragma once
// The borderless camera preview of the main window. Frames come from the camera
// library on its capture thread: the frame callback copies each frame into the viewer
// under a lock and asks the UI thread to repaint, which stretches the last frame over
// the window. Nothing of the window is touched on the capture thread. Toggle shows
// the preview with the camera running, or stops the camera and hides it; Esc does
// the same as toggling off. A left press drags the window.
#include <QImage>

#include <mutex>

#include "inkvale/ui/DlgSkin.h"
#include "platform/WinBitmap.h"

struct CClientConfig;

class CDlgVideoViewer : public CDlgSkin {
public:
    static constexpr UINT kTemplateId = 139;
    static constexpr int kFramesPerSecond = 30;

    explicit CDlgVideoViewer(QWidget* parent = nullptr);
    ~CDlgVideoViewer() override;

    // Shows the preview with camera "option.device" running, or stops and hides it.
    // Without a camera text 1604 is shown and the viewer stays hidden.
    void Toggle(const CClientConfig& config);
    // Stops the camera and hides the preview.
    void Stop();
    bool IsShowing() const { return m_bShowing; }
    // The last frame drawn (RGB); null before the first frame after a start.
    QImage LastFrame() const;

    // The camera library's frame callback.
    static int VideoFrameCallback(const wchar_t* userId, BITMAPINFOHEADER* header, BYTE* bits);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TakeFrame(const BITMAPINFOHEADER& header, const BYTE* bits);

    bool m_bShowing = false;
    mutable std::mutex m_frameLock;
    QImage m_frame;  // under m_frameLock
};

// The frame of a bottom-up 24- or 32-bit DIB as an RGB image; null for other formats.
QImage ImageFromDib(const BITMAPINFOHEADER& header, const BYTE* bits);
