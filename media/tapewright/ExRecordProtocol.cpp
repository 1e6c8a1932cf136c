#include "media/tapewright/ExRecordProtocol.h"

#include <algorithm>
#include <cstdlib>

#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"

namespace exrecord {

namespace {

void Put32(BYTE* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put16(BYTE* at, std::uint16_t v)
{
    at[0] = static_cast<BYTE>(v);
    at[1] = static_cast<BYTE>(v >> 8);
}
std::uint32_t Get32(const BYTE* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
std::uint16_t Get16(const BYTE* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

// BITMAPINFOHEADER's 40 bytes in their wire order.
void PutHeader(BYTE* at, const BITMAPINFOHEADER& h)
{
    Put32(at, h.biSize);
    Put32(at + 4, static_cast<std::uint32_t>(h.biWidth));
    Put32(at + 8, static_cast<std::uint32_t>(h.biHeight));
    Put16(at + 12, h.biPlanes);
    Put16(at + 14, h.biBitCount);
    Put32(at + 16, h.biCompression);
    Put32(at + 20, h.biSizeImage);
    Put32(at + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    Put32(at + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    Put32(at + 32, h.biClrUsed);
    Put32(at + 36, h.biClrImportant);
}

BITMAPINFOHEADER GetHeader(const BYTE* at)
{
    BITMAPINFOHEADER h;
    h.biSize = Get32(at);
    h.biWidth = static_cast<LONG>(Get32(at + 4));
    h.biHeight = static_cast<LONG>(Get32(at + 8));
    h.biPlanes = Get16(at + 12);
    h.biBitCount = Get16(at + 14);
    h.biCompression = Get32(at + 16);
    h.biSizeImage = Get32(at + 20);
    h.biXPelsPerMeter = static_cast<LONG>(Get32(at + 24));
    h.biYPelsPerMeter = static_cast<LONG>(Get32(at + 28));
    h.biClrUsed = Get32(at + 32);
    h.biClrImportant = Get32(at + 36);
    return h;
}

}  // namespace

std::string SectionName(int type)
{
    if (type < 0 || type > 3)
        return {};
    return "VARSKSHAREMEMORY0" + std::to_string(type + 1);
}

std::vector<BYTE> MakeBlock(const Block& block)
{
    std::vector<BYTE> bytes(kBlockSize, 0);
    Put32(bytes.data(), static_cast<std::uint32_t>(block.command));
    Put32(bytes.data() + 4, static_cast<std::uint32_t>(block.value));
    Put32(bytes.data() + 8, static_cast<std::uint32_t>(block.window));
    return bytes;
}

std::optional<Block> ReadBlock(const void* data, std::size_t size)
{
    if (!data || size < kDataOffset)
        return std::nullopt;
    const auto* b = static_cast<const BYTE*>(data);
    return Block{static_cast<int>(Get32(b)), static_cast<int>(Get32(b + 4)), static_cast<int>(Get32(b + 8))};
}

std::vector<BYTE> MakeLossBlock(int window, const LossReport& loss)
{
    std::vector<BYTE> bytes = MakeBlock({kLossReport, 0, window});
    BYTE* record = bytes.data() + kDataOffset;
    Put32(record, static_cast<std::uint32_t>(loss.lengthMs));
    Put32(record + 4, static_cast<std::uint32_t>(loss.pictureDroppedMs));
    Put32(record + 8, static_cast<std::uint32_t>(loss.droppedAtMs));
    Put32(record + 12, loss.unfinished ? 1u : 0u);
    Put32(record + 16, loss.finished ? 1u : 0u);
    return bytes;
}

std::optional<LossReport> ReadLossReport(const void* data, std::size_t size)
{
    const auto head = ReadBlock(data, size);
    if (!head || head->command != kLossReport || size < kDataOffset + 20)
        return std::nullopt;
    const BYTE* record = static_cast<const BYTE*>(data) + kDataOffset;
    LossReport loss;
    loss.lengthMs = static_cast<int>(Get32(record));
    loss.pictureDroppedMs = static_cast<int>(Get32(record + 4));
    loss.droppedAtMs = static_cast<int>(Get32(record + 8));
    loss.unfinished = Get32(record + 12) != 0;
    loss.finished = Get32(record + 16) != 0;
    return loss;
}

std::optional<std::vector<BYTE>> MakeStartBlock(int window, const BITMAPINFO& format, const std::wstring& path)
{
    const std::u16string wide = platform::ToUtf16(path);
    if (wide.size() >= kPathChars)
        return std::nullopt;
    std::vector<BYTE> bytes = MakeBlock({kStart, 0, window});
    BYTE* record = bytes.data() + kDataOffset;
    PutHeader(record, format.bmiHeader);
    const RGBQUAD& c = format.bmiColors[0];
    record[40] = c.rgbBlue;
    record[41] = c.rgbGreen;
    record[42] = c.rgbRed;
    record[43] = c.rgbReserved;
    Put32(record + 44, MAKEFOURCC('v', 'i', 'd', 'c'));
    Put32(record + 48, MAKEFOURCC('X', '2', '6', '4'));
    Put32(record + 52, kFramesPerSecond);
    Put32(record + 56, 0);
    for (std::size_t i = 0; i < wide.size(); ++i)
        Put16(record + kPathOffset + 2 * i, static_cast<std::uint16_t>(wide[i]));
    return bytes;
}

std::optional<StartRecord> ReadStartRecord(const void* data, std::size_t size)
{
    if (!data || size < kDataOffset + kStartRecordSize)
        return std::nullopt;
    const BYTE* record = static_cast<const BYTE*>(data) + kDataOffset;
    std::u16string path;
    for (std::size_t i = 0;; ++i) {
        if (i == kPathChars)
            return std::nullopt;
        const char16_t c = static_cast<char16_t>(Get16(record + kPathOffset + 2 * i));
        if (c == 0)
            break;
        path += c;
    }
    return StartRecord{GetHeader(record), platform::FromUtf16(path)};
}

std::optional<Block> ReadCopyData(LPARAM lParam)
{
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy || copy->dwData != kTag)
        return std::nullopt;
    return ReadBlock(copy->lpData, copy->cbData);
}

LRESULT SendBlock(HWND to, HWND from, const std::vector<BYTE>& block)
{
    COPYDATASTRUCT copy{kTag, static_cast<DWORD>(block.size()), const_cast<BYTE*>(block.data())};
    return platform::SendMessage(to, WM_COPYDATA, from.ToWParam(), reinterpret_cast<LPARAM>(&copy));
}

LRESULT SendBlock(HWND to, HWND from, const std::vector<BYTE>& block, std::chrono::milliseconds wait)
{
    COPYDATASTRUCT copy{kTag, static_cast<DWORD>(block.size()), const_cast<BYTE*>(block.data())};
    DWORD_PTR answer = 0;
    const auto waitMs = static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
    if (!platform::SendMessageTimeout(to, WM_COPYDATA, from.ToWParam(), reinterpret_cast<LPARAM>(&copy), 0, waitMs,
                                      &answer))
        return 0;
    return static_cast<LRESULT>(answer);
}

std::size_t FrameBytes(const BITMAPINFOHEADER& header)
{
    return static_cast<std::size_t>(DibRowBytes(header.biWidth, header.biBitCount)) *
           static_cast<std::size_t>(std::abs(header.biHeight));
}

}  // namespace exrecord

#include <thread>

namespace exrecord {

FrameLock::FrameLock(const std::string& section, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool existed = false;
    while (m_lock.Create(section, existed) && existed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace exrecord
