#pragma once
// Saving a drawing as a JPEG file of quality 100.
#include <QImage>

#include "platform/WinTypes.h"

class QWidget;

// TRUE when the file was written. It is written beside `path` and put in its place only
// when whole: a file already there stays as it was when the write fails.
BOOL SaveBitmapAsJpeg(const QImage& bitmap, const wchar_t* path);

// With no bitmap, FALSE. With no path, the user is asked for one with the save prompt
// ("저장", JPEG files, "noname.jpg" in the documents folder, overwrite confirmed);
// cancelling gives FALSE. Then as SaveBitmapAsJpeg.
BOOL SaveDCImageToJpeg(const wchar_t* path, const QImage* bitmap, QWidget* parent);
