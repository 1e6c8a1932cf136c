#include <gtest/gtest.h>

#include "platform/FieldLine.h"

namespace {

using Fields = std::vector<std::wstring>;

// A line is built only of fields that arrive as themselves, and a receiver takes only a
// line of its own form: a name holding the separator is refused at both ends.
TEST(FieldLine, FieldsTravelWholeOrNotAtAll)
{
    std::wstring line = L"untouched";
    EXPECT_TRUE(platform::JoinFieldLine({L"0", L"\\DocFiles\\a b.jpg", L"/d/Slatehall/7/", L"0"}, true, line));
    EXPECT_EQ(line, L"0,\\DocFiles\\a b.jpg,/d/Slatehall/7/,0,");
    EXPECT_EQ(platform::SplitFieldLine(line, 4, true), (Fields{L"0", L"\\DocFiles\\a b.jpg", L"/d/Slatehall/7/", L"0"}));
    EXPECT_TRUE(platform::JoinFieldLine({L"5", L"", L"x"}, false, line));
    EXPECT_EQ(line, L"5,,x");
    EXPECT_EQ(platform::SplitFieldLine(line, 3, false), (Fields{L"5", L"", L"x"}));

    line = L"untouched";
    for (const wchar_t* bad : {L"note.txt,target", L",", L"a\nb", L"a\x01"}) {
        EXPECT_FALSE(platform::JoinFieldLine({L"0", bad, L"/d/Slatehall/7/", L"0"}, true, line)) << bad;
        EXPECT_FALSE(platform::IsFieldText(std::wstring_view(bad))) << bad;
    }
    EXPECT_EQ(line, L"untouched");
    EXPECT_FALSE(platform::IsFieldText(std::string_view("x,Desk,.hwp")));
    EXPECT_TRUE(platform::IsFieldText(std::string_view("/w/x Desk.hwp")));

    struct Case { std::wstring_view line; std::size_t count; bool closed; bool taken; } cases[] = {
        {L"0,\\s\\note.txt,target,/d/Slatehall/7/,0,", 4, true, false},  // a name that became two fields
        {L"0,a,b,0", 4, true, false},                                   // not closed
        {L"0,a,b,0,extra", 4, true, false},
        {L"0,a,b,", 4, true, false},
        {L"", 4, true, false},
        {L"1,h,21,0,0,0,7", 6, false, false},
        {L"1,h,21,0,0", 6, false, false},
        {L"1,h,21,0,0,0", 6, false, true},
        {L",,,", 3, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SplitFieldLine(c.line, c.count, c.closed).has_value(), c.taken) << std::wstring(c.line);
    EXPECT_EQ(platform::SplitFieldLine(std::string_view("7,7,/w/x,Desk,.hwp,/d/Slatehall/1,"), 4, true), std::nullopt);
}

TEST(FieldLine, OnlyAnAbsoluteFolderOfTheProductsOwnIsAFolderToWriteIn)
{
    const std::vector<std::wstring_view> products{L"Slatehall", L"Quillpad"};
    struct Case { std::wstring_view folder; bool inside; } cases[] = {
        {L"/home/kim/.local/share/Slatehall/7", true}, {L"/home/kim/.local/share/Slatehall/7/", true},
        {L"/data/Slatehall/12/NoteTemp", true},       {L"/data/Quillpad/3", true},
        {L"/data\\Slatehall\\7\\", true},
        {L"target", false},  {L".", false},  {L"", false}, {L"Desktop", false},
        {L"Slatehall/7", false},  // relative: it depends on where the program was started
        {L"/home/kim", false}, {L"/home/kim/Desktop", false}, {L"/data/Slatehall", false},
        {L"/data/Slatehall/x7", false}, {L"/data/slatehall/7", false}, {L"/data/Other/7", false},
        {L"/data/Slatehall/7/../../..", false}, {L"/data/Slatehall/7/ ..", false}, {L"/data/./Slatehall/7", false},
        {L"/data/Slatehall/7/a\nb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsInProductFolder(c.folder, products), c.inside) << std::wstring(c.folder);
}

}  // namespace
