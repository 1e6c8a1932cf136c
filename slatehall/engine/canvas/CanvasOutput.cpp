#include "slatehall/engine/canvas/CanvasOutput.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

#include <vector>

#include "platform/Format.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RegularQFile.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/CustMessageBox.h"
#include "uikit/FileRoutines.h"
#include "uikit/Language.h"
#include "slatehall/engine/canvas/ViewBoard.h"

namespace {

std::vector<std::wstring> FormattedEntries(CViewBoard& canvas, int& count, int& current)
{
    std::vector<std::wstring> entries;
    count = 0;
    current = 0;
    if (IContentsList* list = canvas.GetContentsList())
        list->GetContentEntries(entries, count, current);
    for (std::wstring& entry : entries)
        entry = platform::FormatW(L"%s%c", entry.c_str(), 1);
    return entries;
}

constexpr UINT kTextSaveFailed = 1046;
constexpr UINT kTextSaveCaption = 1047;
constexpr UINT kTextPrintCaption = 1048;
constexpr UINT kTextPrintFailed = 1049;
constexpr UINT kTextNoPrinter = 1820;
constexpr UINT kTextSaveTitle = 1057;

// Writes a picture through a temporary file in the format its extension names.
bool WritePicture(const QImage& image, const QString& path, const char* format, int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void TellFailure(QWidget* parent, UINT textId, UINT captionId)
{
    const std::wstring text = LangText(textId);
    const std::wstring caption = LangText(captionId);
    CCustMessageBox box(parent, text.c_str(), caption.c_str(), MB_ICONSTOP | MB_TOPMOST);
    box.DoModal();
}

}  // namespace

int SaveImageAs(CViewBoard& canvas)
{
    const QImage* layer = canvas.FinishedPageLayer();
    if (!canvas.Page().Item() || !layer)
        return 0;
    std::wstring folder = GetBoardSettings().imageSavePath;
    if (folder.empty())
        folder = GetMyDocumentsPath();
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::SaveFile;
    request.caption = LangText(kTextSaveTitle);
    request.defaultExt = L"jpg";
    request.fileName = folder.empty() ? std::wstring(L"noname.jpg") : folder + L"/noname.jpg";
    request.filter = L"Jpeg File (*.jpg)|*.jpg||";
    request.flags = OFN_OVERWRITEPROMPT;
    if (!platform::PromptFileName(&canvas, request))
        return 0;
    if (!WritePicture(*layer, QString::fromStdWString(request.fileName), "jpeg", 100)) {
        TellFailure(&canvas, kTextSaveFailed, kTextSaveCaption);
        return 0;
    }
    return 1;
}

bool PrintImageFile(const std::wstring& path)
{
    // Only a regular file is printed: a FIFO at the name is no picture (never waited on).
    const QImage image = platform::ReadRegularImage(QString::fromStdWString(path));
    if (image.isNull())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    const std::wstring& toFile = GetBoardSettings().printToFile;
    if (!toFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdWString(toFile));
    }
    printer.setPageOrientation(image.width() > image.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter dc;
    if (!dc.begin(&printer))
        return false;
    const QRect page = dc.viewport();
    QSize size = image.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(QRect(page.x() + (page.width() - size.width()) / 2, page.y() + (page.height() - size.height()) / 2,
                       size.width(), size.height()),
                 image);
    return dc.end();
}

int PrintPage(CViewBoard& canvas)
{
    const QImage* layer = canvas.FinishedPageLayer();
    if (!canvas.Page().Item() || !layer)
        return 0;
    const std::wstring folder = GetBoardFolder();
    // A number that keeps the file name unique in the board folder.
    std::wstring file;
    for (int number = 1; number < 100000; ++number) {
        file = platform::FormatW(L"%s/print_%d.bmp", folder.c_str(), number);
        if (!QFileInfo::exists(QString::fromStdWString(file)))
            break;
    }
    if (folder.empty() || !WritePicture(*layer, QString::fromStdWString(file), "bmp", -1)) {
        TellFailure(&canvas, kTextPrintFailed, kTextPrintCaption);
        return 0;
    }
    // No printer, or one that refuses the job, is told, not passed over in silence.
    if (!PrintTargetAvailable())
        TellFailure(&canvas, kTextNoPrinter, kTextPrintCaption);
    else if (!PrintImageFile(file))
        TellFailure(&canvas, kTextPrintFailed, kTextPrintCaption);
    return 0;
}

int SavePageEx(CViewBoard& canvas, const wchar_t* path)
{
    const QImage* layer = canvas.FinishedPageLayer();
    if (!canvas.Page().Item() || !layer || layer->isNull() || !path || !*path)
        return 0;
    return WritePicture(*layer, QString::fromWCharArray(path), "jpeg", 100) ? 1 : 0;
}

unsigned GetContentsLength(CViewBoard& canvas)
{
    if (!canvas.GetContentsList())
        return 0;
    int count = 0;
    int current = 0;
    std::size_t length = 0;
    for (const std::wstring& entry : FormattedEntries(canvas, count, current))
        length += entry.size();
    return static_cast<unsigned>(length);
}

int GetContentsList(CViewBoard& canvas, wchar_t* buffer, int size, int& count, int& current)
{
    if (!canvas.GetContentsList() || !buffer || size <= 0)
        return 0;
    int entries = 0;
    int selected = 0;
    std::size_t length = 0;
    buffer[0] = L'\0';
    for (const std::wstring& entry : FormattedEntries(canvas, entries, selected)) {
        if (length + entry.size() >= static_cast<std::size_t>(size))
            return 0;  // no room for this entry and the terminator
        entry.copy(buffer + length, entry.size());
        length += entry.size();
        buffer[length] = L'\0';
    }
    count = entries;
    current = selected;
    return 1;
}
