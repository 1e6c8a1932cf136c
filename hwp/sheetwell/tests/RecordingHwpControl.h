#pragma once
// A document control that records every dispatch call it gets as text ("26 <path>",
// "36 -1 TOOLBAR_NOTE", ...) and answers as the test sets it.
#include <QWidget>

#include <string>
#include <vector>

#include "hwp/sheetwell/IHwpDocControl.h"

struct ControlScript {
    bool create = true;
    bool open = true;
    bool save = true;
    std::vector<std::wstring> calls;
    FILEPATHCHECKPROC check = nullptr;
    QWidget* window = nullptr;
    int hostShown = 0;
    int hostHidden = 0;
};

class RecordingHwpControl : public IHwpDocControl {
public:
    explicit RecordingHwpControl(ControlScript& script) : m_script(script) {}
    ~RecordingHwpControl() override
    {
        delete m_window;
        m_script.window = nullptr;
    }

    bool Create(QWidget* host, const QString& windowName) override
    {
        if (!m_script.create)
            return false;
        m_window = new QWidget(host);
        m_window->setObjectName(windowName);
        m_window->hide();
        m_script.window = m_window;
        return true;
    }
    QWidget* Window() override { return m_window; }
    void RegisterFilePathCheck(const wchar_t* name, FILEPATHCHECKPROC proc) override
    {
        m_script.check = proc;
        m_script.calls.push_back(L"76 " + std::wstring(name));
    }
    void ShowToolBar(int show) override { m_script.calls.push_back(L"37 " + std::to_wstring(show)); }
    bool Open(const std::wstring& path, const std::wstring& format, const std::wstring& options) override
    {
        m_script.calls.push_back(L"26 " + path + L" [" + format + L"] [" + options + L"]");
        return m_script.open;
    }
    bool Save(int mode) override
    {
        m_script.calls.push_back(L"30 " + std::to_wstring(mode));
        return m_script.save;
    }
    void Clear(int mode) override { m_script.calls.push_back(L"16 " + std::to_wstring(mode)); }
    void SetToolBar(int id, const std::wstring& name) override
    {
        m_script.calls.push_back(L"36 " + std::to_wstring(id) + L" " + name);
    }
    void HostVisible(bool visible) override { ++(visible ? m_script.hostShown : m_script.hostHidden); }
    void HostMoved(const QRect&) override {}

private:
    ControlScript& m_script;
    QWidget* m_window = nullptr;
};
