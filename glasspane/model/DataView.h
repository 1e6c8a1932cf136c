#pragma once
// CDataView: the page data of one desktop board, found by the board's id in the
// module-wide data-view registry; it owns the board's page list.
#include <memory>
#include <string>

namespace glasspane {

class CDataContents;

class CDataView {
public:
    // Makes the page list with the same three texts.
    CDataView(std::wstring name, std::wstring id, std::wstring title);
    ~CDataView();
    CDataView(const CDataView&) = delete;
    CDataView& operator=(const CDataView&) = delete;

    const std::wstring& Name() const { return m_name; }
    const std::wstring& Id() const { return m_id; }
    const std::wstring& Title() const { return m_title; }
    CDataContents* Contents() const { return m_contents.get(); }

private:
    std::wstring m_name;
    std::wstring m_id;
    std::wstring m_title;
    std::unique_ptr<CDataContents> m_contents;
};

// The first registered view whose name and id equal the arguments exactly; otherwise a
// new view, appended to the registry.
CDataView* FindOrCreateDataView(const std::wstring& name, const std::wstring& id, const std::wstring& title);
// Deletes every registered view of that name.
void RemoveDataView(const std::wstring& name);
// Deletes every registered view (the board container's destruction).
void DeleteAllDataViews();
std::size_t DataViewCount();

}  // namespace glasspane
