#include "glasspane/board/PageOutput.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <iterator>

#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/ColorKey.h"
#include "platform/ui/ModalService.h"
#include "uikit/CustMessageBox.h"
#include "uikit/FileRoutines.h"
#include "uikit/Language.h"

namespace glasspane {

namespace {

constexpr UINT kTextPrintCaption = 1048;
constexpr UINT kTextPrintFailed = 1049;
constexpr UINT kTextSaveTitle = 1057;

// Formats whose pictures keep an alpha channel.
bool KeepsTransparency(const QByteArray& format)
{
    static const QByteArray kFormats[] = {"png", "tif", "tiff", "webp", "ico", "icns"};
    return std::find(std::begin(kFormats), std::end(kFormats), format) != std::end(kFormats);
}

}  // namespace

QImage SeenPage(const QImage& buffer, bool transparent)
{
    // The masking colour is what the desktop shows through: in a picture of the page it
    // is see-through, or white where the picture cannot be.
    QImage seen = buffer.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ToQColor(kMaskingColor).rgb() & 0x00FFFFFF;
    const QRgb clear = transparent ? qRgba(0, 0, 0, 0) : qRgb(255, 255, 255);
    for (int y = 0; y < seen.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(seen.scanLine(y));
        for (int x = 0; x < seen.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == key)
                line[x] = clear;
    }
    return seen;
}

int SaveDCImage(const QImage& buffer, const wchar_t* path)
{
    if (buffer.isNull() || !path || !*path)
        return 0;
    const QString file = QString::fromWCharArray(path);
    const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return 0;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return 0;
    QImageWriter writer(&out, format);
    if (!writer.write(SeenPage(buffer, KeepsTransparency(format)))) {
        out.cancelWriting();
        return 0;
    }
    return out.commit() ? 1 : 0;
}

int SaveBoardAsJpeg(CViewBoard& canvas)
{
    const QImage* work = canvas.GetPageWorkDC();
    if (!work)
        return 0;
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::SaveFile;
    request.caption = LangText(kTextSaveTitle);
    request.defaultExt = L"jpg";
    const std::wstring documents = GetMyDocumentsPath();
    request.fileName = documents.empty() ? std::wstring(L"noname.jpg") : documents + L"/noname.jpg";
    request.filter = L"Jpeg File (*.jpg)|*.jpg||";
    request.flags = OFN_OVERWRITEPROMPT;
    if (!platform::PromptFileName(&canvas, request))
        return 0;
    return SaveDCImage(*work, request.fileName.c_str());
}

int PrintPage(CViewBoard& canvas)
{
    const QImage* work = canvas.GetPageWorkDC();
    if (!work)
        return 0;
    if (work->isNull()) {
        CCustMessageBox box(&canvas, LangText(kTextPrintFailed).c_str(), LangText(kTextPrintCaption).c_str(),
                            MB_ICONSTOP | MB_TOPMOST);
        box.DoModal();
        return 0;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &canvas);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (platform::RunModal(dialog) != QDialog::Accepted)
        return 0;
    printer.setDocName(QString::fromStdWString(LangText(kTextPrintCaption)));
    QPainter dc;
    if (!dc.begin(&printer))
        return 0;
    // The square page fills the printable area, stretched to its proportions.
    dc.drawImage(QRect(QPoint(0, 0), dc.viewport().size()), SeenPage(*work, false));
    return dc.end() ? 1 : 0;
}

}  // namespace glasspane
