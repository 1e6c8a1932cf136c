#pragma once
// The shared web view's place in the receive path while the view does not exist yet:
// web page (22) and web scroll (23) records are kept instead of lost, and handed to
// the view in arrival order once it is made (Attach); from then on every record goes
// straight on to it.
//
// What is kept is what the view would still act on: the last web page record it would
// follow (an http or https address, as the view's own rule says) and the last scroll
// record after it. A flood of records before the view exists costs no memory.
#include <memory>
#include <mutex>
#include <optional>

#include "slatehall/engine/packets/BoardPacketTarget.h"

class CWebRecordParking : public IPacketWebView {
public:
    // Any thread.
    void PostRecord(CanvasRecord record) override;
    // On the view's thread: hands the kept records to `view`, the page before the scroll.
    void Attach(std::shared_ptr<IPacketWebView> view);

private:
    std::mutex m_mutex;
    std::shared_ptr<IPacketWebView> m_view;
    std::optional<CanvasRecord> m_page;
    std::optional<CanvasRecord> m_scroll;
};
