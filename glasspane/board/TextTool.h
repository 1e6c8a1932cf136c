#pragma once
// CToolText: typed text. A click on the page opens the text popup there and the
// formatting bar across the canvas; the text becomes an object when it is committed (a
// click while the bar is shown, another tool chosen). An empty text leaves nothing.
#include <QPointer>

#include "glasspane/board/ToolObj.h"
#include "slatehall/engine/tools/popups/DlgDocText.h"
#include "slatehall/engine/tools/popups/TextEditOwner.h"

namespace glasspane {

class CToolText : public CToolObj, public ITextEditOwner {
public:
    CToolText();
    ~CToolText() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    // Commits an open popup while the canvas shows the formatting bar.
    void Deactivate() override;
    void ForgetCanvas(const CViewBoard* view) override;

    void FinishTextEdit() override;
    void ApplyFont(const std::wstring& face, int pointSize, COLORREF colour, BOOL bold, BOOL italic,
                   BOOL underline) override;

    CDlgDocText* Popup() const { return m_popup.data(); }
    // The press point (client units) of the last click.
    POINT LastPoint() const { return m_point; }

private:
    QPointer<CDlgDocText> m_popup;  // a child of the canvas
    QPointer<CViewBoard> m_view;    // the canvas of the edit
};

}  // namespace glasspane
