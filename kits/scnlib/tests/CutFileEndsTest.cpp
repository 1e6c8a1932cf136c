// A file cut off by a full disk, as small byte fixtures laid out as avimux and asfmux
// leave them (a header with no counts in it, then the media, the last piece cut part-way):
// the end repair cuts the file back to its last whole piece and puts in the counts a
// player reads, each at its place in the header.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kits/scnlib/CutFileEnds.h"
#include "testing/TestFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void Put(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
std::uint64_t Read(const Bytes& b, std::size_t at, int width)
{
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// A file of `bytes` in the test's folder, open for reading and writing as the writer has it.
class FixtureFile {
public:
    FixtureFile(const std::filesystem::path& path, const Bytes& bytes) : m_path(path)
    {
        TestFolder::Write(path, std::string(bytes.begin(), bytes.end()));
        m_fd = ::open(path.c_str(), O_RDWR);
    }
    ~FixtureFile() { ::close(m_fd); }
    int Fd() const { return m_fd; }
    Bytes Now() const
    {
        const std::string text = TestFolder::Read(m_path);
        return Bytes(text.begin(), text.end());
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

// An AVI as avimux begins it: RIFF 'AVI ' with a header list (the main header, a stream
// header for a picture and one for sound of 4-byte samples, the OpenDML header), then the
// movi list, every size and count 0.
struct AviLayout {
    Bytes bytes;
    std::size_t totalFrames = 0, allFrames = 0, videoLength = 0, audioLength = 0, movi = 0;
};
AviLayout AviHead()
{
    AviLayout a;
    Bytes& b = a.bytes;
    Put(b, "RIFF");
    Put(b, 0, 4);
    Put(b, "AVI ");
    Put(b, "LIST");
    const std::size_t hdrlSize = b.size();
    Put(b, 0, 4);
    Put(b, "hdrl");
    Put(b, "avih");
    Put(b, 56, 4);
    a.totalFrames = b.size() + 16;
    b.resize(b.size() + 56, 0);
    for (const auto& [kind, sampleSize] : {std::pair{"vids", 0}, std::pair{"auds", 4}}) {
        Put(b, "LIST");
        Put(b, 4 + 8 + 56, 4);
        Put(b, "strl");
        Put(b, "strh");
        Put(b, 56, 4);
        const std::size_t strh = b.size();
        Put(b, kind);
        b.resize(strh + 56, 0);
        (std::string(kind) == "vids" ? a.videoLength : a.audioLength) = strh + 32;
        b[strh + 44] = static_cast<std::uint8_t>(sampleSize);
    }
    Put(b, "LIST");
    Put(b, 4 + 8 + 4, 4);
    Put(b, "odml");
    Put(b, "dmlh");
    Put(b, 4, 4);
    a.allFrames = b.size();
    Put(b, 0, 4);
    const std::size_t hdrlEnd = b.size();
    for (int i = 0; i < 4; ++i)
        b[hdrlSize + i] = static_cast<std::uint8_t>((hdrlEnd - hdrlSize - 4) >> (8 * i));
    a.movi = b.size();
    Put(b, "LIST");
    Put(b, 0, 4);
    Put(b, "movi");
    return a;
}
void Chunk(Bytes& b, const char* id, std::size_t length)
{
    Put(b, id);
    Put(b, length, 4);
    b.resize(b.size() + length + (length & 1), 0x5A);
}

TEST(CutFileEnds, AnAviCutPartWayEndsOnItsLastWholeChunkWithItsSizesAndLengthsPutIn)
{
    TestFolder folder;
    AviLayout avi = AviHead();
    Bytes& b = avi.bytes;
    Chunk(b, "00dc", 11);  // odd: padded to an even length
    Chunk(b, "01wb", 8);
    Chunk(b, "00dc", 10);
    Chunk(b, "JUNK", 6);
    Chunk(b, "01wb", 12);
    const std::size_t whole = b.size();
    // The next frame, cut by the full disk a few bytes in.
    Put(b, "00dc");
    Put(b, 4000, 4);
    b.resize(b.size() + 100, 0x5A);
    FixtureFile file(folder / "cut.avi", b);
    std::optional<std::uint64_t> kept;
    EXPECT_EQ(scnlib::EndAviOnWholeChunks(file.Fd(), kept), "");
    const Bytes now = file.Now();
    ASSERT_EQ(now.size(), whole) << "cut back to the last whole chunk";
    EXPECT_EQ(kept, 2u) << "the frames of the picture kept";
    EXPECT_EQ(Read(now, 4, 4), whole - 8) << "the RIFF list's size";
    EXPECT_EQ(Read(now, avi.movi + 4, 4), whole - avi.movi - 8) << "the movi list's size";
    EXPECT_EQ(Read(now, avi.videoLength, 4), 2u) << "the picture's length in frames";
    EXPECT_EQ(Read(now, avi.audioLength, 4), (8u + 12u) / 4) << "the sound's length in samples";
    EXPECT_EQ(Read(now, avi.totalFrames, 4), 2u);
    EXPECT_EQ(Read(now, avi.allFrames, 4), 2u);
}

// Past its first RIFF list a long recording goes on in RIFF AVIX lists; the first list
// ended with an index. Each list gets its own sizes; the main header counts the frames
// of the first list, the OpenDML header all of them. Bytes that are no chunk of the
// file (a write that put something else there) end it too.
TEST(CutFileEnds, AnAviOfSeveralListsIsPutRightListByListAndEndsBeforeWhatIsNoChunk)
{
    TestFolder folder;
    AviLayout avi = AviHead();
    Bytes& b = avi.bytes;
    Chunk(b, "00dc", 10);
    Chunk(b, "01wb", 4);
    const std::size_t index = b.size();
    Chunk(b, "idx1", 32);
    const std::size_t second = b.size();
    Put(b, "RIFF");
    Put(b, 0, 4);
    Put(b, "AVIX");
    Put(b, "LIST");
    Put(b, 0, 4);
    Put(b, "movi");
    Chunk(b, "00dc", 10);
    Chunk(b, "00dc", 10);
    Chunk(b, "ix00", 16);
    const std::size_t whole = b.size();
    Put(b, "\x01\x02xy");  // no chunk
    Put(b, 4, 4);
    Put(b, "abcd");
    FixtureFile file(folder / "long.avi", b);
    std::optional<std::uint64_t> kept;
    EXPECT_EQ(scnlib::EndAviOnWholeChunks(file.Fd(), kept), "");
    const Bytes now = file.Now();
    ASSERT_EQ(now.size(), whole);
    EXPECT_EQ(kept, 3u);
    EXPECT_EQ(Read(now, 4, 4), second - 8);
    EXPECT_EQ(Read(now, avi.movi + 4, 4), index - avi.movi - 8) << "the first movi list ends at its index";
    EXPECT_EQ(Read(now, second + 4, 4), whole - second - 8);
    EXPECT_EQ(Read(now, second + 16, 4), whole - second - 12 - 8);
    EXPECT_EQ(Read(now, avi.videoLength, 4), 3u);
    EXPECT_EQ(Read(now, avi.audioLength, 4), 1u);
    EXPECT_EQ(Read(now, avi.totalFrames, 4), 1u) << "the frames of the first list";
    EXPECT_EQ(Read(now, avi.allFrames, 4), 3u);
}

TEST(CutFileEnds, AFileCutInsideItsHeaderIsLeftAsItIsAndSaysSo)
{
    TestFolder folder;
    const Bytes avi = AviHead().bytes;
    const Bytes cutAvi(avi.begin(), avi.begin() + 40);
    FixtureFile a(folder / "head.avi", cutAvi);
    std::optional<std::uint64_t> kept;
    EXPECT_NE(scnlib::EndAviOnWholeChunks(a.Fd(), kept), "");
    EXPECT_FALSE(kept);
    EXPECT_EQ(a.Now(), cutAvi);
    const Bytes cutAsf(20, 0x30);
    FixtureFile f(folder / "head.asf", cutAsf);
    scnlib::AsfKept asfKept;
    EXPECT_NE(scnlib::EndAsfOnWholePackets(f.Fd(), 40, asfKept), "");
    EXPECT_FALSE(asfKept.pictureEndsMs);
    EXPECT_FALSE(asfKept.endsMs);
    EXPECT_EQ(f.Now(), cutAsf);
}

// ASF: the header object (its GUID, size, count of objects, two reserved bytes) holding
// the file properties object and a stream properties object for each stream (the
// picture's number 1, the sound's 2), then the data object's 50 bytes and packets of one
// size.
constexpr std::uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint8_t kPropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kDataGuid[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint8_t kStreamGuid[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                          0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kVideoGuid[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                         0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr std::uint8_t kAudioGuid[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                         0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr std::size_t kPacket = 64;
constexpr std::size_t kProperties = 30;
constexpr std::size_t kStreamObject = 78;
constexpr std::size_t kHeaderEnd = kProperties + 104 + 2 * kStreamObject;
constexpr std::uint64_t kPreroll = 3000;  // ms

// One data packet: error correction data, a 16-bit packet length, one payload of
// `stream` whose media object is presented at `ms`, the rest padding.
Bytes Packet(std::uint32_t ms, std::uint8_t stream = 1)
{
    Bytes p;
    Put(p, 0x82, 1);  // error correction data, two bytes
    Put(p, 0, 2);
    Put(p, 0x40, 1);  // length: 16 bits; no sequence, no padding; one payload
    Put(p, 0x5D, 1);  // stream 8 bits, object 8, offset 32, replicated length 8
    Put(p, kPacket, 2);
    Put(p, ms, 4);     // send time
    Put(p, 40, 2);     // duration
    Put(p, 0x80 | stream, 1);  // a key frame
    Put(p, 7, 1);      // media object
    Put(p, 0, 4);      // offset into it
    Put(p, 8, 1);      // replicated data: the object's size and presentation time
    Put(p, 100, 4);
    Put(p, ms, 4);
    p.resize(kPacket, 0x5A);
    return p;
}

// Packets of the picture (stream 1) and the sound (stream 2) presented at their times.
Bytes AsfWith(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& presented)
{
    Bytes b(kHeaderGuid, kHeaderGuid + 16);
    Put(b, kHeaderEnd, 8);
    Put(b, 3, 4);
    Put(b, 0x0201, 2);
    b.insert(b.end(), kPropertiesGuid, kPropertiesGuid + 16);
    Put(b, 104, 8);
    b.resize(b.size() + 16, 0);  // file id
    Put(b, 0, 8);                // file size
    Put(b, 0, 8);                // creation date
    Put(b, 0, 8);                // data packets
    Put(b, 0, 8);                // play duration
    Put(b, 0, 8);                // send duration
    Put(b, kPreroll, 8);
    Put(b, 1, 4);  // broadcast
    Put(b, kPacket, 4);
    Put(b, kPacket, 4);
    Put(b, 0, 4);
    for (const auto& [number, type] : {std::pair{1, kVideoGuid}, std::pair{2, kAudioGuid}}) {
        b.insert(b.end(), kStreamGuid, kStreamGuid + 16);
        Put(b, kStreamObject, 8);
        b.insert(b.end(), type, type + 16);
        b.resize(b.size() + 16 + 8 + 4 + 4, 0);  // error correction type, time offset, lengths
        Put(b, number, 2);
        Put(b, 0, 4);
    }
    b.insert(b.end(), kDataGuid, kDataGuid + 16);
    Put(b, 0, 8);
    b.resize(b.size() + 16, 0);
    Put(b, 0, 8);
    Put(b, 0x0101, 2);
    for (const auto& [stream, ms] : presented) {
        const Bytes p = Packet(ms, stream);
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

// The picture's end is its last frame in the file, wherever the sound after it ends: the
// place a loss from the file's end is said at.
TEST(CutFileEnds, AnAsfCutPartWayEndsOnItsLastWholePacketAndPlaysToItsLastObjectsEnd)
{
    TestFolder folder;
    Bytes b = AsfWith({{1, 3000}, {2, 3020}, {1, 3040}, {2, 3060}, {1, 3080}});
    b.resize(b.size() - kPacket / 2);  // the last packet cut half-way
    const std::size_t whole = kHeaderEnd + 50 + 4 * kPacket;
    FixtureFile file(folder / "cut.asf", b);
    scnlib::AsfKept kept;
    EXPECT_EQ(scnlib::EndAsfOnWholePackets(file.Fd(), 40, kept), "");
    EXPECT_EQ(kept.pictureEndsMs, 3040u + 40 - kPreroll) << "the picture's own end, on the file's time line";
    EXPECT_EQ(kept.endsMs, 3060u + 40 - kPreroll) << "the file's end";
    const Bytes now = file.Now();
    ASSERT_EQ(now.size(), whole) << "cut back to the last whole packet";
    constexpr std::uint64_t k100ns = 10000;
    EXPECT_EQ(Read(now, kProperties + 40, 8), whole) << "the file's size";
    EXPECT_EQ(Read(now, kProperties + 56, 8), 4u) << "the packets";
    EXPECT_EQ(Read(now, kProperties + 64, 8), (3060 + 40) * k100ns) << "plays to the last object's end";
    EXPECT_EQ(Read(now, kProperties + 72, 8), (3060 + 40 - kPreroll) * k100ns) << "without the preroll";
    EXPECT_EQ(Read(now, kProperties + 88, 4), 2u) << "not broadcast, seekable";
    EXPECT_EQ(Read(now, kHeaderEnd + 16, 8), whole - kHeaderEnd) << "the data object's size";
    EXPECT_EQ(Read(now, kHeaderEnd + 40, 8), 4u) << "the data object's packets";
}

TEST(CutFileEnds, AnAsfPacketTellsWhereItsLastObjectIsPresentedOrNothingWhenItDoesNotReadWhole)
{
    EXPECT_EQ(scnlib::LastPresentation(Packet(4321)), 4321u);
    EXPECT_EQ(scnlib::LastPresentation(Packet(4321, 2), 2u), 4321u);
    EXPECT_EQ(scnlib::LastPresentation(Packet(4321, 2), 1u), std::nullopt) << "no object of the picture";
    Bytes cut = Packet(4321);
    cut.resize(20);
    EXPECT_EQ(scnlib::LastPresentation(cut), std::nullopt);
    EXPECT_EQ(scnlib::LastPresentation({}), std::nullopt);
    // Several payloads, each with its own length (8 bits): the latest object counts.
    Bytes several;
    Put(several, 0x82, 1);
    Put(several, 0, 2);
    Put(several, 0x41, 1);  // several payloads
    Put(several, 0x5D, 1);
    Put(several, kPacket, 2);
    Put(several, 0, 4);
    Put(several, 0, 2);
    Put(several, 0x42, 1);  // two payloads, their lengths 8 bits
    for (const std::uint32_t ms : {5000u, 4960u}) {
        Put(several, ms == 5000u ? 0x82 : 0x81, 1);  // the sound's, then the picture's
        Put(several, 1, 1);
        Put(several, 0, 4);
        Put(several, 8, 1);
        Put(several, 10, 4);
        Put(several, ms, 4);
        Put(several, 10, 1);
        several.resize(several.size() + 10, 0x5A);
    }
    several.resize(several.size() + 8, 0);  // padding
    EXPECT_EQ(scnlib::LastPresentation(several), 5000u);
    EXPECT_EQ(scnlib::LastPresentation(several, 1u), 4960u);
}

}  // namespace
