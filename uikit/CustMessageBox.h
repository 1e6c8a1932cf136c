#pragma once
// The suite's message box on the box skin. It takes the MB_* style of the standard
// message box (the button set in the low four bits, the icon in the next four, a help
// button with MB_HELP, the second button focused with MB_DEFBUTTON2; every other bit
// has no effect), builds its icon, text and buttons from the module's layout rows,
// grows to fit its text and returns the standard button ids. The box never grows past
// its screen's free area: a text wider than that wraps (at word boundaries, a long path
// anywhere), and a text taller than that scrolls, so the buttons always stay in view.
// It runs through the modal service as a message box, so tests answer it.
//
//   CCustMessageBox box(this, L"저장할까요?", L"판서", MB_YESNO | MB_ICONQUESTION);
//   if (box.DoModal() == IDYES) ...
//
// The texts are not copied: they must outlive the box.
#include <QScrollArea>
#include <QSize>

#include <optional>
#include <string>
#include <utility>

#include "uikit/BoardSkinTables.h"
#include "uikit/CommonBox.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

// Where a module's message box takes its look and placement from. The defaults are
// the board library's rows 4097 to 4103; a module with other rows sets its own with
// CCustMessageBox::SetModuleSkin before it shows a box.
struct MessageBoxSkin {
    int dialogRow = 4097;  // caption colours
    int iconRow = 4098;    // icon position; its width counts in the minimum width
    int textRow = 4099;    // text position without an icon; its left offset is the margin
    int helpRow = 4100;
    int closeRow = 4101;
    int firstRow = 4102;   // first button; its height counts in the box height
    int secondRow = 4103;  // second button, and the place of a lone first button
    // Skin pictures of the stop, question, warning and information icons.
    int iconImages[4] = {kSkinSymbolStop, kSkinSymbolQuestion, kSkinSymbolWarning, kSkinSymbolInformation};
    int font = 0;            // skin font of the text and the buttons
    int textGap = 10;        // between the icon and the text, and in the minimum width
    int bottomSpace = 42;    // added below the text beside the button height
    // How the text is measured (a text wider than the screen allows is wrapped).
    UINT measureFormat = DT_CALCRECT | DT_EDITCONTROL;
    std::optional<std::pair<COLORREF, COLORREF>> captionColours;  // instead of the dialog row's
    CBaseDlg::FrameSkin frame{kSkinCommonBoxBg, 0, 5};
    // The size of a button whose picture did not load (a box shown before the skin is
    // loaded); empty leaves such a button without size. It is then drawn as its text
    // on a plain face.
    QSize bareButton;
};

class CCustMessageBox : public CCommonBox {
public:
    static constexpr UINT kTemplateId = 129;
    static constexpr UINT kTextControlId = 0xFFFF;
    // Kept free between the box and each edge of its screen's free area.
    static constexpr int kScreenMargin = 16;

    CCustMessageBox(QWidget* parent, const wchar_t* text, const wchar_t* caption, UINT style);
    CCustMessageBox(const wchar_t* text, const wchar_t* caption, UINT style);
    // The texts are language texts, loaded into the box's own strings: text id 0 gives
    // no text, caption id 0 an empty caption, an id the language module lacks an empty
    // text; without the language module neither text is loaded.
    CCustMessageBox(QWidget* parent, UINT textId, UINT captionId, UINT style);

    static void SetModuleSkin(const MessageBoxSkin& skin);
    static const MessageBoxSkin& ModuleSkin();

    // The help button's message.
    static constexpr const wchar_t* kHelpText = L"도움말을 만들자...........";

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    platform::ModalRequest MakeModalRequest() override;

    // The skin picture of the icon bits (style & 0xF0); -1 for no icon.
    virtual int IconImageSlot(UINT iconBits) const;
    // For a box whose texts are loaded after construction (the strings stay the caller's).
    void SetMessageTexts(const wchar_t* text, const wchar_t* caption);

private:
    bool HasSecondButton() const { return ((m_style & 0xFF) & 0x5) != 0; }
    UINT ButtonSet() const { return m_style & 0xF; }
    void CreateControls();
    void LayOut();
    // The free area of the screen the box shows on (its owner's, else the primary one).
    QRect ScreenArea() const;
    // Moves the box into its screen's free area where centring put it partly outside.
    void KeepOnScreen();

    const wchar_t* m_text;
    const wchar_t* m_caption;
    std::wstring m_ownedText;
    std::wstring m_ownedCaption;
    UINT m_style;
    MessageBoxSkin m_skin;
    CGdipButtonStyle m_icon;
    // Holds the text when it is taller than the screen allows; declared before the text
    // so that the text, its child then, goes first.
    QScrollArea m_textScroll;
    CStaticColorEx m_textCtrl;
    CGdipButtonStyle m_help;
    CGdipButtonStyle m_close;
    CGdipButtonStyle m_first;
    CGdipButtonStyle m_second;
};
