#include "slatehall/engine/container/BoardViewHost.h"

#include <QResizeEvent>

#include "slatehall/engine/canvas/ViewBoard.h"

CBoardViewHost::CBoardViewHost(QWidget* parent) : CDFVView(parent), m_canvas(new CViewBoard(this)) {}

void CBoardViewHost::OnInitialUpdate() { m_canvas->OnInitialUpdate(); }

void CBoardViewHost::resizeEvent(QResizeEvent* event)
{
    CDFVView::resizeEvent(event);
    m_canvas->setGeometry(rect());
}
