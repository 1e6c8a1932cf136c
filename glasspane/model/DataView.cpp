#include "glasspane/model/DataView.h"

#include <algorithm>
#include <vector>

#include "glasspane/model/DataContents.h"

namespace glasspane {

namespace {

std::vector<std::unique_ptr<CDataView>>& Registry()
{
    static std::vector<std::unique_ptr<CDataView>> registry;
    return registry;
}

}  // namespace

CDataView::CDataView(std::wstring name, std::wstring id, std::wstring title)
    : m_name(std::move(name)),
      m_id(std::move(id)),
      m_title(std::move(title)),
      m_contents(std::make_unique<CDataContents>(m_name, m_id, m_title))
{
}

CDataView::~CDataView() = default;

CDataView* FindOrCreateDataView(const std::wstring& name, const std::wstring& id, const std::wstring& title)
{
    auto& registry = Registry();
    for (const auto& view : registry) {
        if (view->Name() == name && view->Id() == id)
            return view.get();
    }
    registry.push_back(std::make_unique<CDataView>(name, id, title));
    return registry.back().get();
}

void RemoveDataView(const std::wstring& name)
{
    std::erase_if(Registry(), [&](const auto& view) { return view->Name() == name; });
}

void DeleteAllDataViews()
{
    std::vector<std::unique_ptr<CDataView>> views;
    views.swap(Registry());
}

std::size_t DataViewCount() { return Registry().size(); }

}  // namespace glasspane
