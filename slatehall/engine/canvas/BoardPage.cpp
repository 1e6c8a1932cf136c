#include "slatehall/engine/canvas/BoardPage.h"

#include <QPainter>

#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PagePicture.h"
#include "slatehall/engine/settings/BoardSettings.h"

void CBoardPage::Bind(stCONTENT_ITEM* item, CObjectDrawing* drawing)
{
    m_item = item;
    m_drawing = drawing;
    m_replay = false;
}

const QImage* CBoardPage::GetPageImage() const { return m_item ? m_item->PageImage() : nullptr; }
const QImage* CBoardPage::GetPageLayer() const { return PageLayer(); }
QImage* CBoardPage::PageLayer() const { return m_item ? m_item->InkedLayer() : nullptr; }
QImage* CBoardPage::BakedBuffer() const
{
    if (!m_item || !m_item->BakedBuffer())
        return nullptr;
    DrawUnbaked();
    return m_item->bakedBuffer.get();
}

QRect CBoardPage::PageRect() const
{
    const QImage* layer = m_item ? m_item->pageLayer.get() : nullptr;  // its size only
    return layer ? QRect(QPoint(0, 0), layer->size()) : QRect();
}

void CBoardPage::AddObject(CDrawObj* obj)
{
    if (!m_drawing || !obj)
        return;
    m_drawing->AddObject(obj);
    if (m_item && m_item->HasBakedBuffer() && GetBoardSettings().keepObjects && m_drawing->GetCount() >= kHistoryCap)
        m_drawing->TrimHistoryTo(kHistoryCap, [this](std::unique_ptr<CDrawObj> oldest) { Bake(std::move(oldest)); });
    m_drawing->NotifyUndoStatus();
}

void CBoardPage::Bake(std::unique_ptr<CDrawObj> obj)
{
    // Drawn in history order: an object that reads the canvas is drawn at once, with
    // the page as it is now, after those waiting before it.
    if (!obj->DrawsFromItselfOnly()) {
        m_item->unbaked.push_back(std::move(obj));
        DrawUnbaked();
        return;
    }
    // Waiting, it is drawn once more, straight onto the buffer: what it keeps for
    // drawing again goes, and the rest is what it costs to wait.
    obj->DropRedrawCache();
    m_item->unbakedBytes += obj->HeldBytes();
    m_item->unbaked.push_back(std::move(obj));
    const std::size_t bound = WaitingBound();
    if (m_item->unbakedBytes > bound)
        DrawUnbaked(bound - bound / 10);
}

std::size_t CBoardPage::WaitingBound() const
{
    const QImage* layer = m_item ? m_item->pageLayer.get() : nullptr;  // its size only
    return layer ? static_cast<std::size_t>(layer->sizeInBytes()) : 0;
}

void CBoardPage::DrawUnbaked(std::size_t leftBytes) const
{
    std::vector<std::unique_ptr<CDrawObj>>& unbaked = m_item->unbaked;
    if (unbaked.empty())
        return;
    QImage* baked = m_item->BakedBufferToDraw();
    if (!baked)
        return;
    QPainter dc(baked);
    std::size_t drawn = 0;
    for (; drawn < unbaked.size() && (leftBytes == 0 || m_item->unbakedBytes > leftBytes); ++drawn) {
        // Counted off before it is drawn: a drawing may keep a mask it did not hold.
        m_item->unbakedBytes -= std::min(m_item->unbakedBytes, unbaked[drawn]->HeldBytes());
        unbaked[drawn]->DrawBaked(*baked, dc, this);
    }
    unbaked.erase(unbaked.begin(), unbaked.begin() + static_cast<std::ptrdiff_t>(drawn));
    if (unbaked.empty())
        m_item->unbakedBytes = 0;
}

bool CBoardPage::RebuildLayer()
{
    // Its pixels are replaced: the pending ink is drawn afterwards, by the replay of its
    // stroke or onto the new pixels.
    QImage* layer = m_item ? m_item->pageLayer.get() : nullptr;
    if (layer && m_item->plainPage && !m_item->bakedBuffer && m_item->unbaked.empty() &&
        layer->size() == m_item->plainPage->size && layer->format() == QImage::Format_RGB32) {
        // Nothing was ever baked on a plain page: the layer starts again in its colour,
        // without the page image being painted for it.
        if (layer->isDetached())
            layer->fill(QColor::fromRgb(m_item->plainPage->colour));
        else
            *layer = PlainPicture(layer->size(), m_item->plainPage->colour);
        m_replay = true;
        return !layer->isNull();
    }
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
    // The layer as it is: the pending ink is drawn with its stroke below, or after.
    QImage* layer = m_item ? m_item->pageLayer.get() : nullptr;
    // Without objects there is nothing to draw, and the layer keeps sharing its source.
    if (!layer || !m_drawing || m_drawing->GetCount() == 0)
        return false;
    QPainter dc(layer);
    m_drawing->DrawObjects(dc, this);
    // The stroke under way was among them, drawn whole with every point it has.
    m_item->DropPendingInk();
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
