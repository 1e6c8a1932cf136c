#include "slatehall/contents/transfer/tests/BoardFileHostStandIn.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cwctype>

#include "platform/PathText.h"
#include "platform/Sync.h"
#include "slatehall/contents/transfer/ServerNames.h"

namespace {

std::wstring Lower(std::wstring_view text)
{
    std::wstring out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return out;
}

}  // namespace

bool CBoardFileHostStandIn::FindContentByFile(std::wstring_view fileName) const
{
    return std::any_of(contents.begin(), contents.end(),
                       [&](const std::wstring& name) { return platform::EqualNoCase(name, fileName); });
}

bool CBoardFileHostStandIn::HasConverterFor(std::wstring_view extension) const
{
    return converters.count(Lower(extension)) > 0;
}

bool CBoardFileHostStandIn::ProjectAllows(std::wstring_view extension) const
{
    return allowed.count(Lower(extension)) > 0;
}

bool CBoardFileHostStandIn::IsImageFile(std::wstring_view path) const
{
    static const std::set<std::wstring> kImages{L"jpg", L"jpeg", L"png", L"bmp", L"gif"};
    return kImages.count(Lower(transfer::ExtensionOf(path))) > 0;
}

std::optional<std::vector<std::wstring>> CBoardFileHostStandIn::ConvertToPages(std::wstring_view path, QWidget*)
{
    converted.emplace_back(path);
    if (pagesPerDocument < 0)
        return std::nullopt;
    // Page pictures are named with the tick count in the work folder, as the
    // converters name theirs.
    std::vector<std::wstring> pages;
    const DWORD tick = platform::GetTickCount();
    for (int i = 0; i < pagesPerDocument; ++i) {
        QImage page(120, 160, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawText(page.rect(), Qt::AlignCenter, QString::number(i + 1));
        painter.end();
        const std::wstring file =
            settings.workFolder + L"/" + std::to_wstring(tick) + L"_" + std::to_wstring(i) + L".png";
        if (!page.save(QString::fromStdWString(file), "PNG"))
            return std::nullopt;
        pages.push_back(file);
    }
    return pages;
}

std::wstring CBoardFileHostStandIn::OpenDocumentFilter() const
{
    return L"All documents|*.hwp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx;*.pdf;*.txt|"
           L"Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif|All files (*.*)|*.*||";
}
