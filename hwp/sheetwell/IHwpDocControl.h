#pragma once
// The document control that the Sheetwell dialog hosts. Each call stands for one
// dispatch call of the control the dialog was made for:
//   RegisterFilePathCheck  76     ShowToolBar  37     Open  26
//   Save                   30     Clear        16     SetToolBar  36
#include <QWidget>

#include <string>

// Asked before the control reads or writes a file; non-zero lets it go ahead.
// Arguments: the path, the access (0 read, 1 write) and two values left 0.
using FILEPATHCHECKPROC = int (*)(const wchar_t* path, int access, int reserved1, int reserved2);

class IHwpDocControl {
public:
    virtual ~IHwpDocControl() = default;

    // Makes the control's window a child of `host`, visible with a border; false when
    // the control cannot be created.
    virtual bool Create(QWidget* host, const QString& windowName) = 0;
    // The control's window inside the host (the dialog keeps it covering its client area).
    virtual QWidget* Window() = 0;

    virtual void RegisterFilePathCheck(const wchar_t* name, FILEPATHCHECKPROC proc) = 0;
    virtual void ShowToolBar(int show) = 0;
    virtual bool Open(const std::wstring& path, const std::wstring& format, const std::wstring& options) = 0;
    virtual bool Save(int mode) = 0;
    virtual void Clear(int mode) = 0;
    virtual void SetToolBar(int id, const std::wstring& name) = 0;

    // The host dialog was shown, hidden or moved (screen coordinates): a control that
    // draws in a window of its own follows it.
    virtual void HostVisible(bool visible) = 0;
    virtual void HostMoved(const QRect& screen) = 0;
};
