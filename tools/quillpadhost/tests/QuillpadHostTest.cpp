#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/RunCommand.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs the host on a script with its storage in `folder`; the output, with the exit
// status in `status`.
std::string RunHost(const TestFolder& folder, const std::string& script, const std::string& arguments, int& status)
{
    const fs::path file = folder / "session.txt";
    std::ofstream(file) << script;
    return RunCommand("VARSK_LOCAL_APPDATA=" + folder.Path().string() + " ./quillpadhost --storage " +
                          (folder / "store").string() + " " + arguments + " --script " + file.string() + " 2>&1",
                      status);
}

}  // namespace

TEST(QuillpadHost, EssaysWrittenSwitchedAndFoundAgainInTheirFiles)
{
    TestFolder folder;
    const fs::path essays = folder / "store" / "Quillpad" / "100" / "WritingTemp" / "kim";
    const fs::path window = folder / "window.png";
    int status = 0;
    const std::string output = RunHost(folder,
                                       "init\n"
                                       "new Essay 0\n"
                                       "type 원고지에 쓴 첫 논술\\n둘째 줄\n"
                                       "new Long 2\n"
                                       "type 천 자 원고지\n"
                                       "# back to the first essay through the contents list\n"
                                       "open-row 0\n"
                                       "essay-text " + (essays / "Long_2.rtf").string() + "\n"
                                       "type 더함\n"
                                       "essay-text " + (essays / "Essay_0.rtf").string() + "\n"
                                       "screenshot " + window.string() + "\n",
                                       "", status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("init -> 1"), std::string::npos) << output;
    EXPECT_NE(output.find("notice 1003"), std::string::npos) << output;
    EXPECT_NE(output.find("essay-text 천 자 원고지\n"), std::string::npos) << output;
    EXPECT_NE(output.find("essay-text 원고지에 쓴 첫 논술\\n둘째 줄\n"), std::string::npos) << output;
    EXPECT_EQ(QImage(QString::fromStdString(window.string())).size(), QSize(1180, 820));
}

// The student's road on the file server: write and save an essay, and in a later run
// reopen it from the server list, add to it and submit it.
TEST(QuillpadHost, EssaySavedReopenedFromTheServerAndSubmitted)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    const std::string arguments = "--server 127.0.0.1 " + std::to_string(server.Port()) + " --user kim Kim --owner t01";
    TestFolder first;
    int status = 0;
    std::string output = RunHost(first,
                                 "init\n"
                                 "new Essay 1\n"
                                 "type 서버에 저장한 논술\n"
                                 "command 3\n",
                                 arguments, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::is_regular_file(server.Root() / "DocFiles/_WRITING_TEMP_/kim/Essay_1.rtf_kim")) << output;

    TestFolder second;
    output = RunHost(second,
                     "init\n"
                     "open-server 0\n"
                     "type  이어서 씀\n"
                     "command 6\n",
                     arguments, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("box:"), std::string::npos) << output;
    const fs::path pages = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim/Essay_1_kim";
    EXPECT_TRUE(fs::is_regular_file(pages / "Essay_1-001.jpg_kim")) << output;
    EXPECT_FALSE(QImage(QString::fromStdString((pages / "Essay_1-001.jpg_kim").string()), "JPEG").isNull());
}
