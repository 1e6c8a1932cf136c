// The uploader switch lines: their form, what the uploaders split them back into, the
// refusal of a value that holds a double quote, and the start of a real program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "inkvale/shell/UploaderLines.h"
#include "platform/CommandLine.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

TEST(UploaderLines, TextsQuotedNumbersBareAndSplitBack)
{
    UploaderLine line;
    line.Text(L"/UID:", L"u1").Text(L"/ALS:", L"김 선생").Number(L"/SSP:", 10445).Text(L"/MFP:", L"c:\\r.mp4")
        .Text(L"/MOI:", L"").Number(L"/WSF:", 5);
    const auto text = line.Build(L"UploaderLinesTest");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, L" /UID:\"u1\" /ALS:\"김 선생\" /SSP:10445 /MFP:\"c:\\r.mp4\" /MOI:\"\" /WSF:5");
    const std::vector<std::wstring> pieces = platform::SplitCommandLine(*text);
    const std::vector<std::wstring> expected = {L"/UID:u1", L"/ALS:김 선생", L"/SSP:10445", L"/MFP:c:\\r.mp4",
                                                L"/MOI:", L"/WSF:5"};
    EXPECT_EQ(pieces, expected);
}

TEST(UploaderLines, AnOpenTextEndsTheLineWithoutItsClosingQuote)
{
    UploaderLine line;
    line.Number(L"/CVT:", 100).OpenText(L"/NUF:", L"\\DocFiles\\_NOTE_\\t1\\Kim(s1)_t1\\");
    const auto text = line.Build(L"UploaderLinesTest");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, L" /CVT:100 /NUF:\"\\DocFiles\\_NOTE_\\t1\\Kim(s1)_t1\\");
    EXPECT_EQ(platform::SplitCommandLine(*text),
              (std::vector<std::wstring>{L"/CVT:100", L"/NUF:\\DocFiles\\_NOTE_\\t1\\Kim(s1)_t1\\"}));
    UploaderLine refused;
    refused.OpenText(L"/NUF:", L"a\" b");
    EXPECT_FALSE(refused.Build(L"UploaderLinesTest"));
}

TEST(UploaderLines, ValueWithDoubleQuoteRefusesTheWholeLine)
{
    for (const std::wstring_view value : {L"\"", L"a\" /CFP:\"/etc/passwd", L"end\""}) {
        UploaderLine line;
        line.Text(L"/UID:", L"u1").Text(L"/MQT:", value).Number(L"/WSF:", 5);
        EXPECT_FALSE(line.Build(L"UploaderLinesTest"));
    }
}

TEST(UploaderLines, StartsTheProgramWithTheSplitPieces)
{
    TestFolder folder;
    const fs::path made = folder.Path() / "made by the line";
    UploaderLine line;
    line.Text(L"", made.wstring());
    const auto text = line.Build(L"UploaderLinesTest");
    ASSERT_TRUE(text);
    ASSERT_TRUE(StartUploaderProgram(L"/usr/bin/touch", *text));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(made) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(made));

    EXPECT_FALSE(StartUploaderProgram((folder.Path() / "no such program").wstring(), *text));
}
