#include "slatehall/engine/tools/popups/ScreenGrab.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/FileOps.h"
#include "platform/ui/Window.h"
#include "uikit/JpegSave.h"

namespace {

std::function<QWidget*()> g_boardWindow;

QImage GrabWidget(QWidget* widget)
{
    if (!widget || widget->width() <= 0 || widget->height() <= 0)
        return {};
    return widget->grab().toImage();
}

QWidget* WindowByTitle(const std::wstring& caption)
{
    if (caption.empty())
        return nullptr;
    const QString title = QString::fromStdWString(caption);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == title)
            return top;
    return nullptr;
}

QImage Grab(HWND window, const std::wstring& caption)
{
    if (window)
        if (QWidget* named = platform::FromHandle(window))
            return GrabWidget(named->window());
    if (QWidget* titled = WindowByTitle(caption))
        return GrabWidget(titled);
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            return screen->grabWindow(0).toImage();
        return {};
    }
    return GrabWidget(g_boardWindow ? g_boardWindow() : nullptr);
}

}  // namespace

void SetScreenGrabBoardWindow(std::function<QWidget*()> provider) { g_boardWindow = std::move(provider); }

int ScreenGrab_StartCapture(int, HWND notify, UINT message, const std::wstring& path, const std::wstring& caption,
                            HWND window)
{
    if (path.empty())
        return 0;
    const QImage picture = Grab(window, caption);
    if (picture.isNull())
        return 0;
    const QString file = QString::fromStdWString(path);
    platform::CreateFolderChain(QFileInfo(file).absolutePath().toStdString());
    if (!SaveBitmapAsJpeg(picture, path.c_str()))
        return 0;
    platform::PostMessage(notify, message, 0, 1);
    return 1;
}
