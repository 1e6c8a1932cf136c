#pragma once
// What the content uploader's tests share: an answerer for its message boxes and name
// dialogs, and the window run against the FTP test server at the fixed port 10445 on
// an address of its own, with the HTTP test server as the gate's URL.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "testing/FtpServer.h"
#include "testing/HttpServer.h"
#include "testing/LoopbackHost.h"
#include "testing/PumpEvents.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/tests/UploadLogText.h"
#include "uploaders/common/tests/UploaderTestFolders.h"
#include "uploaders/sendwell/GetFolderDlg.h"
#include "uploaders/sendwell/SendwellDlg.h"
#include "uploaders/sendwell/SendwellSkin.h"

// Records every modal request. A name dialog gets the next of `names` typed in and
// OK pressed (Cancel when none is left); a message box gets `boxAnswer`.
struct SendwellAnswers {
    std::vector<platform::ModalRequest> boxes;
    int dialogs = 0;
    std::deque<std::wstring> names;
    int boxAnswer = IDYES;

    int operator()(platform::ModalRequest& request)
    {
        if (request.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back(request);
            return boxAnswer;
        }
        ++dialogs;
        auto* dialog = dynamic_cast<CGetFolderDlg*>(request.dialog);
        if (!dialog || names.empty())
            return IDCANCEL;
        dialog->Edit()->setText(QString::fromStdWString(names.front()));
        names.pop_front();
        dialog->accept();
        return IDCANCEL;  // counts only when the dialog refused the name and stays open
    }
    bool Saw(const std::wstring& text) const
    {
        for (const auto& box : boxes)
            if (box.text == text)
                return true;
        return false;
    }
};

// The window with every kit event passed on. At each delete reported done it notes how
// many table updates the gate had posted, and with `commandAtDeleteDone` it posts
// that command to itself, to arrive while the table update's window waits.
class RecordingSendwell : public CSendwellDlg {
public:
    RecordingSendwell(const SendwellConfig& config, const HttpServer* http) : CSendwellDlg(config), m_http(http) {}
    std::vector<std::size_t> postsAtDeleteDone;
    UINT commandAtDeleteDone = 0;

protected:
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override
    {
        if (dispId == kits::fcevent::OnDeleteFileDone || dispId == kits::fcevent::OnDeleteFolderDone) {
            if (m_http)
                postsAtDeleteDone.push_back(m_http->PostBodies().size());
            if (commandAtDeleteDone)
                platform::PostMessage(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(commandAtDeleteDone, 0), 0);
        }
        CSendwellDlg::OnTransferEvent(dispId, args);
    }

private:
    const HttpServer* m_http;
};

class SendwellServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string host = FreeLoopbackHost({SendwellConfig::kFileServerPort});
        ASSERT_FALSE(host.empty());
        ftpOptions.host = host;
        ftpOptions.port = SendwellConfig::kFileServerPort;
        ftp = std::make_unique<FtpServer>(ftpOptions);
        ASSERT_TRUE(ftp->Running()) << ftp->Error();
        ASSERT_TRUE(http.Running()) << http.Error();
        folders.SetFileServerAccount(ftp->User(), ftp->Password());
        folders.SetGateUrl("PortreeveEx", http.BaseUrl());
        SetUploadLogWriter(&WriteUploadLog);
        InitSendwellSkin();
        config.userId = L"kim";
        config.userName = L"김선생";
        config.caption = L"Velquor";
        config.serverAddress = platform::FromUtf8(host);
        config.serverPort = SendwellConfig::kFileServerPort;
        std::filesystem::create_directories(ftp->Root() / "kim");
    }
    void TearDown() override { SetUploadLogWriter(nullptr); }

    // Opens the window and waits for the first listing of the user's folder.
    void Open(CSendwellDlg& dialog)
    {
        dialog.Create();
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsConnected() && Idle(dialog); })) << "no session";
    }
    static bool Idle(const CSendwellDlg& dialog) { return !dialog.IsBusy() && !dialog.IsListing(); }
    // Waits for the running operations (and the listings they end with) to finish.
    static bool Settle(const CSendwellDlg& dialog)
    {
        PumpFor(std::chrono::milliseconds(20));
        return PumpUntil([&] { return Idle(dialog); });
    }

    static int RowOf(CSendwellDlg& dialog, const std::wstring& name)
    {
        for (int row = 0; row < dialog.ServerList().topLevelItemCount(); ++row)
            if (dialog.ServerRowText(row, CSendwellDlg::kServerName) == name)
                return row;
        return -1;
    }
    static void SelectServer(CSendwellDlg& dialog, const std::vector<std::wstring>& names)
    {
        dialog.ServerList().clearSelection();
        for (const std::wstring& name : names)
            if (const int row = RowOf(dialog, name); row >= 0)
                dialog.ServerList().topLevelItem(row)->setSelected(true);
    }
    std::filesystem::path Local(const std::string& name, const std::string& bytes = "video")
    {
        const std::filesystem::path file = folders.Local() / name;
        TestFolder::Write(file, bytes);
        return file;
    }
    std::wstring Log() const { return ReadUploadLog(folders.Documents(), "Sendwell", "AA"); }

    // The FTP server started again, at the same address, with other options; the
    // user's folder is made anew.
    void RestartFtp(const std::function<void(FtpServer::Options&)>& change)
    {
        ftp.reset();
        FtpServer::Options options = ftpOptions;
        change(options);
        ftp = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(ftp->Running()) << ftp->Error();
        folders.SetFileServerAccount(ftp->User(), ftp->Password());
        std::filesystem::create_directories(ftp->Root() / "kim");
    }

    UploaderTestFolders folders;
    FtpServer::Options ftpOptions;
    std::unique_ptr<FtpServer> ftp;
    HttpServer http;
    SendwellConfig config;
    SendwellAnswers answers;
};
