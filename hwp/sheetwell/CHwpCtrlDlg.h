#pragma once
// The host dialog: a borderless popup owned by the host window, with no controls of its
// own; the document control covers its whole client area.
#include <QDialog>

#include <memory>
#include <string>

#include "hwp/sheetwell/IHwpDocControl.h"

class CHwpCtrlDlg : public QDialog {
public:
    explicit CHwpCtrlDlg(QWidget* parent);
    ~CHwpCtrlDlg() override;

    // Creates the control (once), sets it up and hides the dialog.
    void CreateHwpControl();
    // Stores type and path first, then opens; the opened flag is the control's answer.
    int OpenHwpDocument(const std::wstring& path, int docType);

    IHwpDocControl* Control() { return m_created ? m_control.get() : nullptr; }
    void ShowDialog(bool show);
    void MoveDialog(const QRect& screen);

    std::wstring m_path;
    int m_opened = 0;
    int m_docType = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<IHwpDocControl> m_control;
    bool m_created = false;
};
