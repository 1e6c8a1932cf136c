#pragma once
// The HWP toolbar options: which of the word processor's toolbars the writing board
// shows in HWP mode, and whether the HWP control is used at all. OK saves the choices
// to "client.yol"; they take effect at the next start of the program, except the use
// of the HWP control, which the writing board's type follows at once. Cancel changes
// nothing.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <array>

#include "uikit/ResizableDialogEx.h"

struct CClientConfig;
class ShellContext;

constexpr int IDC_HWP_NOT_USED = 1021;
constexpr int IDC_HWP_MENU = 1011;
constexpr int IDC_HWP_STANDARD = 1020;
constexpr int IDC_HWP_FORMAT = 1012;
constexpr int IDC_HWP_IMAGE = 1013;
constexpr int IDC_HWP_DRAW = 1014;
constexpr int IDC_HWP_TABLE = 1015;
constexpr int IDC_HWP_NUMBER_BULLET = 1016;
constexpr int IDC_HWP_HEADER_FOOTER = 1017;
constexpr int IDC_HWP_MASTER_PAGE = 1018;
constexpr int IDC_HWP_NOTE = 1019;
constexpr int kHwpOptionBoxes = 11;

class CSetHWPCtrl : public CResizableDialogEx {
public:
    static constexpr UINT kTemplateId = 138;

    CSetHWPCtrl(CClientConfig& config, QWidget* parent);

    QCheckBox& Box(int id);

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CClientConfig& m_config;
    std::array<QCheckBox, kHwpOptionBoxes> m_boxes;
    QLabel m_note;
    QPushButton m_ok;
    QPushButton m_cancel;
};

// Runs the options; after OK the writing board's type follows "option.hwpctrl.use"
// (manuscript paper when the control is not used). The dialog's result.
int RunHwpOptions(ShellContext& context, QWidget* parent);
