// libcurl is loaded by the first HTTP download: the program maps none of it before.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>

#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "kits/ftpclient/CurlLibrary.h"
#include "slatehall/contents/fileserver/HttpDownload.h"
#include "testing/HttpServer.h"
#include "testing/MappedLibrary.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace {

class DownloadResults : public QWidget, public platform::MessageWindow {
public:
    DownloadResults() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == UM_HTTP_DOWNLOAD)
            results.push_back(wParam);
        return 0;
    }
    std::vector<WPARAM> results;
};

TEST(HttpCurlLoad, TheFirstDownloadLoadsCurl)
{
    HttpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder folder;
    TestFolder::Write(server.Root() / "page.txt", "twelve bytes");
    ASSERT_FALSE(LibraryMapped(CurlLibrary::kFileName)) << "the program maps libcurl before any download";

    DownloadResults notify;
    CHttpDownload download(&notify);
    download.SetNotifyWindow(notify.GetSafeHwnd());
    ASSERT_FALSE(LibraryMapped(CurlLibrary::kFileName)) << "a download window alone maps libcurl";
    const auto target = folder.Path() / "page.txt";
    ASSERT_EQ(download.StartDownload(platform::FromUtf8(server.BaseUrl() + "page.txt"),
                                     platform::FromUtf8(target.string())),
              TRUE)
        << platform::ToUtf8(download.ErrorText());
    EXPECT_TRUE(LibraryMapped(CurlLibrary::kFileName));
    ASSERT_TRUE(PumpUntil([&] { return !notify.results.empty(); }));
    EXPECT_EQ(notify.results, std::vector<WPARAM>{2});
    EXPECT_EQ(TestFolder::Read(target), "twelve bytes");
}

}  // namespace
