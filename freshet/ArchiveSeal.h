#pragma once
// What an update decided about its archive when it was downloaded: the archive's file
// name in the download folder, its size and SHA-256, and whether the programs it
// carries may run (it came from an allowed host). The update's journal keeps it, so that
// a start that finds the update cut short finishes it forward only from that very
// archive, with those modes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ArchiveSeal {
    std::string name;
    std::uint64_t size = 0;
    // 64 lower-case hexadecimal digits; empty when not known (an archive named by a
    // journal of an earlier version of this program).
    std::string sha256;
    bool programsAllowed = false;
    // Whether size and digest were recorded: only then may the archive be used again.
    bool Known() const { return IsSha256Text(sha256); }
    static bool IsSha256Text(std::string_view text);
};

// A SHA-256 taken piece by piece, as the bytes come: Add them in order, then Text.
class Sha256Digest {
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;
    // False when the digest cannot be taken (no memory): Text is then empty.
    bool Add(const void* data, std::size_t size);
    // The 64 lower-case hexadecimal digits of what was added; empty on a failure.
    std::string Text();

private:
    void* m_context;
    bool m_failed;
};

// Reads the open file `fd` from its start to its end (by position: the descriptor's
// offset stays): its size and SHA-256. False on a read error (errno says which).
bool DigestOf(int fd, std::uint64_t& size, std::string& sha256);
