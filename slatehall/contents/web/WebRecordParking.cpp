#include "slatehall/contents/web/WebRecordParking.h"

#include <utility>

#include "slatehall/contents/web/WebAddressRules.h"
#include "slatehall/contents/web/WebRecords.h"

bool CWebRecordParking::SendRecord(UINT message, WPARAM wParam, stDRAW_DATA& record)
{
    std::shared_ptr<IPacketWebView> view;
    {
        std::lock_guard lock(m_mutex);
        view = m_view;
        if (!view) {
            if (message != webshare::kMsgDrawData)
                return false;
            if (record.type == webshare::kDrawWebPage && webshare::IsFollowedWebAddress(record.targetOwner)) {
                m_page = record;
                m_scroll.reset();  // a scroll offset belongs to the page shown before
            } else if (record.type == webshare::kDrawWebScroll) {
                m_scroll = record;
            }
            return true;
        }
    }
    return view->SendRecord(message, wParam, record);
}

void CWebRecordParking::Attach(std::shared_ptr<IPacketWebView> view)
{
    std::optional<stDRAW_DATA> page;
    std::optional<stDRAW_DATA> scroll;
    {
        std::lock_guard lock(m_mutex);
        m_view = view;
        page = std::exchange(m_page, std::nullopt);
        scroll = std::exchange(m_scroll, std::nullopt);
    }
    if (!view)
        return;
    // A record that comes in now waits for the view's thread, which is busy here: it
    // reaches the view after these.
    for (std::optional<stDRAW_DATA>* kept : {&page, &scroll}) {
        if (*kept)
            view->SendRecord(webshare::kMsgDrawData, 0, **kept);
    }
}
