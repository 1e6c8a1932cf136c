#pragma once
// Mix-in of the kit's bitmap-skinned controls: a window shape from a picture and its
// colour key, and a picture read from a file.
#include <QImage>
#include <QRegion>

#include <string>

#include "platform/WinTypes.h"

class CSkinCommon {
public:
    virtual ~CSkinCommon() = default;

    // The union of the picture's pixels whose colour (red, green and blue) is not the
    // key; empty for a null picture.
    QRegion BitmapToRegion(const QImage& bitmap, COLORREF key) const;
    // Reads a picture file into `bitmap`; FALSE, with `bitmap` unchanged, for a
    // missing, unreadable or non-picture file.
    BOOL LoadPictureFile(const std::wstring& path, QImage& bitmap) const;
};
