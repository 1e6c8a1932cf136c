#include "uikit/JpegSave.h"

#include <QSaveFile>

#include "platform/ui/ModalService.h"
#include "uikit/FileRoutines.h"

BOOL SaveBitmapAsJpeg(const QImage& bitmap, const wchar_t* path)
{
    if (bitmap.isNull() || !path || !*path)
        return FALSE;
    // Written beside the file and put in its place only when whole: a file there
    // before stays as it was until then, also when the write fails or the program is
    // killed meanwhile.
    QSaveFile file(QString::fromWCharArray(path));
    if (!file.open(QIODevice::WriteOnly))
        return FALSE;
    if (!bitmap.save(&file, "JPG", 100)) {
        file.cancelWriting();
        return FALSE;
    }
    return file.commit() ? TRUE : FALSE;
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
