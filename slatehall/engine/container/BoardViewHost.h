#pragma once
// The view of a user board's frame host: the document/view stack's view, which the
// board canvas fills.
#include "uikit/DFVView.h"

class CViewBoard;

class CBoardViewHost : public CDFVView {
public:
    explicit CBoardViewHost(QWidget* parent = nullptr);
    CViewBoard* Canvas() const { return m_canvas; }
    void OnInitialUpdate() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CViewBoard* m_canvas;  // a child
};
