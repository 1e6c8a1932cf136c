#pragma once
// CDataContents: the page list of a desktop board, owning its pages in creation order.
// The board makes one whiteboard page; pages are found by kind, name and key without
// regard to letter case.
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace glasspane {

class CDataContentsItem;

class CDataContents {
public:
    // The three texts of the data view; the background colour is the module's default.
    CDataContents(std::wstring name, std::wstring id, std::wstring title);
    ~CDataContents();
    CDataContents(const CDataContents&) = delete;
    CDataContents& operator=(const CDataContents&) = delete;

    const std::wstring& Name() const { return m_name; }
    const std::wstring& Id() const { return m_id; }
    const std::wstring& Title() const { return m_title; }
    COLORREF BackgroundColor() const { return m_background; }
    void SetBackgroundColor(COLORREF colour) { m_background = colour; }

    // "Page %03d" of one more than the highest number (the last three characters of the
    // name) among the whiteboard pages; empty when that would pass 500.
    std::wstring NextWhiteboardPageName() const;
    // The first page whose kind, name and key equal the arguments without regard to case.
    CDataContentsItem* FindItem(const std::wstring& kind, const std::wstring& name, const std::wstring& key) const;
    // That page when it exists; otherwise a new page (the list's background colour, no
    // buffers, no drawing yet) appended to the list.
    CDataContentsItem* AddItem(const std::wstring& kind, const std::wstring& name, const std::wstring& key);

    std::size_t Count() const { return m_pages.size(); }
    CDataContentsItem* At(std::size_t index) const { return m_pages[index].get(); }

private:
    std::vector<std::unique_ptr<CDataContentsItem>> m_pages;
    std::wstring m_name;
    std::wstring m_id;
    std::wstring m_title;
    COLORREF m_background;
};

// The background colour new page lists start from (0xFFFFFF at load).
COLORREF DefaultPageBackground();

// A new page background for a board: the colour becomes the list's, the module's default
// and every page's. A whiteboard page keeps its buffers: its background is the masking
// colour whatever the colour, and its saved buffer holds the objects baked into it; its
// working buffer is made again from the saved buffer for the caller's repaint. Pages of
// other kinds lose their buffers and their refresh mark; the current one gets new ones.
void SetPageBackground(CDataContents& list, COLORREF colour, CDataContentsItem* current);

}  // namespace glasspane
