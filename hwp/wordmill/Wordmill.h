#pragma once
// Wordmill: the HWP converter program. Started with the parameters "%d,%d,%s,%s,"
// (notify window handle twice, source document, output folder), it writes every page
// of the document as "<folder>/<tick>-<nnnn>.bmp" and ".jpg" and reports each JPEG
// and then the result to the notify window with WM_COPYDATA blocks tagged
// HWP_PACKET_ID. This header holds the two formats its starters and listeners share.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr unsigned long HWP_PACKET_ID = 420000009;
constexpr const char* kWordmillProgram = "Wordmill";

// The result text of a conversion refused because its files would pass what the
// conversions at once may write on that disk (kits/docrender/ConversionAllowance.h):
// "0 over-limit " and that allowance in bytes. Its files are removed, the pages reported
// before it too. A starter that reads only "1" and "0" takes it as a failure.
std::string WordmillOverLimitResult(std::uint64_t limitBytes);
// The allowance such a result names; empty for any other text.
std::optional<std::uint64_t> WordmillOverLimit(std::string_view result);
// The result text of a conversion refused because the allowance's ledger cannot be used:
// "0 no-allowance " and where and why (ConversionShare::LedgerTrouble), cut to what a
// report holds.
std::string WordmillNoAllowanceResult(const std::string& trouble);
// The trouble such a result names; empty for any other text.
std::optional<std::string> WordmillNoAllowance(std::string_view result);
// The result text of a document refused before LibreOffice ran (what it holds is not
// what its name asks for, or LibreOffice's box cannot be made): "0 refused " and the
// converter's words for the person, cut to what a report holds.
std::string WordmillRefusedResult(const std::string& words);
// The words such a result holds; empty for any other text.
std::optional<std::string> WordmillRefused(std::string_view result);

// The report block, 1028 bytes: command (1 byte: 1 = final result, 2 = one page
// image), 0, the text's length in bytes (unsigned 16-bit, little-endian), then the
// text (UTF-8, zero-terminated, at most 1023 bytes): the JPEG path for command 2,
// "1" or "0" for command 1.
struct stHWP_PACKETtag {
    static constexpr std::size_t kSize = 1028;
    static constexpr std::size_t kTextOffset = 4;
    static constexpr std::size_t kTextSize = 1024;
    static constexpr std::uint8_t kResult = 1;
    static constexpr std::uint8_t kPage = 2;

    std::uint8_t command = 0;
    std::string text;

    // Empty when the text does not fit (1023 bytes at most).
    std::optional<std::array<std::uint8_t, kSize>> Build() const;
    // Reads command and text from a received block; empty when it is not 1028 bytes.
    static std::optional<stHWP_PACKETtag> Parse(const void* data, std::size_t size);
};
