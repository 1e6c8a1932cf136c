#pragma once
// A board view stand-in for the contents list's tests: a real window that records the
// messages the list sends it and the content packets it asks for.
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "slatehall/engine/model/ContentsView.h"

struct ViewMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Records what the list asks of the board's file-server manager.
class RecordingFileServer : public IContentFileServer {
public:
    bool HasUploadLink() const override { return true; }
    bool DropQueuedUploads(const std::wstring& name) override
    {
        calls.push_back(L"drop-up " + name);
        return false;
    }
    bool IsUploadQueued(const std::wstring& name) const override { return name == queued; }
    void QueueUpload(const std::wstring& content, const std::wstring&, const std::wstring& file) override
    {
        calls.push_back(L"upload " + content + L" " + file);
    }
    void DropQueuedDownloads(const std::wstring& name) override { calls.push_back(L"drop-down " + name); }
    void ReceivedContent(const std::wstring& kind, const std::wstring&, const std::wstring& file, int flag) override
    {
        calls.push_back(L"received " + kind + L" " + file + L" " + std::to_wstring(flag));
    }
    void NotifyDocOpenFile(int opened, const std::wstring& name) override
    {
        calls.push_back(L"open " + std::to_wstring(opened) + L" " + name);
    }
    void DocShareFileDelete(const std::wstring& name) override { calls.push_back(L"delete " + name); }
    void DocShareFileDeletePage(const std::wstring& name) override { calls.push_back(L"delete-page " + name); }
    int SetCapturePath(const std::wstring&) override { return 1; }
    bool DownloadCapture(const std::wstring&, const std::wstring&) override { return false; }
    void DocShareFileSelect(const std::wstring& name) override { calls.push_back(L"select " + name); }

    std::wstring queued;
    std::vector<std::wstring> calls;
};

class RecordingView : public QWidget, public platform::MessageWindow, public IContentsView {
public:
    RecordingView() : MessageWindow(this) {}

    HWND GetViewWindow() const override { return GetSafeHwnd(); }
    QWidget* GetViewWidget() override { return this; }
    std::wstring GetBoardId() const override { return L"board-1"; }
    IContentFileServer* GetFileServer() override { return server; }
    IDocumentOutput* GetDocumentOutput() override { return nullptr; }
    void SendContentPacket(const std::wstring& text) override { packets.push_back(text); }
    void TakeKeys() override { setFocus(Qt::OtherFocusReason); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam});
        return 1;
    }

    std::vector<ViewMessage> messages;
    std::vector<std::wstring> packets;
    IContentFileServer* server = nullptr;
};
