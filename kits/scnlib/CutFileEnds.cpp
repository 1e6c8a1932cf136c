#include "kits/scnlib/CutFileEnds.h"

#include <gst/gst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <tuple>

#include "platform/FileOps.h"

namespace scnlib {
namespace {

// `size` bytes of the file from `at`; false when it does not hold them.
bool ReadAt(int fd, std::uint64_t at, std::uint8_t* into, std::size_t size)
{
    return platform::ReadFull(fd, into, size, nullptr, static_cast<off_t>(at)) == size;
}

// Puts a little-endian count of `width` bytes (4 or 8) at `at`, over bytes the file
// holds already (it takes no room on the disk); the reason when it does not go through.
std::string PutCount(int fd, std::uint64_t at, std::uint64_t value, int width = 4)
{
    std::uint8_t bytes[8];
    GST_WRITE_UINT64_LE(bytes, width == 8 ? value : std::min<std::uint64_t>(value, G_MAXUINT32));
    const auto size = static_cast<ssize_t>(width == 8 ? 8 : 4);
    for (;;) {
        const ssize_t n = ::pwrite(fd, bytes, static_cast<std::size_t>(size), static_cast<off_t>(at));
        if (n == size)
            return {};
        if (n < 0 && errno == EINTR)
            continue;
        return std::strerror(n < 0 ? errno : EIO);
    }
}

std::string CutAt(int fd, std::uint64_t at)
{
    return ::ftruncate(fd, static_cast<off_t>(at)) == 0 ? std::string() : std::strerror(errno);
}

}  // namespace

std::string EndAviOnWholeChunks(int fd, std::optional<std::uint64_t>& kept)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header: RIFF 'AVI ' holding LIST 'hdrl' (the main header 'avih', a LIST 'strl'
    // with a stream header 'strh' for each stream, the OpenDML 'odml' list), then the
    // LIST 'movi' with the media.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, 64 << 10)));
    if (head.size() < 12 || !ReadAt(fd, 0, head.data(), head.size()) || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "AVI ", 4) != 0)
        return " (the file ends before its header)";
    struct Stream {
        bool video = false;
        std::uint64_t lengthAt = 0;  // where its header's length lies
        std::uint32_t sampleSize = 0;  // bytes of a sample; 0: a chunk is a sample
        std::uint64_t chunks = 0, bytes = 0;
    };
    std::vector<Stream> streams;
    std::uint64_t totalFramesAt = 0, allFramesAt = 0, movi = 0;
    const auto id = [&](std::size_t at, const char* fourcc) { return std::memcmp(head.data() + at, fourcc, 4) == 0; };
    // Walks the chunks of the list whose content runs from `from` to `to` in `head`.
    const std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at + 8 <= to && movi == 0;) {
            const std::size_t length = GST_READ_UINT32_LE(head.data() + at + 4);
            if (id(at, "LIST") && at + 12 <= to && id(at + 8, "movi")) {
                movi = at;
                return;
            }
            if (at + 8 + length > to)
                return;
            if (id(at, "LIST") && length >= 4)
                walk(at + 12, at + 8 + length);
            else if (id(at, "avih") && length >= 20)
                totalFramesAt = at + 8 + 16;
            else if (id(at, "dmlh") && length >= 4)
                allFramesAt = at + 8;
            else if (id(at, "strh") && length >= 48)
                streams.push_back(Stream{id(at + 8, "vids"), at + 8 + 32, GST_READ_UINT32_LE(head.data() + at + 8 + 44)});
            at += 8 + length + (length & 1);
        }
    };
    walk(12, head.size());
    if (movi == 0)
        return " (the file ends before its header)";
    // Each RIFF list, where its movi list begins and, once the muxer had ended that list
    // with an index, where it ends.
    struct Part {
        std::uint64_t riff, movi, moviEnd = 0;
    };
    std::vector<Part> parts{{0, movi}};
    std::uint64_t at = movi + 12, whole = at, framesInFirst = 0;
    bool inFirst = true;
    std::uint8_t chunk[24];
    while (at + 8 <= size && ReadAt(fd, at, chunk, 8)) {
        const std::uint64_t length = GST_READ_UINT32_LE(chunk + 4);
        if (std::memcmp(chunk, "RIFF", 4) == 0) {
            // The next part: RIFF 'AVIX' and its LIST 'movi', heads only.
            if (at + 24 > size || !ReadAt(fd, at, chunk, 24) || std::memcmp(chunk + 8, "AVIX", 4) != 0 ||
                std::memcmp(chunk + 12, "LIST", 4) != 0 || std::memcmp(chunk + 20, "movi", 4) != 0)
                break;
            parts.push_back(Part{at, at + 12});
            inFirst = false;
            at += 24;
            whole = at;
            continue;
        }
        const std::uint64_t next = at + 8 + length + (length & 1);
        // A chunk of a stream is named by the stream's number, two digits, and its kind
        // ("00dc", "01wb"); the muxer also writes indexes ("ix00", "idx1") and padding.
        // Anything else is no chunk of this file, and it ends before it.
        const bool digits = g_ascii_isdigit(chunk[0]) && g_ascii_isdigit(chunk[1]);
        const bool media = digits && g_ascii_isalpha(chunk[2]) && g_ascii_isalpha(chunk[3]);
        const bool known = media || std::memcmp(chunk, "idx1", 4) == 0 || std::memcmp(chunk, "JUNK", 4) == 0 ||
                           (std::memcmp(chunk, "ix", 2) == 0 && g_ascii_isdigit(chunk[2]) && g_ascii_isdigit(chunk[3]));
        if (!known || next > size)
            break;
        if (std::memcmp(chunk, "idx1", 4) == 0 && parts.back().moviEnd == 0)
            parts.back().moviEnd = at;
        const std::size_t n = media ? static_cast<std::size_t>((chunk[0] - '0') * 10 + (chunk[1] - '0')) : streams.size();
        if (n < streams.size() && parts.back().moviEnd == 0) {
            ++streams[n].chunks;
            streams[n].bytes += length;
            if (inFirst && streams[n].video)
                ++framesInFirst;
        }
        at = next;
        whole = at;
    }
    std::string error;
    const auto put = [&](std::uint64_t where, std::uint64_t value) {
        if (where > 0 && error.empty())
            error = PutCount(fd, where, value);
    };
    if (whole < size)
        error = CutAt(fd, whole);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::uint64_t end = i + 1 < parts.size() ? parts[i + 1].riff : whole;
        put(parts[i].riff + 4, end - parts[i].riff - 8);
        put(parts[i].movi + 4, (parts[i].moviEnd > 0 ? parts[i].moviEnd : end) - parts[i].movi - 8);
    }
    std::uint64_t frames = 0;
    for (const Stream& stream : streams) {
        put(stream.lengthAt, stream.sampleSize > 0 ? stream.bytes / stream.sampleSize : stream.chunks);
        if (stream.video && frames == 0)
            frames = stream.chunks;
    }
    kept = frames;
    put(totalFramesAt, parts.size() > 1 ? framesInFirst : frames);
    put(allFramesAt, frames);
    return error.empty() ? std::string() : " (the file could not be ended on its last whole chunk: " + error + ")";
}

std::optional<std::uint32_t> LastPresentation(const std::vector<std::uint8_t>& p, std::optional<std::uint32_t> stream)
{
    std::size_t i = 0;
    bool fits = true;
    const auto take = [&](int type) -> std::uint32_t {
        static constexpr std::size_t kWidth[] = {0, 1, 2, 4};
        const std::size_t width = kWidth[type & 3];
        if (i + width > p.size()) {
            fits = false;
            return 0;
        }
        const std::uint32_t v = width == 1   ? p[i]
                                : width == 2 ? GST_READ_UINT16_LE(&p[i])
                                : width == 4 ? GST_READ_UINT32_LE(&p[i])
                                             : 0;
        i += width;
        return v;
    };
    if (p.empty())
        return std::nullopt;
    if (p[0] & 0x80)
        i += 1 + (p[0] & 0x0F);  // error correction data
    const std::uint32_t flags = take(1), properties = take(1);
    const std::uint32_t length = take(static_cast<int>(flags >> 5));
    take(static_cast<int>(flags >> 1));  // sequence
    const std::uint32_t padding = take(static_cast<int>(flags >> 3));
    take(3);  // send time
    take(2);  // duration
    const bool several = flags & 1;
    std::uint32_t payloads = 1, payloadLengthType = 0;
    if (several) {
        const std::uint32_t payloadFlags = take(1);
        payloads = payloadFlags & 0x3F;
        payloadLengthType = payloadFlags >> 6;
    }
    std::optional<std::uint32_t> last;
    for (std::uint32_t n = 0; n < payloads && fits; ++n) {
        const std::uint32_t number = take(static_cast<int>(properties >> 6)) & 0x7F;  // the key frame bit off
        take(static_cast<int>(properties >> 4));  // media object number
        const std::uint32_t offset = take(static_cast<int>(properties >> 2));
        const std::uint32_t replicated = take(static_cast<int>(properties));
        std::uint32_t at = 0;
        if (replicated == 1) {  // compressed payloads: the offset field is the presentation time
            at = offset;
            take(1);
        } else if (replicated >= 8 && i + replicated <= p.size()) {
            at = GST_READ_UINT32_LE(&p[i + 4]);
            i += replicated;
        } else {
            return std::nullopt;
        }
        const std::size_t bytes = several ? take(static_cast<int>(payloadLengthType))
                                          : (length > i + padding ? length - i - padding : 0);
        if (!fits || i + bytes > p.size())
            return std::nullopt;
        i += bytes;
        if (!stream || number == *stream)
            last = std::max(last.value_or(0), at);
    }
    return fits ? last : std::nullopt;
}

std::string EndAsfOnWholePackets(int fd, std::uint32_t lastMs, AsfKept& kept)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header object: its GUID, its size, its objects; the file properties object
    // among them gives the packet size. The data object follows, 50 bytes before its packets.
    static constexpr std::uint8_t kHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static constexpr std::uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    static constexpr std::uint8_t kData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    // A stream properties object: its stream's type at +24, its number in the flags at +72.
    static constexpr std::uint8_t kStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                           0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    static constexpr std::uint8_t kVideoMedia[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                                     0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    // The packets looked through, from the last, for the picture's last frame.
    constexpr std::uint64_t kMostPacketsBack = 4096;
    // The largest packet a muxer makes is far below this.
    constexpr std::uint64_t kMostPacket = 1 << 20;
    std::uint8_t object[24];
    if (size < 30 || !ReadAt(fd, 0, object, sizeof object) || std::memcmp(object, kHeader, 16) != 0)
        return " (the file ends before its header)";
    const std::uint64_t headerEnd = GST_READ_UINT64_LE(object + 16);
    std::uint64_t packet = 0, properties = 0;
    std::optional<std::uint32_t> video;  // the picture's stream number
    for (std::uint64_t at = 30; at + 24 <= headerEnd && at + 24 <= size;) {
        if (!ReadAt(fd, at, object, sizeof object))
            break;
        const std::uint64_t length = GST_READ_UINT64_LE(object + 16);
        if (length < 24)
            break;
        std::uint8_t stream[74];
        if (std::memcmp(object, kStreamProperties, 16) == 0 && length >= sizeof stream && !video &&
            ReadAt(fd, at, stream, sizeof stream) && std::memcmp(stream + 24, kVideoMedia, 16) == 0)
            video = GST_READ_UINT16_LE(stream + 72) & 0x7F;
        std::uint8_t sizes[8];
        if (std::memcmp(object, kFileProperties, 16) == 0 && length >= 104 && ReadAt(fd, at + 92, sizes, sizeof sizes) &&
            GST_READ_UINT32_LE(sizes) == GST_READ_UINT32_LE(sizes + 4)) {
            packet = GST_READ_UINT32_LE(sizes);
            properties = at;
        }
        at += length;
    }
    const std::uint64_t packets = headerEnd + 50;
    if (size < packets || packet == 0 || packet > kMostPacket || !ReadAt(fd, headerEnd, object, 16) ||
        std::memcmp(object, kData, 16) != 0)
        return " (the file ends before its header)";
    const std::uint64_t count = (size - packets) / packet;
    const std::uint64_t whole = packets + count * packet;
    std::string error = whole < size ? CutAt(fd, whole) : std::string();
    std::vector<std::uint8_t> last(static_cast<std::size_t>(packet));
    std::uint8_t timing[28];  // send duration, preroll, flags (file properties from +72)
    std::optional<std::uint32_t> plays;
    if (error.empty() && count > 0 && ReadAt(fd, whole - packet, last.data(), last.size()) &&
        ReadAt(fd, properties + 72, timing, sizeof timing))
        if (const auto begins = LastPresentation(last))
            plays = *begins + lastMs;
    // The picture ends with its last frame in the file, shown for `lastMs`; the file's time
    // runs from the preroll.
    if (error.empty() && plays && video)
        for (std::uint64_t n = 1; n <= std::min(count, kMostPacketsBack); ++n) {
            if (n > 1 && !ReadAt(fd, whole - n * packet, last.data(), last.size()))
                break;
            if (const auto frame = LastPresentation(last, *video)) {
                const std::uint64_t preroll = GST_READ_UINT64_LE(timing + 8);
                kept.pictureEndsMs = std::uint64_t{*frame} + lastMs - std::min<std::uint64_t>(*frame + lastMs, preroll);
                break;
            }
        }
    if (error.empty() && plays) {
        constexpr std::uint64_t kMs = 10000;  // the header counts in 100 ns
        const std::uint64_t preroll = GST_READ_UINT64_LE(timing + 8);
        const std::uint32_t flags = GST_READ_UINT32_LE(timing + 16);
        kept.endsMs = std::uint64_t{*plays} - std::min<std::uint64_t>(*plays, preroll);
        for (const auto& [at, value, width] : {std::tuple{properties + 40, whole, 8}, std::tuple{properties + 56, count, 8},
                                               std::tuple{properties + 64, std::uint64_t{*plays} * kMs, 8},
                                               std::tuple{properties + 72, (std::uint64_t{*plays} - std::min<std::uint64_t>(*plays, preroll)) * kMs, 8},
                                               std::tuple{headerEnd + 16, whole - headerEnd, 8},
                                               std::tuple{headerEnd + 40, count, 8},
                                               // broadcast (1) off, seekable (2) on: the counts hold
                                               std::tuple{properties + 88, std::uint64_t{(flags & ~1u) | 2u}, 4}})
            if (error.empty())
                error = PutCount(fd, at, value, width);
    }
    return error.empty() ? std::string() : " (the file could not be ended on its last whole packet: " + error + ")";
}

}  // namespace scnlib
