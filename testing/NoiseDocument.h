#pragma once
// Flat ODF documents holding one picture of noise, which no format can make small: a
// document whose converted forms take hundreds of kilobytes from a few hundred of its
// own. LibreOffice reads them as they are, or turns them into .docx and .pptx.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

enum class NoiseKind { Text, Presentation };

// A picture of opaque noise, the same for the same seed: slow to decode, never small.
inline QImage NoiseImage(int width, int height, std::uint32_t seed)
{
    QImage noise(width, height, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (seed >> 8);
        }
    }
    return noise;
}

inline std::string NoiseDocument(NoiseKind kind)
{
    const QImage noise = NoiseImage(900, 900, 12345);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    const std::string frame = R"(<draw:frame svg:x="1cm" svg:y="1cm" svg:width="15cm" svg:height="15cm" )"
                              R"(text:anchor-type="as-char"><draw:image><office:binary-data>)" +
                              png.toBase64().toStdString() + "</office:binary-data></draw:image></draw:frame>";
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" )";
    if (kind == NoiseKind::Text)
        return head + R"(office:mimetype="application/vnd.oasis.opendocument.text">)" +
               "<office:body><office:text><text:p>" + frame + "</text:p></office:text></office:body></office:document>";
    return head + R"(office:mimetype="application/vnd.oasis.opendocument.presentation">)" +
           R"(<office:master-styles><style:master-page style:name="Default"/></office:master-styles>)" +
           R"(<office:body><office:presentation><draw:page draw:master-page-name="Default">)" + frame +
           "</draw:page></office:presentation></office:body></office:document>";
}
