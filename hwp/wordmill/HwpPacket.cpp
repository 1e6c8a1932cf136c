#include <charconv>
#include <cstring>

#include "hwp/wordmill/Wordmill.h"

namespace {

constexpr std::string_view kOverLimit = "0 over-limit ";
constexpr std::string_view kNoAllowance = "0 no-allowance ";
constexpr std::string_view kRefused = "0 refused ";

// `tag` and `text`, cut to what a report holds; the cut never splits a UTF-8 character.
std::string ResultWithText(std::string_view tag, const std::string& text)
{
    std::string result = std::string(tag) + text;
    if (result.size() >= stHWP_PACKETtag::kTextSize) {
        result.resize(stHWP_PACKETtag::kTextSize - 1);
        while (!result.empty() && (static_cast<unsigned char>(result.back()) & 0xC0) == 0x80)
            result.pop_back();
        if (!result.empty() && (static_cast<unsigned char>(result.back()) & 0x80) != 0)
            result.pop_back();
    }
    return result;
}

// The text after `tag`; empty when the result has none or another tag.
std::optional<std::string> TextAfter(std::string_view tag, std::string_view result)
{
    if (result.substr(0, tag.size()) != tag || result.size() == tag.size())
        return std::nullopt;
    return std::string(result.substr(tag.size()));
}

}  // namespace

std::string WordmillOverLimitResult(std::uint64_t limitBytes)
{
    return std::string(kOverLimit) + std::to_string(limitBytes);
}

std::optional<std::uint64_t> WordmillOverLimit(std::string_view result)
{
    if (result.substr(0, kOverLimit.size()) != kOverLimit)
        return std::nullopt;
    const std::string_view number = result.substr(kOverLimit.size());
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), bytes);
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return bytes;
}

std::string WordmillNoAllowanceResult(const std::string& trouble) { return ResultWithText(kNoAllowance, trouble); }

std::optional<std::string> WordmillNoAllowance(std::string_view result) { return TextAfter(kNoAllowance, result); }

std::string WordmillRefusedResult(const std::string& words) { return ResultWithText(kRefused, words); }

std::optional<std::string> WordmillRefused(std::string_view result) { return TextAfter(kRefused, result); }

std::optional<std::array<std::uint8_t, stHWP_PACKETtag::kSize>> stHWP_PACKETtag::Build() const
{
    if (text.size() >= kTextSize)
        return std::nullopt;
    std::array<std::uint8_t, kSize> block{};
    block[0] = command;
    block[2] = static_cast<std::uint8_t>(text.size() & 0xFF);
    block[3] = static_cast<std::uint8_t>((text.size() >> 8) & 0xFF);
    std::memcpy(block.data() + kTextOffset, text.data(), text.size());
    return block;
}

std::optional<stHWP_PACKETtag> stHWP_PACKETtag::Parse(const void* data, std::size_t size)
{
    if (!data || size != kSize)
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    stHWP_PACKETtag packet;
    packet.command = bytes[0];
    const auto* text = reinterpret_cast<const char*>(bytes + kTextOffset);
    packet.text.assign(text, strnlen(text, kTextSize));
    return packet;
}
