#include "slatehall/engine/canvas/BoardPage.h"

#include <QPainter>

#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/settings/BoardSettings.h"

void CBoardPage::Bind(stCONTENT_ITEM* item, CObjectDrawing* drawing)
{
    m_item = item;
    m_drawing = drawing;
    m_replay = false;
}

const QImage* CBoardPage::GetPageImage() const { return m_item ? m_item->pageImage.get() : nullptr; }
const QImage* CBoardPage::GetPageLayer() const { return PageLayer(); }
QImage* CBoardPage::PageLayer() const { return m_item ? m_item->pageLayer.get() : nullptr; }
QImage* CBoardPage::BakedBuffer() const { return m_item ? m_item->bakedBuffer.get() : nullptr; }

QRect CBoardPage::PageRect() const
{
    const QImage* layer = PageLayer();
    return layer ? QRect(QPoint(0, 0), layer->size()) : QRect();
}

void CBoardPage::AddObject(CDrawObj* obj)
{
    if (!m_drawing || !obj)
        return;
    m_drawing->AddObject(obj);
    QImage* baked = BakedBuffer();
    if (baked && GetBoardSettings().keepObjects && m_drawing->GetCount() >= kHistoryCap) {
        QPainter dc(baked);
        m_drawing->TrimHistory(kHistoryCap, [&](CDrawObj& oldest) { oldest.Draw(dc, this); });
    }
    m_drawing->NotifyUndoStatus();
}

bool CBoardPage::RebuildLayer()
{
    QImage* layer = PageLayer();
    const QImage* image = GetPageImage();
    if (!layer || !image)
        return false;
    const QImage* source = BakedBuffer() ? BakedBuffer() : image;
    if (layer->size() == source->size() && layer->format() == source->format()) {
        // The layer takes the source's pixels shared: they are copied only once the
        // layer is drawn on, not every time a page is shown.
        *layer = *source;
    } else {
        QPainter dc(layer);
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        dc.drawImage(0, 0, *source);
    }
    m_replay = true;
    return true;
}

bool CBoardPage::ReplayIfPending()
{
    if (!m_replay || !GetBoardSettings().keepObjects)
        return false;
    m_replay = false;
    QImage* layer = PageLayer();
    // Without objects there is nothing to draw, and the layer keeps sharing its source.
    if (!layer || !m_drawing || m_drawing->GetCount() == 0)
        return false;
    QPainter dc(layer);
    m_drawing->DrawObjects(dc, this);
    return true;
}

CDrawObj* CBoardPage::UndoObject(const wchar_t* owner, int number)
{
    return m_drawing ? m_drawing->UndoObject(owner, number) : nullptr;
}

CDrawObj* CBoardPage::RedoObject(const wchar_t* owner, int number)
{
    if (!m_drawing)
        return nullptr;
    CDrawObj* obj = m_drawing->RedoObject(owner, number);
    m_drawing->NotifyUndoStatus();
    return obj;
}

void CBoardPage::NotifyUndoStatus() const
{
    if (m_drawing)
        m_drawing->NotifyUndoStatus();
}
