#include "glasspane/model/DataContentsItem.h"

#include <QPainter>

#include "glasspane/model/DataContents.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "platform/PathText.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"

namespace glasspane {

namespace {

constexpr std::wstring_view kWhiteboardKeyPrefix = L"Whiteboard_";

// A copy shares the pixels of its source until either is first drawn on, so a buffer
// that is never drawn on (the saved buffer of most pages) costs no second surface.
std::unique_ptr<QImage> NewBuffer(const QImage* copyOf)
{
    auto buffer = copyOf ? std::make_unique<QImage>(*copyOf)
                         : std::make_unique<QImage>(kPageSize, kPageSize, QImage::Format_RGB32);
    if (buffer->isNull())
        return nullptr;
    if (!copyOf)
        buffer->fill(ToQColor(kMaskingColor));
    return buffer;
}

}  // namespace

CDataContentsItem::CDataContentsItem(CDataContents* owner, std::wstring kind, std::wstring name, std::wstring key,
                                     COLORREF background)
    : m_owner(owner), m_kind(std::move(kind)), m_name(std::move(name)), m_key(std::move(key)), m_background(background)
{
}

CDataContentsItem::~CDataContentsItem()
{
    DeletePageBuffers();
    if (m_drawing) {
        const std::wstring contentKey = m_drawing->GetContentKey();
        const std::wstring pageName = m_drawing->GetPageName();
        RemovePageDrawing(contentKey.c_str(), pageName.c_str());
    }
}

bool CDataContentsItem::IsWhiteboardPage() const
{
    return platform::EqualNoCase(m_kind, kKindWhiteboard) && m_key.starts_with(kWhiteboardKeyPrefix);
}

BOOL CDataContentsItem::EnsurePageBuffers()
{
    if (!IsWhiteboardPage())
        return FALSE;
    if (!m_base)
        m_base = NewBuffer(nullptr);
    if (m_base && !m_saved)
        m_saved = NewBuffer(m_base.get());
    if (m_base && !m_work)
        m_work = NewBuffer(m_base.get());
    if (!m_base || !m_saved || !m_work) {
        DeletePageBuffers();
        return FALSE;
    }
    return TRUE;
}

void CDataContentsItem::DeletePageBuffers()
{
    m_work.reset();
    m_saved.reset();
    m_base.reset();
}

CObjectDrawing* CDataContentsItem::GetPageDrawing()
{
    if (!m_drawing) {
        const std::wstring contentKey = m_owner ? m_owner->Name() : std::wstring();
        const std::wstring pageName(platform::FileNameOf(m_key));
        m_drawing = FindPageDrawing(contentKey.c_str(), pageName.c_str(), DesktopDrawPolicy());
    }
    return m_drawing;
}

void CDataContentsItem::AddObject(std::unique_ptr<CDrawObj> obj)
{
    CObjectDrawing* drawing = GetPageDrawing();
    if (!obj || !drawing)
        return;
    drawing->AddObject(obj.release());
    const std::size_t cap = drawing->Policy().historyCap;
    if (m_saved && drawing->GetCount() >= cap) {
        QPainter dc(m_saved.get());
        drawing->TrimHistory(cap, [&](CDrawObj& oldest) { oldest.DrawBaked(*m_saved, dc, this); });
    }
    drawing->NotifyUndoStatus();
}

bool CDataContentsItem::RestoreWorkBuffer()
{
    const QImage* source = m_saved ? m_saved.get() : m_base.get();
    if (!source || !m_work)
        return false;
    QPainter dc(m_work.get());
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(0, 0, *source);
    return true;
}

void CDataContentsItem::DrawPageObjects(QPainter& dc)
{
    if (CObjectDrawing* drawing = GetPageDrawing())
        drawing->DrawObjects(dc, this);
}

}  // namespace glasspane
