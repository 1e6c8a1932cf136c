#include "slatehall/contents/web/WebRecordParking.h"

#include <utility>
#include <variant>

#include "slatehall/contents/web/WebAddressRules.h"

void CWebRecordParking::PostRecord(CanvasRecord record)
{
    std::shared_ptr<IPacketWebView> view;
    {
        std::lock_guard lock(m_mutex);
        view = m_view;
        if (!view) {
            if (const auto* page = std::get_if<WebPageRecord>(&record.typed)) {
                if (webshare::IsFollowedWebAddress(page->address)) {
                    m_page = std::move(record);
                    m_scroll.reset();  // a scroll offset belongs to the page shown before
                }
            } else if (std::holds_alternative<WebScrollRecord>(record.typed)) {
                m_scroll = std::move(record);
            }
            return;
        }
    }
    view->PostRecord(std::move(record));
}

void CWebRecordParking::Attach(std::shared_ptr<IPacketWebView> view)
{
    // The kept records are queued before the view is published to other threads'
    // records, all under the lock, so they reach the view first.
    std::lock_guard lock(m_mutex);
    m_view = std::move(view);
    std::optional<CanvasRecord> page = std::exchange(m_page, std::nullopt);
    std::optional<CanvasRecord> scroll = std::exchange(m_scroll, std::nullopt);
    if (!m_view)
        return;
    for (std::optional<CanvasRecord>* kept : {&page, &scroll}) {
        if (*kept)
            m_view->PostRecord(std::move(**kept));
    }
}
