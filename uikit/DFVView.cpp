#include "uikit/DFVView.h"

CDFVView::CDFVView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);  // moves arrive without a pressed button, as the frame passes them on
}

void CDFVView::OnInitialUpdate() { update(); }
