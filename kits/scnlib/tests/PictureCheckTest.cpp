// Whether a recorded file holds a picture, on files made by Debian's ffmpeg the way the
// recorder writes them (fragmented MP4, H.264 and AAC) and cut where a kill cuts them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "kits/scnlib/PictureCheck.h"
#include "testing/MediaProbe.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Where each top-level box of an MP4 starts, with its type.
std::vector<std::pair<std::uintmax_t, std::string>> TopBoxes(const std::string& bytes)
{
    std::vector<std::pair<std::uintmax_t, std::string>> boxes;
    for (std::uintmax_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        boxes.emplace_back(at, bytes.substr(at + 4, 4));
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

}  // namespace

TEST(PictureCheck, TellsARecordingWithAPictureFromOneCutBeforeItsFirstFrame)
{
    TestFolder folder;
    const fs::path whole = folder / "whole.mp4";
    ASSERT_TRUE(MakeTestRecording(whole));
    const std::string bytes = TestFolder::Read(whole);
    std::vector<std::uintmax_t> fragments;
    for (const auto& [at, type] : TopBoxes(bytes))
        if (type == "moof")
            fragments.push_back(at);
    ASSERT_GE(fragments.size(), 2u) << "not a fragmented recording";

    const struct {
        const char* name;
        std::string content;  // empty with `missing`: no file
        bool missing;
        PictureCheck expected;
    } cases[] = {
        {"no file", "", true, PictureCheck::NoPicture},
        {"empty file", "", false, PictureCheck::NoPicture},
        {"not media", "a text, not a recording\n", false, PictureCheck::NoPicture},
        {"cut in its header", bytes.substr(0, fragments[0] / 2), false, PictureCheck::NoPicture},
        {"header only, killed before the first fragment", bytes.substr(0, fragments[0]), false, PictureCheck::NoPicture},
        {"cut in its first fragment", bytes.substr(0, fragments[0] + 40), false, PictureCheck::NoPicture},
        {"cut in its second fragment", bytes.substr(0, fragments[1] + 40), false, PictureCheck::Picture},
        {"whole", bytes, false, PictureCheck::Picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "case.mp4";
        fs::remove(file);
        if (!c.missing)
            TestFolder::Write(file, c.content);
        EXPECT_EQ(CheckRecordedPicture(file.string()), c.expected);
    }
}

// Only a regular file is looked at, and whatever else lies at the name holds nothing: a
// FIFO nobody writes to, a folder. A recording that is there but cannot be opened (here:
// by another account) is not known to lack a picture, so it is not dropped.
TEST(PictureCheck, LooksOnlyAtARegularFileAndDropsNothingItCannotOpen)
{
    TestFolder folder;
    const fs::path fifo = folder / "fifo.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(CheckRecordedPicture(fifo.string()), PictureCheck::NoPicture);
    fs::create_directory(folder / "folder.mp4");
    EXPECT_EQ(CheckRecordedPicture((folder / "folder.mp4").string()), PictureCheck::NoPicture);

    const fs::path whole = folder / "whole.mp4";
    ASSERT_TRUE(MakeTestRecording(whole));
    ::chmod(whole.c_str(), 0600);
    const std::optional<bool> unknown =
        AsOtherAccount([&] { return CheckRecordedPicture(whole.string()) == PictureCheck::Unknown; });
    if (!unknown)
        GTEST_SKIP() << "not run as root: no other account to read as";
    EXPECT_TRUE(*unknown) << "a recording another account cannot open was said to hold no picture";
}
