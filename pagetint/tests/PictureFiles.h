#pragma once
// Small test pictures with known pixels, written in any format.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>

namespace pictures {

// A picture in four quadrants: red top left, green top right, blue bottom left,
// white bottom right.
inline QImage Quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int hw = width / 2;
    const int hh = height / 2;
    painter.fillRect(0, 0, hw, hh, Qt::red);
    painter.fillRect(hw, 0, width - hw, hh, Qt::green);
    painter.fillRect(0, hh, hw, height - hh, Qt::blue);
    painter.fillRect(hw, hh, width - hw, height - hh, Qt::white);
    return image;
}

inline bool Write(const QImage& image, const std::filesystem::path& path, const char* format)
{
    return image.save(QString::fromStdString(path.string()), format, 100);
}

// Colours compare with room for JPEG's rounding.
inline bool Near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace pictures
