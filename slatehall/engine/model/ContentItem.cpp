#include "slatehall/engine/model/ContentItem.h"

#include <array>

#include "platform/PathText.h"
#include "slatehall/engine/model/PagePicture.h"

namespace {

constexpr std::array<const wchar_t*, kContentKindCount> kKindTexts = {
    L"hwp", L"xls", L"doc", L"mdb", L"ppt", L"pdf", L"txt", L"whiteboard", L"webpage", L"image", L"unknown",
    L"document", L"scrcap"};

constexpr const wchar_t* kNoteTemplates[] = {L"BasicNote1",    L"BasicNote2",    L"GreenNote",     L"StarterNote",
                                             L"StandardNote1", L"StandardNote2", L"StandardNote3", L"StandardNote4",
                                             L"BRLNote",       L"BRLHNote"};

// Extensions that share a kind with another.
constexpr std::pair<const wchar_t*, const wchar_t*> kAliases[] = {
    {L"rtf", L"doc"}, {L"pptx", L"ppt"}, {L"xlsx", L"xls"}, {L"docx", L"doc"}, {L"dwg", L"image"}, {L"gul", L"hwp"}};

}  // namespace

QImage* stCONTENT_ITEM::PageImage()
{
    if (!pageImage && plainPage) {
        QImage picture = PlainPicture(plainPage->size, plainPage->colour);
        if (!picture.isNull())
            pageImage = std::make_unique<QImage>(std::move(picture));
    }
    return pageImage.get();
}

QImage* stCONTENT_ITEM::BakedBuffer()
{
    if (!bakedBuffer && plainPage) {
        // Shares the page image's pixels until it is first drawn on.
        if (const QImage* image = PageImage())
            bakedBuffer = std::make_unique<QImage>(*image);
    }
    return bakedBuffer.get();
}

QImage* stCONTENT_ITEM::BakedBufferToDraw()
{
    if (!bakedBuffer && plainPage && !pageImage) {
        // Painted in its own pixels: shared with a page image made for it, it would be
        // copied from that image at its first drawing, and the image would go unused.
        QImage picture = PlainPicture(plainPage->size, plainPage->colour);
        if (!picture.isNull())
            bakedBuffer = std::make_unique<QImage>(std::move(picture));
    }
    return BakedBuffer();
}

void stCONTENT_ITEM::FreePageImages(bool keepWork)
{
    pageImage.reset();
    if (decoding) {
        decoding->wanted = false;
        decoding.reset();
    }
    if (!keepWork) {
        plainPage.reset();
        unbaked.clear();
        unbakedBytes = 0;
        bakedBuffer.reset();
        pageLayer.reset();
    }
}

QImage* stCONTENT_ITEM::InkedLayer()
{
    QImage* layer = pageLayer.get();
    if (!pendingInk || pendingInk->GetPointCount() < 2 || !layer || layer->isNull())
        return layer;
    pendingInk->DrawOnce(*layer, nullptr);
    DropPendingInk();
    return layer;
}

CDrawPoly& stCONTENT_ITEM::StartInk(const stDRAW_DATA& settings)
{
    // A stroke that ended away from this page (the page changed under the pen) may have
    // left ink here that nothing has read since: it goes on first.
    InkedLayer();
    if (!pendingInk)
        pendingInk = std::make_unique<CDrawPoly>();
    pendingInk->SetDrawSettings(settings);
    return *pendingInk;
}

void stCONTENT_ITEM::DropPendingInk()
{
    POINT last{};
    if (!pendingInk || !pendingInk->GetLastPoint(last))
        return;
    // The array stays for the stroke's next points.
    pendingInk->ClearPoints();
    pendingInk->AddPoint(last);
}

const wchar_t* ContentKindText(int kind)
{
    return kind >= 0 && kind < kContentKindCount ? kKindTexts[static_cast<std::size_t>(kind)] : L"unknown";
}

bool IsNoteTemplate(std::wstring_view contentName)
{
    for (const wchar_t* name : kNoteTemplates) {
        if (platform::EqualNoCase(contentName, name))
            return true;
    }
    return false;
}

int ContentKindOf(std::wstring_view contentName)
{
    const std::wstring_view fileName = platform::FileNameOf(contentName);
    const auto dot = fileName.rfind(L'.');
    std::wstring_view ext = dot == std::wstring_view::npos ? fileName : fileName.substr(dot + 1);
    for (const auto& [from, to] : kAliases) {
        if (platform::EqualNoCase(ext, from)) {
            ext = to;
            break;
        }
    }
    for (std::size_t i = 0; i < kKindTexts.size(); ++i) {
        if (platform::EqualNoCase(ext, kKindTexts[i]))
            return static_cast<int>(i);
    }
    return KIND_UNKNOWN;
}

int KindForNewRow(std::wstring_view contentName)
{
    if (contentName == kContentWhiteboard || IsNoteTemplate(contentName))
        return KIND_WHITEBOARD;
    if (contentName == kContentWebpage)
        return KIND_WEBPAGE;
    if (contentName == kContentImage)
        return KIND_IMAGE;
    if (contentName == kContentScreenCapture)
        return KIND_SCRCAP;
    return ContentKindOf(contentName);
}

std::wstring CutContentText(std::wstring_view text)
{
    return std::wstring(text.substr(0, std::min(text.size(), kContentTextMax)));
}
