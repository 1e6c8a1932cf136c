#pragma once
// Ends a recording's file that a failed write (a full disk) cut off part-way on the last
// whole piece of its container, and puts in the counts the muxer would have put in when
// it finished, so that every player opens it and shows its length. Byte work on the
// file alone: what it finds is read from the file, and what it puts right takes no room
// on the disk (a shorter file always fits).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scnlib {

// An AVI file cut off by a failed write, as avimux leaves it: its header was written
// first with no lengths in it (the muxer puts them in when it finishes), then its media
// chunks. The file is cut back to its last whole chunk, and the sizes of its RIFF and
// movi lists and the lengths of its streams are put in, so that a player reads the
// chunks there are and shows the recording's length. A recording past 1 GiB goes on in
// further RIFF AVIX lists, each with a movi list of its own; each is put right the same
// way. Without an index a player finds the chunks by reading them. The frames of the
// picture kept go in `kept`, once the chunks were walked.
// What went wrong doing so; empty when nothing did.
std::string EndAviOnWholeChunks(int fd, std::optional<std::uint64_t>& kept);

// Where the last media object that a data packet of an ASF file holds begins, in ms of
// its presentation time (the file's preroll included); nullopt when the packet cannot be
// read. A packet: its error correction data, its flags, its length, sequence, padding,
// send time and duration, then one payload or several, each naming its stream, its
// media object, and carrying the object's size and presentation time. With `stream`,
// the last of that stream's objects; nullopt when the packet holds none.
std::optional<std::uint32_t> LastPresentation(const std::vector<std::uint8_t>& p,
                                              std::optional<std::uint32_t> stream = std::nullopt);

// An ASF file cut off by a failed write: its header was written first with the broadcast
// flag and no counts (the muxer puts them in when it finishes), then its data packets,
// all of one size. A packet cut part-way is damage to a player ("Input packet size too
// small"): the file is cut back to its last whole packet. The header then gets the
// file's size, its packet count and how long it plays (to the end of the last packet's
// last media object) in place of the broadcast flag, so that a player shows the
// recording's length; the last object is taken to last `lastMs` (a frame's time, the
// picture's last frame shown to its end). Where what was kept ends on the file's time
// line, in ms, goes in `kept` once found: the picture (its last frame in the file, shown
// for `lastMs`) and the whole file. What went wrong doing so; empty when nothing did.
struct AsfKept {
    std::optional<std::uint64_t> pictureEndsMs;
    std::optional<std::uint64_t> endsMs;
};
std::string EndAsfOnWholePackets(int fd, std::uint32_t lastMs, AsfKept& kept);

}  // namespace scnlib
