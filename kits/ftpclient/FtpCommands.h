#pragma once
// Inside the FTP client: small helpers its sources share. Only the client's own
// sources include this header.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"

namespace kits::ftpdetail {

// A remote path as the client names it: its segments from the server root.
using Segments = std::vector<std::string>;

// A file up to this size is read back after a store to confirm the name holds it.
constexpr std::int64_t kReadBackBytes = 4 << 20;

inline bool HasControlCharacter(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

inline std::string AbsolutePath(const Segments& segments)
{
    std::string path;
    for (const std::string& s : segments)
        path += "/" + s;
    return path.empty() ? std::string("/") : path;
}

inline std::string ErrnoText(int error) { return std::strerror(error); }

inline std::string ToUtf8(const std::wstring& text) { return platform::ToUtf8(text); }

inline std::string Hex(std::uint64_t value, std::size_t digits)
{
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        text[i] = "0123456789abcdef"[value & 0xF];
    return text;
}

// The time of an MDTM reply ("213 20261216121500"), seconds since 1970; 0 when unread.
inline std::int64_t ReadMdtm(const std::string& reply)
{
    std::tm when{};
    if (reply.size() < 18 || reply.compare(0, 4, "213 ") != 0 ||
        std::sscanf(reply.c_str() + 4, "%4d%2d%2d%2d%2d%2d", &when.tm_year, &when.tm_mon, &when.tm_mday,
                    &when.tm_hour, &when.tm_min, &when.tm_sec) != 6)
        return 0;
    when.tm_year -= 1900;
    when.tm_mon -= 1;
    return static_cast<std::int64_t>(::timegm(&when));
}

// A file descriptor closed on scope exit.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }
    int Close()
    {
        const int rc = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

}  // namespace kits::ftpdetail
