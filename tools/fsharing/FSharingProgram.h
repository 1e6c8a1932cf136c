#pragma once
// The window of the file-sharing program: one per program (one program per link role).
// It answers the board's blocks and moves one file at a time through the file-sharing
// kit, reporting start, progress, end and failure back to the link window.
#include <QWidget>

#include <deque>
#include <string>

#include "common/filetransfer/FileTransferAgent.h"
#include "platform/ui/Window.h"
#include "slatehall/contents/sharing/FSharingBlock.h"

class CFSharingProgram : public QWidget, public platform::MessageWindow, public CFileTransferAgent {
public:
    // Arguments as the link passes them: "<link window>,<host>,<port>,<role>,0,0".
    static bool ParseArguments(const std::wstring& text, HWND& link, std::wstring& host, int& port, int& role);

    CFSharingProgram(HWND link, std::wstring host, int port, int role);
    bool Start();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    struct Request {
        bool upload = false;
        std::wstring local;       // upload: the file; download: the local folder
        std::wstring server;      // upload: the server folder; download: the server file
    };

    void Report(std::uint8_t command, const std::wstring& text, int value = 0);
    void Connect(HWND link);
    void Next();
    void Finish(bool ok);
    std::wstring CurrentText() const;

    HWND m_link;
    std::wstring m_host;
    int m_port;
    // The link role it was started for: one program runs per role; the transfers do
    // not depend on it.
    [[maybe_unused]] int m_role;
    bool m_sessionTried = false;
    bool m_running = false;  // a transfer is in hand
    std::deque<Request> m_requests;
    Request m_current;
};
