#pragma once
// CDlgDocText: the floating editor of the text tool, a borderless child of the canvas
// at the clicked point holding one text edit (control 10500) that it grows with the
// text: never narrower than 201 or lower than 17 pixels, and 1.5 x the point size
// wider than the text asks, so the next character fits before the next resize.
#include <QWidget>

#include <string>

#include "platform/ui/Window.h"
#include "platform/WinTypes.h"

class CEditTextEx;
class ITextEditOwner;

class CDlgDocText : public QWidget, public platform::MessageWindow {
public:
    static constexpr int kEditorId = 10500;
    static constexpr int kMinWidth = 200;
    static constexpr int kMinHeight = 16;

    CDlgDocText(ITextEditOwner* owner, QWidget* parent);
    ~CDlgDocText() override;

    // Fits the popup to the editor's formatting rectangle and hands the text to the
    // owner tool, which turns it into an object and lets this popup go.
    void AdjustSize();
    // The editor's face and text colour.
    void GetFontFace(std::wstring& face, COLORREF& colour) const;
    void SetFaceName(const std::wstring& face) { m_faceName = face; }
    const std::wstring& GetFaceName() const { return m_faceName; }
    CEditTextEx* Editor() const { return m_editor; }
    // The size the text asks for (its extent in the editor): what the resize rule starts from.
    void OnRequestResize(int requestedWidth, int requestedHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RequestResize();

    ITextEditOwner* m_owner;
    CEditTextEx* m_editor = nullptr;  // child, deleted with the popup
    std::wstring m_faceName;
};
