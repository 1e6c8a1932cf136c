#pragma once
// What the facade's recorder client and the recorder program YOLBufRecorder say to each
// other: WM_COPYDATA blocks tagged 320000001, the shared frame sections and their lock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinBitmap.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

namespace exrecord {

constexpr std::uintptr_t kTag = 320000001;
constexpr std::size_t kBlockSize = 4112;
constexpr std::size_t kDataOffset = 16;
constexpr std::size_t kStartRecordSize = 580;
constexpr std::size_t kPathOffset = 60;  // in the start record
constexpr std::size_t kPathChars = 260;
constexpr std::size_t kSectionSize = 8294500;  // one 1920 × 1080 frame at 32 bits, plus 100 bytes
constexpr int kFramesPerSecond = 30;
constexpr int kClientControlId = 5974;

enum Command : int {
    kStart = 2001,
    kStop = 2002,
    kPause = 2003,
    kResume = 2004,
    kInitOk = 1001,
    kInitFailed = 1002,
    kStatus = 1003,
    // The recorder's loss report, sent to the client while it handles the client's stop,
    // before it answers the stop: the record at kDataOffset (MakeLossBlock). A client
    // that does not know it lets it go like any other block it does not know.
    kLossReport = 1004,
};

struct Block {
    int command = 0;
    int value = 0;
    int window = 0;  // the sender's window handle
};

// The section of a client type 0-3 ("VARSKSHAREMEMORY01".."04"); empty for another type.
std::string SectionName(int type);

// A zero-filled block with command, value and window.
std::vector<BYTE> MakeBlock(const Block& block);
// The block's head; nullopt when it is shorter than its head.
std::optional<Block> ReadBlock(const void* data, std::size_t size);

// The start record: the first 44 bytes of the caller's BITMAPINFO (header and first
// colour entry), the FOURCCs "vidc" and "X264", 30 frames per second, 0, and the
// output path as 260 UTF-16 characters. Nullopt for a path of 260 characters or more.
std::optional<std::vector<BYTE>> MakeStartBlock(int window, const BITMAPINFO& format, const std::wstring& path);

struct StartRecord {
    BITMAPINFOHEADER header;
    std::wstring path;
};
// The start record of a start block; nullopt when the block is short or the path has
// no terminator.
std::optional<StartRecord> ReadStartRecord(const void* data, std::size_t size);

// What a stop found, in milliseconds of the recording: how long it ran, the picture the
// disk could not take (dropped) and where the first of it lies (-1: nothing was),
// whether the stop had to give up on finishing the file (it then holds what was written
// up to then), and whether the file was finished whole (nothing missing).
struct LossReport {
    int lengthMs = 0;
    int pictureDroppedMs = 0;
    int droppedAtMs = -1;
    bool unfinished = false;
    bool finished = false;
};
// A kLossReport block: after the head, five 32-bit fields in LossReport's order.
std::vector<BYTE> MakeLossBlock(int window, const LossReport& loss);
// The report of a kLossReport block; nullopt for another command or a short block.
std::optional<LossReport> ReadLossReport(const void* data, std::size_t size);

// Bytes of one frame of `header`'s layout (uncompressed DIB rows).
std::size_t FrameBytes(const BITMAPINFOHEADER& header);

// The head of the WM_COPYDATA block that `lParam` of WM_COPYDATA points at, when it is
// tagged 320000001 and holds a whole head; nullopt otherwise.
std::optional<Block> ReadCopyData(LPARAM lParam);

// Sends `block` tagged 320000001 to the window `to` as WM_COPYDATA from `from`; returns
// when the other side has handled it, with its handler's answer: 0 when the window or
// its process is gone. The recorder answers a command with 1 when it carried it out.
LRESULT SendBlock(HWND to, HWND from, const std::vector<BYTE>& block);
// The same, waiting at most `wait` for the other side's answer: 0 also when it has not
// answered by then (a process that is stopped or hangs).
LRESULT SendBlock(HWND to, HWND from, const std::vector<BYTE>& block, std::chrono::milliseconds wait);

}  // namespace exrecord

#include <chrono>

#include "platform/NamedMutex.h"

namespace exrecord {

// The frame lock of a section: a named lock called like the section, taken by the host
// while it writes a frame and by the recorder while it reads one. Tried every 1 ms
// for up to `wait`; held until destroyed.
class FrameLock {
public:
    FrameLock(const std::string& section, std::chrono::milliseconds wait);
    bool Held() const { return m_lock.Owned(); }

private:
    platform::NamedMutex m_lock;
};

// How long a frame write or read waits for the other side before it lets the frame go.
constexpr std::chrono::milliseconds kFrameLockWait{500};

}  // namespace exrecord
