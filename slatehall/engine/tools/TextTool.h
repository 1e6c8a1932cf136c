#pragma once
// CToolText: typed text. A click on the page opens the floating editor there and shows
// the formatting bar across the canvas; the text becomes an object on the page when
// it is finished (Esc in the editor, a click on the page, another tool chosen).
#include <QPointer>

#include <string>

#include "slatehall/engine/tools/ToolObj.h"

#include "slatehall/engine/tools/popups/DlgDocText.h"
#include "slatehall/engine/tools/popups/TextEditOwner.h"

class CToolText : public CToolObj, public ITextEditOwner {
public:
    CToolText();
    ~CToolText() override;

    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    // Finishes a text being typed while the canvas shows its formatting bar.
    void Deactivate() override;

    // Turns the editor's text into a text object; the editor goes. An empty text leaves
    // nothing; a text of blanks is kept.
    void FinishTextEdit() override;
    // The formatting bar's choice for the editor (face, points, colour, styles).
    void ApplyFont(const std::wstring& face, int pointSize, COLORREF colour, BOOL bold, BOOL italic,
                   BOOL underline) override;

    CDlgDocText* EditorPopup() const { return m_popup.data(); }
    CViewBoard* EditedView() const;

private:
    QPointer<CDlgDocText> m_popup;  // owned; a child of the edited canvas
    QPointer<CViewBoard> m_view;
};
