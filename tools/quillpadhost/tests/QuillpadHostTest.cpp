#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/RunCommand.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

TEST(QuillpadHost, EssaysWrittenSwitchedAndFoundAgainInTheirFiles)
{
    TestFolder folder;
    const fs::path essays = folder / "store" / "Quillpad" / "100" / "WritingTemp" / "kim";
    const fs::path dialog = folder / "dialog.png";
    const fs::path window = folder / "window.png";
    const fs::path script = folder / "session.txt";
    std::ofstream(script) << "init\n"
                             "new Essay 0 " << dialog.string() << "\n"
                             "type 원고지에 쓴 첫 논술\\n둘째 줄\n"
                             "new Long 2\n"
                             "type 천 자 원고지\n"
                             "# back to the first essay through the contents list\n"
                             "open-row 0\n"
                             "essay-text " << (essays / "Long_2.rtf").string() << "\n"
                             "type 더함\n"
                             "command 3\n"
                             "essay-text " << (essays / "Essay_0.rtf").string() << "\n"
                             "screenshot " << window.string() << "\n";
    int status = 0;
    const std::string output = RunCommand("VARSK_LOCAL_APPDATA=" + folder.Path().string() + " ./quillpadhost --storage " +
                                           (folder / "store").string() + " --script " + script.string() + " 2>&1",
                                       status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("init -> 1"), std::string::npos) << output;
    EXPECT_NE(output.find("notice 1003"), std::string::npos) << output;
    EXPECT_NE(output.find("essay-text 천 자 원고지\n"), std::string::npos) << output;
    EXPECT_NE(output.find("essay-text 원고지에 쓴 첫 논술\\n둘째 줄더함\n"), std::string::npos) << output;
    const QImage shot(QString::fromStdString(window.string()));
    EXPECT_EQ(shot.size(), QSize(1180, 820));
    const QImage dialogShot(QString::fromStdString(dialog.string()));
    EXPECT_FALSE(dialogShot.isNull());
}
