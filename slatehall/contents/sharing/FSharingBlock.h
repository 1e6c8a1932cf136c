#pragma once
// The block that the board and the file-sharing program exchange as WM_COPYDATA (tag
// 420000001, 1036 bytes): command byte, three zero bytes, a 32-bit value (progress
// position from the program, 0 from the board), the 16-bit character count of the text
// and a wide text of at most 512 characters with its terminating zero. Wide characters
// travel as UTF-16 little-endian: the block layout is the same on both sides.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Messages.h"

constexpr ULONG_PTR FSHARING_COPYDATA_ID = 420000001;
constexpr std::size_t kFSharingTextChars = 512;

// Link window messages.
constexpr UINT WM_FSHARING_FAIL = 12025;                 // posted to the link window
constexpr UINT WM_FSHARING_FAILING = 12026;              // posted to the link window: a transfer keeps failing
constexpr UINT WM_FSHARING_FINISHED = 12027;             // posted to the link window: downloads to hand on
constexpr UINT WM_FSHARING_DOWNLOADED = WM_USER + 150;  // 1174, lParam the finished entry

// Commands of the block.
namespace fscmd {
constexpr std::uint8_t Connect = 1;         // program: "<program window>,<peer window>"
constexpr std::uint8_t End = 2;             // board: the link ends
constexpr std::uint8_t Check = 3;           // both: answered with 3
constexpr std::uint8_t Attach = 4;          // board: "<link window>"
constexpr std::uint8_t ServerFail = 5;      // program: the file server cannot be reached
constexpr std::uint8_t QueueDone = 6;       // board: the last queued transfer ended
constexpr std::uint8_t Upload = 17;         // board: "<file>,<file>,<server folder>,1,"
constexpr std::uint8_t UploadEnd = 32;      // program: local file
constexpr std::uint8_t UploadStart = 33;    // program: local file
constexpr std::uint8_t UploadProgress = 34; // program: local file, value = position
constexpr std::uint8_t Download = 49;       // board: "0,<server file>,<local folder>,0,"
constexpr std::uint8_t DownloadEnd = 50;    // program: downloaded file
constexpr std::uint8_t DownloadProgress = 51;
constexpr std::uint8_t UploadError = 65;
constexpr std::uint8_t DownloadError = 66;
}  // namespace fscmd

#pragma pack(push, 1)
struct stFSHARING_BLOCK {
    std::uint8_t command = 0;
    std::uint8_t zero[3] = {};
    std::int32_t value = 0;
    std::uint16_t length = 0;
    std::uint16_t text[kFSharingTextChars + 1] = {};
};
#pragma pack(pop)
static_assert(sizeof(stFSHARING_BLOCK) == 1036, "the program reads 1036-byte blocks");

// A block with a command, a value and a text cut to 512 characters.
stFSHARING_BLOCK MakeFSharingBlock(std::uint8_t command, std::wstring_view text = {}, std::int32_t value = 0);
// The text of a block (up to its first zero or its 512th character); the count field
// is not trusted.
std::wstring FSharingBlockText(const stFSHARING_BLOCK& block);
// The block of a WM_COPYDATA, or null when the tag or the size is another.
const stFSHARING_BLOCK* FSharingBlockOf(const COPYDATASTRUCT* data);
// Sends a block to `target` as WM_COPYDATA from `sender`; the handler's result (0 when
// it could not be delivered or the wait of `timeoutMs` ran out).
LRESULT SendFSharingBlock(HWND target, HWND sender, const stFSHARING_BLOCK& block, UINT timeoutMs);
