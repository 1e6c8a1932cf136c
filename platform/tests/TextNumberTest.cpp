#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

#include "platform/TextNumber.h"

namespace {

TEST(TextNumber, ReadsTheLeadingNumberAsWtoiDoes)
{
    const struct {
        std::wstring_view text;
        std::optional<int> number;
    } cases[] = {
        {L"42", 42},
        {L"  \t-17abc", -17},
        {L"+8 9", 8},
        {L"007", 7},
        {L"", std::nullopt},
        {L"abc", std::nullopt},
        {L"-", std::nullopt},
        {L"- 5", std::nullopt},
        {L"2147483647", INT_MAX},
        {L"2147483648", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"-99999999999999999999", INT_MIN},
        {L"99999999999999999999", INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::LeadingNumber(c.text), c.number) << std::wstring(c.text).size();
        EXPECT_EQ(platform::LeadingInt(c.text), c.number.value_or(0));
    }
}

// Beyond the int range the wide reading stays beyond it, so a range check of the caller
// refuses it instead of taking a saturated INT_MAX as in range.
TEST(TextNumber, AWideReadingKeepsValuesBeyondTheIntRangeOutside)
{
    constexpr long long kMax = INT_MAX;
    const struct {
        std::wstring_view text;
        std::optional<long long> number;
    } cases[] = {
        {L" 65535x", 65535},
        {L"-1", -1},
        {L"2147483647", kMax},
        {L"2147483648", kMax + 1},
        {L"-2147483648", -kMax - 1},
        {L"-2147483649", -kMax - 2},
        {L"99999999999999999999", kMax + 2},
        {L"-99999999999999999999", -kMax - 2},
        {L"x1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::LeadingWideNumber(c.text), c.number) << std::wstring(c.text).size();
}

}  // namespace
