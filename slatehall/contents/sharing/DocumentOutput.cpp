#include "slatehall/contents/sharing/DocumentOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <filesystem>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RegularQFile.h"
#include "slatehall/contents/AnswerSheetFiles.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/sharing/UnsentPages.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/FileRoutines.h"
#include "uikit/JpegSave.h"
#include "uikit/Language.h"

namespace {

// The pictures of one row for as long as it is written; those that were missing are
// freed again afterwards. A page whose picture is still being decoded apart gets it
// first, here: what it then holds is its own, not the writing's.
class TemporaryPage {
public:
    TemporaryPage(CDlgContentsList& list, stCONTENT_ITEM& item)
        : m_item(Finished(list, item)), m_hadImage(item.pageImage != nullptr), m_hadBaked(item.bakedBuffer != nullptr),
          m_hadLayer(item.pageLayer != nullptr)
    {
        BuildMissingPictures(list, item);
    }
    static void BuildMissingPictures(CDlgContentsList& list, stCONTENT_ITEM& item)
    {
        list.FinishPagePicture(item);
        if (item.pageImage && item.bakedBuffer && item.pageLayer)
            return;
        if (platform::EqualNoCase(item.contentName, L"Whiteboard"))
            list.BuildWhiteboardPage(item);
        else if (IsNoteTemplate(item.contentName))
            list.BuildNotePage(item, item.contentName);
        else
            list.BuildImagePage(item);
    }
    ~TemporaryPage()
    {
        if (!m_hadImage)
            m_item.pageImage.reset();
        if (!m_hadBaked)
            m_item.bakedBuffer.reset();
        if (!m_hadLayer)
            m_item.pageLayer.reset();
    }
    TemporaryPage(const TemporaryPage&) = delete;
    TemporaryPage& operator=(const TemporaryPage&) = delete;

    // The page layer with the ink a pen stroke under way has taken in drawn onto it.
    const QImage* Layer() const
    {
        const QImage* layer = m_item.InkedLayer();
        return layer && !layer->isNull() ? layer : nullptr;
    }
    const QImage* Image() const
    {
        const QImage* image = m_item.PageImage();
        return image && !image->isNull() ? image : nullptr;
    }

private:
    static stCONTENT_ITEM& Finished(CDlgContentsList& list, stCONTENT_ITEM& item)
    {
        list.FinishPagePicture(item);
        return item;
    }

    stCONTENT_ITEM& m_item;
    bool m_hadImage;
    bool m_hadBaked;
    bool m_hadLayer;
};

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// The canvas's page save: JPEG of quality 100; a failure is told with 1046/1047.
bool SavePageBitmap(const QImage* image, const std::wstring& path, QWidget* parent)
{
    if (image && SaveBitmapAsJpeg(*image, path.c_str()))
        return true;
    platform::MessageBox(parent, LangText(kTextPageSaveFailed), LangText(kTextPageSaveCaption),
                         MB_ICONSTOP | MB_TOPMOST);
    return false;
}

std::wstring FileNamePart(const std::wstring& path) { return std::wstring(platform::FileNameOf(path)); }

// The rows (in list order) whose content name's file-name part equals `name`.
std::vector<stCONTENT_ITEM*> RowsOf(CDlgContentsList& list, const std::wstring& name, bool ignoreCase)
{
    std::vector<stCONTENT_ITEM*> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        stCONTENT_ITEM* item = list.GetItem(row);
        if (!item)
            continue;
        const std::wstring own = FileNamePart(item->contentName);
        if (ignoreCase ? platform::EqualNoCase(own, name) : own == name)
            rows.push_back(item);
    }
    return rows;
}

std::vector<std::wstring> TextsOf(const std::vector<stCONTENT_ITEM*>& rows)
{
    std::vector<std::wstring> names;
    for (const stCONTENT_ITEM* item : rows)
        names.push_back(item->pageName);
    return PageFileTexts(names);
}

// Asks for a file to save; empty when cancelled.
std::wstring PromptSave(QWidget* parent, UINT title, const wchar_t* extension, const wchar_t* fileName,
                        const wchar_t* filter)
{
    std::wstring folder = GetBoardSettings().imageSavePath;
    if (folder.empty())
        folder = GetMyDocumentsPath();
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::SaveFile;
    request.caption = LangText(title);
    request.defaultExt = extension;
    request.fileName = folder.empty() ? std::wstring(fileName) : folder + L"/" + fileName;
    request.filter = filter;
    request.flags = OFN_OVERWRITEPROMPT;
    if (!platform::PromptFileName(parent, request))
        return {};
    return request.fileName;
}

struct SplitPath {
    std::wstring folder;  // with its trailing separator
    std::wstring base;
    std::wstring extension;
};

SplitPath Split(const std::wstring& path)
{
    SplitPath out;
    const std::wstring name = FileNamePart(path);
    out.folder = path.substr(0, path.size() - name.size());
    const std::size_t dot = name.rfind(L'.');
    out.base = dot == std::wstring::npos ? name : name.substr(0, dot);
    out.extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
    return out;
}

// One page per image, each page the image's size at 96 dots per inch.
bool WritePdf(const std::vector<std::wstring>& images, const std::wstring& path)
{
    if (images.empty())
        return false;
    QPdfWriter writer(Q(path));
    writer.setResolution(96);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    bool first = true;
    for (const std::wstring& file : images) {
        const QImage image = platform::ReadRegularImage(Q(file));
        if (image.isNull())
            return false;
        const QPageSize size(QSizeF(image.width() / 96.0 * 72.0, image.height() / 96.0 * 72.0), QPageSize::Point);
        writer.setPageSize(size);
        if (first) {
            if (!painter.begin(&writer))
                return false;
            first = false;
        } else if (!writer.newPage()) {
            return false;
        }
        painter.drawImage(QRect(QPoint(0, 0), painter.viewport().size()), image);
    }
    return painter.end();
}

}  // namespace

std::vector<std::wstring> PageFileTexts(const std::vector<std::wstring>& pageNames)
{
    std::vector<std::wstring> texts;
    int counter = 0;
    for (const std::wstring& name : pageNames) {
        if (name.size() >= 5 && platform::EqualNoCase(std::wstring_view(name).substr(0, 5), L"page "))
            texts.push_back(name);
        else
            texts.push_back(platform::FormatW(L"Page %03d", ++counter));
    }
    return texts;
}

int SaveDocumentAsJpg(CDlgContentsList& list, QWidget* parent)
{
    const int target = list.GetContextMenuTarget();
    if (!parent || target < 0)
        return 0;
    const std::wstring path =
        PromptSave(&list, kTextSaveDocumentTitle, L"jpg", L"noname.jpg", L"Jpeg File (*.jpg)|*.jpg||");
    if (path.empty())
        return 0;
    const SplitPath split = Split(path);
    const std::wstring content = list.ListCtrl().GetGroupHeaderText(target).toStdWString();
    const std::vector<stCONTENT_ITEM*> rows = RowsOf(list, content, false);
    const std::vector<std::wstring> texts = TextsOf(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TemporaryPage page(list, *rows[i]);
        SavePageBitmap(page.Layer(),
                       platform::FormatW(L"%s%s_%s.%s", split.folder.c_str(), split.base.c_str(), texts[i].c_str(),
                                         split.extension.c_str()),
                       parent);
    }
    return 1;
}

int SaveDocumentAsPdf(CDlgContentsList& list, const std::wstring& contentName, QWidget* parent)
{
    if (!parent)
        return 0;
    const std::wstring path =
        PromptSave(&list, kTextSavePdfTitle, L"pdf", L"noname.pdf", L"PDF File (*.pdf)|*.pdf||");
    if (path.empty())
        return 0;
    const SplitPath split = Split(path);
    const std::wstring temp = platform::FormatW(L"%s/PdfTemp", GetBoardFolder().c_str());
    CreateDirectoryChain(temp.c_str());
    const std::vector<stCONTENT_ITEM*> rows = RowsOf(list, FileNamePart(contentName), false);
    const std::vector<std::wstring> texts = TextsOf(rows);
    std::vector<std::wstring> images;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TemporaryPage page(list, *rows[i]);
        const std::wstring file =
            platform::FormatW(L"%s/%s_%s.jpg", temp.c_str(), split.base.c_str(), texts[i].c_str());
        if (SavePageBitmap(page.Layer(), file, parent))
            images.push_back(file);
    }
    const bool written = WritePdf(images, path);
    DeleteFolderTree(temp.c_str());
    return written ? 1 : 0;
}

int PrintDocument(CDlgContentsList& list, const std::wstring& contentName, QWidget* parent)
{
    const std::vector<stCONTENT_ITEM*> rows = RowsOf(list, FileNamePart(contentName), true);
    if (rows.empty())
        return 0;
    if (!PrintTargetAvailable()) {
        platform::MessageBox(parent, LangText(1820), LangText(1048), MB_ICONSTOP | MB_TOPMOST);
        return 0;
    }
    QPrinter printer(QPrinter::HighResolution);
    const std::wstring& toFile = GetBoardSettings().printToFile;
    if (!toFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(toFile));
    }
    QPainter painter;
    bool started = false;
    for (stCONTENT_ITEM* item : rows) {
        TemporaryPage page(list, *item);
        const QImage* image = page.Layer();
        if (!image)
            continue;
        printer.setPageOrientation(image->width() > image->height() ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
        if (!started) {
            if (!painter.begin(&printer)) {
                platform::MessageBox(parent, LangText(1049), LangText(1048), MB_ICONSTOP | MB_TOPMOST);
                return 0;
            }
            started = true;
        } else if (!printer.newPage()) {
            break;
        }
        const QRect area = painter.viewport();
        QSize size = image->size();
        size.scale(area.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(area.x() + (area.width() - size.width()) / 2,
                                area.y() + (area.height() - size.height()) / 2, size.width(), size.height()),
                          *image);
    }
    return started && painter.end() ? 1 : 0;
}

std::wstring NoteWriteBackFile(const stDOWNLOADED_FILE& record)
{
    if (record.kind != 1 && record.kind != 2)
        return {};
    const std::wstring folder = record.kind == 1 ? GetNoteFolder() : GetWritingFolder();
    return folder + L"/" + FileNamePart(record.serverPath);
}

bool WriteNotePageFile(const std::wstring& file, const QImage& page, std::wstring* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason.toStdWString();
        return false;
    };
    if (file.empty() || page.isNull())
        return fail(QStringLiteral("the page has no picture"));
    // The name on the server is "<name>.<extension>_<owner>": the extension says the format.
    const std::wstring name = FileNamePart(file);
    const std::wstring plain = name.substr(0, name.rfind(L'_') == std::wstring::npos ? name.size() : name.rfind(L'_'));
    const std::size_t dot = plain.rfind(L'.');
    const QString extension = dot == std::wstring::npos ? QString() : Q(plain.substr(dot + 1)).toLower();
    const char* format = extension == QLatin1String("png")   ? "PNG"
                         : extension == QLatin1String("bmp") ? "BMP"
                                                             : "JPG";
    // Written beside the page and put in its place whole: a failed write keeps the page.
    const QString target = Q(file);
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    QImageWriter writer(part, format);
    writer.setQuality(100);
    if (!writer.write(page)) {
        const QString reason = writer.errorString();
        QFile::remove(part);
        return fail(reason);
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return fail(reason);
    }
    return true;
}

void TellPagesNotWritten(QWidget* parent, const std::vector<std::wstring>& failed)
{
    if (failed.empty())
        return;
    std::wstring text;
    if (failed.size() == 1) {
        text = platform::FormatW(LangText(kTextPageNotWritten).c_str(), failed.front().c_str());
    } else {
        std::wstring lines;
        for (const std::wstring& line : failed)
            lines += (lines.empty() ? L"" : L"\n") + line;
        text = platform::FormatW(LangText(kTextPagesNotWritten).c_str(), lines.c_str());
    }
    platform::MessageBox(parent, text, LangText(kTextPageSaveCaption), MB_ICONSTOP | MB_TOPMOST);
}

int WriteBackNotePages(CDlgContentsList& list, QWidget* parent, const PageUploadFn& upload, bool asked)
{
    int pages = 0;
    int written = 0;
    int stored = 0;
    std::vector<std::wstring> kept;
    std::vector<std::wstring> notWritten;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        stCONTENT_ITEM* item = list.GetItem(row);
        if (!item)
            continue;
        const stDOWNLOADED_FILE* record = FindDownloadedFile(item->contentName.c_str(), item->pageName.c_str());
        if (!record || (record->kind != 1 && record->kind != 2))
            continue;
        TemporaryPage page(list, *item);
        const QImage* layer = page.Layer();
        const std::wstring file = NoteWriteBackFile(*record);
        const std::wstring serverPath = record->serverPath;
        const std::wstring serverName = FileNamePart(serverPath);
        ++pages;
        std::wstring why = L"the page could not be drawn";
        if (!layer || !WriteNotePageFile(file, *layer, &why)) {
            notWritten.push_back(platform::FormatW(L"%s: %s", file.c_str(), why.c_str()));
            continue;
        }
        ++written;
        std::wstring serverFolder = serverPath.substr(0, serverPath.size() - serverName.size());
        if (!serverFolder.empty() && serverFolder.back() != L'\\' && serverFolder.back() != L'/')
            serverFolder += L'\\';
        std::wstring where;
        if (!upload)
            continue;
        if (SendNotePage(parent, file, serverFolder, upload, &where))
            ++stored;
        else if (!where.empty())
            kept.push_back(where);
    }
    // One box for the pages that could not be written here, one for those the server
    // did not take; when it took them all, it takes pages again: those kept from before
    // are offered now.
    TellPagesNotWritten(parent, notWritten);
    if (pages == 0 && asked)
        platform::MessageBox(parent, LangText(kTextNoNotePages), LangText(kTextPageSaveCaption),
                             MB_ICONINFORMATION | MB_TOPMOST);
    if (!kept.empty())
        TellPagesNotStored(parent, kept);
    else if (stored > 0)
        OfferUnsentPages(parent, upload);
    return written;
}

namespace {

bool IsDocumentRow(const stCONTENT_ITEM* item)
{
    return item && !platform::EqualNoCase(item->contentName, L"Whiteboard");
}

// The pixels of `layer` that differ from `page`, opaque, on a transparent picture; a
// null picture when none differ.
QImage InkOver(const QImage& layer, const QImage& page)
{
    const QImage drawn = layer.convertToFormat(QImage::Format_ARGB32);
    const QImage plain = page.convertToFormat(QImage::Format_ARGB32);
    QImage ink(drawn.size(), QImage::Format_ARGB32);
    if (ink.isNull())
        return ink;
    ink.fill(Qt::transparent);
    bool any = false;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* over = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(ink.scanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if (over[x] != under[x]) {
                out[x] = over[x] | 0xff000000u;
                any = true;
            }
        }
    }
    return any ? ink : QImage();
}

}  // namespace

std::optional<PageInk> CurrentPageInk(CDlgContentsList& list)
{
    stCONTENT_ITEM* current = list.GetCurrentItem();
    for (int row = 0; current && row < list.GetItemCount(); ++row) {
        if (list.GetItem(row) != current)
            continue;
        if (!IsDocumentRow(current))
            return std::nullopt;
        TemporaryPage page(list, *current);
        const QImage* layer = page.Layer();
        const QImage* image = page.Image();
        if (!layer || !image || layer->size() != image->size())
            return std::nullopt;
        PageInk ink{row, {}};
        const QImage drawn = InkOver(*layer, *image);
        if (drawn.isNull())
            return ink;
        QBuffer buffer(&ink.png);
        if (!buffer.open(QIODevice::WriteOnly) || !drawn.save(&buffer, "PNG"))
            return std::nullopt;
        return ink;
    }
    return std::nullopt;
}

InkPut PutPageInk(CDlgContentsList& list, int row, const QByteArray& png)
{
    stCONTENT_ITEM* item = row >= 0 && row < list.GetItemCount() ? list.GetItem(row) : nullptr;
    if (!IsDocumentRow(item))
        return InkPut::NotYet;
    QImage ink;
    if (!ink.loadFromData(png, "PNG"))
        return InkPut::Damaged;
    TemporaryPage::BuildMissingPictures(list, *item);
    QImage* baked = item->BakedBuffer();
    QImage* layer = item->InkedLayer();  // the put ink goes over a stroke's ink taken in so far
    if (!baked || !layer)
        return InkPut::NotYet;
    if (baked->size() != ink.size() || layer->size() != ink.size())
        return InkPut::OtherSize;
    for (QImage* picture : {baked, layer}) {
        QPainter painter(picture);
        painter.drawImage(0, 0, ink);
    }
    // A drawn page keeps its pictures when another is shown.
    item->modified = 1;
    list.PagePicturesChanged(*item);
    return InkPut::Put;
}

int SaveForGrading(CDlgContentsList& list, const std::wstring& userId, int estimateId, int task,
                   IAnswerSheetFiles& sheet)
{
    sheet.DeleteContentFilePath();
    const std::wstring folder = GetWritingFolder();
    // The user id names the files: one that is not a plain file-name part could put
    // them outside the writing folder, so nothing is written then.
    if (folder.empty() || !platform::IsSafeName(platform::FormatW(L"%s_%d_%d_000.jpg", userId.c_str(), estimateId, task)))
        return 0;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        stCONTENT_ITEM* item = list.GetItem(row);
        if (!IsDocumentRow(item))
            continue;
        TemporaryPage page(list, *item);
        const QImage* layer = page.Layer();
        if (!layer)
            return 0;
        const std::wstring file = platform::FormatW(L"%s/%s_%d_%d_%03d.%s", folder.c_str(), userId.c_str(), estimateId,
                                                    task, 2 * row, L"jpg");
        // The page carries the student's answers: it is this account's alone until it is handed in.
        if (!SaveDCImageToJpeg(file.c_str(), layer, nullptr) || !platform::MakeFilePrivate(platform::ToUtf8(file)))
            return 0;
        sheet.AddContentFilePath(file);
    }
    return 1;
}
