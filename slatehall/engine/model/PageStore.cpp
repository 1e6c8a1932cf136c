#include "slatehall/engine/model/PageStore.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "slatehall/engine/model/ObjectDrawing.h"

namespace {

// In creation order.
std::vector<std::unique_ptr<CObjectDrawing>> g_PageDrawings;

auto FindPage(const wchar_t* boardId, const wchar_t* pageKey)
{
    const std::wstring board = boardId ? boardId : L"";
    const std::wstring key = pageKey ? pageKey : L"";
    return std::find_if(g_PageDrawings.begin(), g_PageDrawings.end(), [&](const auto& page) {
        return page->GetPageKey() == key && page->GetBoardId() == board;
    });
}

}  // namespace

CObjectDrawing* FindPageDrawing(const wchar_t* boardId, const wchar_t* pageKey, const DrawModelPolicy& policy)
{
    auto it = FindPage(boardId, pageKey);
    if (it != g_PageDrawings.end())
        return it->get();
    g_PageDrawings.push_back(std::make_unique<CObjectDrawing>(boardId, pageKey, policy));
    return g_PageDrawings.back().get();
}

void RemovePageDrawing(const wchar_t* boardId, const wchar_t* pageKey)
{
    auto it = FindPage(boardId, pageKey);
    if (it == g_PageDrawings.end())
        return;
    std::unique_ptr<CObjectDrawing> page = std::move(*it);
    g_PageDrawings.erase(it);
}

void ClearPageDrawings()
{
    std::vector<std::unique_ptr<CObjectDrawing>> pages;
    pages.swap(g_PageDrawings);
}

std::size_t GetPageDrawingCount() { return g_PageDrawings.size(); }
