#include "inkvale/shell/TextBitmap.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include "inkvale/shell/ShellHelpers.h"
#include "platform/Format.h"
#include "platform/MulDiv.h"
#include "platform/Sync.h"

namespace {

constexpr int kBitmapWidth = 1920;
constexpr int kBitmapHeight = 1080;
constexpr int kTextMargin = 10;
constexpr int kFontPoints = 12;
constexpr int kDotsPerInch = 96;

}  // namespace

void DrawQuestionText(QPainter& painter, const QRect& rect, const QString& text)
{
    QFont font;
    font.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic")});
    font.setPixelSize(platform::MulDiv(kFontPoints, kDotsPerInch, 72));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
}

std::wstring RenderTextToBitmap(std::wstring_view text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QString lines = QString::fromStdWString(std::wstring(text)).replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    QImage image(kBitmapWidth, kBitmapHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawQuestionText(painter, QRect(QPoint(kTextMargin, kTextMargin), QPoint(kBitmapWidth - 1, kBitmapHeight - 1)),
                         lines);
    }
    const std::wstring folder = GetShellTempFolder();
    if (folder.empty())
        return {};
    const std::wstring path = platform::FormatW(L"%s/%u.bmp", folder.c_str(), static_cast<unsigned>(platform::GetTickCount()));
    return image.save(QString::fromStdWString(path), "BMP") ? path : std::wstring();
}
