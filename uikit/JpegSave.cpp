#include "uikit/JpegSave.h"

#include "platform/ui/ModalService.h"
#include "uikit/FileRoutines.h"

BOOL SaveBitmapAsJpeg(const QImage& bitmap, const wchar_t* path)
{
    if (bitmap.isNull() || !path || !*path)
        return FALSE;
    return bitmap.save(QString::fromWCharArray(path), "JPG", 100) ? TRUE : FALSE;
}

BOOL SaveDCImageToJpeg(const wchar_t* path, const QImage* bitmap, QWidget* parent)
{
    if (!bitmap)
        return FALSE;
    if (path)
        return SaveBitmapAsJpeg(*bitmap, path);
    platform::ModalRequest prompt;
    prompt.kind = platform::ModalRequest::Kind::SaveFile;
    prompt.caption = L"저장";
    prompt.filter = L"Jpeg File (*.jpg)|*.jpg||";
    prompt.defaultExt = L"jpg";
    prompt.fileName = GetMyDocumentsPath() + L"/noname.jpg";
    prompt.flags = OFN_OVERWRITEPROMPT;
    if (!platform::PromptFileName(parent, prompt))
        return FALSE;
    return SaveBitmapAsJpeg(*bitmap, prompt.fileName.c_str());
}
