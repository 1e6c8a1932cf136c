#include "glasspane/model/DataContents.h"

#include <algorithm>

#include "glasspane/model/DataContentsItem.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "slatehall/engine/model/ContentRules.h"

namespace glasspane {

namespace {

COLORREF g_defaultBackground = 0x00FFFFFF;

}  // namespace

COLORREF DefaultPageBackground() { return g_defaultBackground; }

CDataContents::CDataContents(std::wstring name, std::wstring id, std::wstring title)
    : m_name(std::move(name)), m_id(std::move(id)), m_title(std::move(title)), m_background(g_defaultBackground)
{
}

CDataContents::~CDataContents() = default;

std::wstring CDataContents::NextWhiteboardPageName() const
{
    int highest = 0;
    for (const auto& page : m_pages) {
        if (platform::EqualNoCase(page->Kind(), kKindWhiteboard))
            highest = std::max(highest, NumberOfLastThree(page->Name()));
    }
    const int next = highest + 1;
    if (next > kMaxWhiteboardPages)
        return {};
    return platform::FormatW(L"Page %03d", next);
}

CDataContentsItem* CDataContents::FindItem(const std::wstring& kind, const std::wstring& name,
                                           const std::wstring& key) const
{
    for (const auto& page : m_pages) {
        if (platform::EqualNoCase(page->Kind(), kind) && platform::EqualNoCase(page->Name(), name) &&
            platform::EqualNoCase(page->Key(), key))
            return page.get();
    }
    return nullptr;
}

CDataContentsItem* CDataContents::AddItem(const std::wstring& kind, const std::wstring& name, const std::wstring& key)
{
    if (CDataContentsItem* existing = FindItem(kind, name, key))
        return existing;
    m_pages.push_back(std::make_unique<CDataContentsItem>(this, kind, name, key, m_background));
    return m_pages.back().get();
}

void SetPageBackground(CDataContents& list, COLORREF colour, CDataContentsItem* current)
{
    list.SetBackgroundColor(colour);
    g_defaultBackground = colour;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        CDataContentsItem* page = list.At(i);
        page->SetBackgroundColor(colour);
        if (page->IsWhiteboardPage() && page->BaseBuffer()) {
            // Rebuilding the base from the colour would change nothing a whiteboard page
            // shows, but dropping the saved buffer would lose the objects baked into it.
            page->RestoreWorkBuffer();
            continue;
        }
        page->DeletePageBuffers();
        page->SetRefreshMark(FALSE);
        if (page == current)
            page->EnsurePageBuffers();
    }
}

}  // namespace glasspane
