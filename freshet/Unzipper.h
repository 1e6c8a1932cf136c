#pragma once
// Unpacks a zip archive (minizip over zlib) entry by entry into an output folder.
//
// Entries that could write outside the output folder are skipped and logged, never
// written: an absolute name, a name with a ".." segment, a name that leads through a
// symbolic link already in the folder, and symbolic-link entries themselves. An entry
// whose data is damaged (read error, checksum mismatch, or more bytes than the
// directory declares, which are never written) fails, and its partial file is removed.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// kind 0: after each entry, a = number of entries, b = entries done (from 1);
// kind 1: after each written block, a = the entry's unpacked size, b = bytes written;
// kind 2: once when everything is unpacked; kind 3: once when unpacking failed
// (sent by CPatcher). `name` is the entry's name (UTF-8) or null.
using UnzipCallback = void (*)(int kind, std::uint64_t a, std::uint64_t b, const char* name, void* user);

// One entry as the archive's directory describes it.
struct ArchiveEntry {
    std::string rawName;     // as stored (UTF-8)
    std::string name;        // in the local form: '\' becomes '/'
    std::uint64_t size = 0;  // the unpacked size the directory declares
    std::uint32_t crc = 0;   // the CRC-32 of its unpacked bytes, as the directory declares it
    bool folder = false;
    std::uint64_t directoryOffset = 0;  // where the entry is found again
    std::uint64_t index = 0;
};

class CUnzipper {
public:
    CUnzipper();
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    // Closes any open archive and opens `archivePath` (made absolute): false, at once, for
    // anything but a regular file (a FIFO at the name too). The output folder becomes the
    // archive's folder plus its file name without extension.
    bool Open(const char* archivePath);
    bool Close();
    bool IsOpen() const { return m_archive != nullptr; }
    // The number of entries, 0 when nothing is open.
    int GetFileCount() const;

    // Unpacks every entry in archive order into `outputFolder` (null: the folder set by
    // Open), `dropPaths`: keep only each entry's file name.
    bool UnzipAll(const char* outputFolder = nullptr, bool dropPaths = false);
    bool GotoFirstFile();
    bool GotoNextFile();
    // Unpacks the current entry. True when it was copied to its end, or skipped as unsafe.
    bool UnzipFile(const char* outputFolder = nullptr, bool dropPaths = false);
    // Every entry of the archive in archive order (empty when nothing is open).
    std::vector<ArchiveEntry> ListEntries();
    // Unpacks one entry of ListEntries into the output folder set by Open.
    bool UnzipEntry(const ArchiveEntry& entry);

    void SetCallback(UnzipCallback callback, void* user);
    void SetStop(bool stop) { m_stop = stop; }
    bool IsStopped() const { return m_stop; }
    // Whether an entry made on a Unix system keeps its execute permission. Off by
    // default: only an archive from an allowed host may carry runnable files.
    void SetKeepProgramBits(bool keep) { m_keepProgramBits = keep; }
    const std::string& GetOutputFolder() const { return m_outputFolder; }
    // Another output folder than the one Open chose, for the archive open now.
    void SetOutputFolder(std::string folder) { m_outputFolder = std::move(folder); }

private:
    void Notify(int kind, std::uint64_t a, std::uint64_t b, const char* name);

    void* m_archive = nullptr;
    std::string m_outputFolder;
    UnzipCallback m_callback = nullptr;
    void* m_user = nullptr;
    int m_count = 0;
    std::atomic<bool> m_stop{false};
    bool m_keepProgramBits = false;
};
