#pragma once
// A board view stand-in for the contents list's tests: a real window that records the
// messages the list sends it and the content packets it asks for.
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "slatehall/contents/ContentsView.h"

struct ViewMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class RecordingView : public QWidget, public platform::MessageWindow, public IContentsView {
public:
    RecordingView() : MessageWindow(this) {}

    HWND GetViewWindow() const override { return GetSafeHwnd(); }
    QWidget* GetViewWidget() override { return this; }
    std::wstring GetBoardId() const override { return L"board-1"; }
    IContentFileServer* GetFileServer() override { return nullptr; }
    IDocumentOutput* GetDocumentOutput() override { return nullptr; }
    void SendContentPacket(const std::wstring& text) override { packets.push_back(text); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam});
        return 1;
    }

    std::vector<ViewMessage> messages;
    std::vector<std::wstring> packets;
};
