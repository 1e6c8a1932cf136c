#pragma once
// The files an update's two lists name, and the rules both stages of an update apply to
// them: the unpacker (CPatcher) before it writes anything, the second stage (CUnzipMove)
// before it moves anything. With one rule in both places an archive the unpacker takes is
// one the second stage installs, and a refusal names its entry the same way in both logs.
//
// - A name is used exactly as the list writes it ('\' read as '/'): names that differ
//   only in case are two files, and no name stands for another that begins like it.
// - A name and an ipath stay inside their folders, within 99 and 259 characters.
// - A name is a file: one that ends in '/', or that the archive holds as a folder or
//   with entries below it, is refused.
// - The archive holds each listed name, and each list, exactly once: of two entries of
//   one name, the one checked need not be the one installed.
// - Unpacked, a listed name is a regular file reached through no link.
// - One file may be listed for several folders and is installed in each; the same file
//   for the same folder counts once. Two names that lead to one place are refused: only
//   one of them could stand there.
// - Each list is named, by its whole name, as a file to install into the install
//   folder's config folder, where the installed lists are read: otherwise its files would
//   move while the installed version stays the old one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "freshet/Unzipper.h"
#include "freshet/XmlFileList.h"

// How one name stands among the archive's entries.
enum class ListedState {
    File,     // exactly one file entry of that name
    Missing,  // no entry of that name
    Folder,   // a folder entry of that name, entries below it, or a name ending in '/'
    Twice,    // more than one file entry of that name
    Unusable, // not a name inside its folder, or longer than a list entry holds
};

// The state of `name` (local form, UTF-8) among `entries`; `found` gets the entry when
// the state is File.
ListedState FindListed(const std::vector<ArchiveEntry>& entries, const std::string& name,
                       const ArchiveEntry** found = nullptr);

// How the listed `name` (local form, UTF-8) lies unpacked in `folder`: File for a regular
// file reached through no link, Unusable when a link leads there, Folder, or Missing.
ListedState UnpackedState(const std::string& folder, const std::string& name);

// The log text of a refusal of `name` as named by `list`; with an empty `list`, of the
// list `name` itself.
std::wstring DescribeListed(ListedState state, const std::wstring& name, const std::wstring& list);

// Where the file `name` listed for the folder `ipath` goes below the install folder
// (local form, UTF-8): the ipath's and the name's segments, empty ones dropped, so "bin",
// "bin/" and "bin//" lead to the same place.
std::string ListedPlace(const std::wstring& ipath, const std::wstring& name);

struct ListedFile {
    FileListEntry entry;
    std::wstring list;       // the list that names it
    std::string name;        // the name in the local form (UTF-8)
    std::string place;       // where it goes below the install folder (empty for type 1)
    std::uint64_t size = 0;  // the archive's size of it, once CheckArchive found it
};

class CListedFiles {
public:
    // Why `entry` of `list` cannot be taken (a log text that names it), or nothing.
    std::optional<std::wstring> Refusal(const FileListEntry& entry, const std::wstring& list) const;
    // Adds an entry that Refusal took; the same file for the same place again adds nothing.
    void Add(const FileListEntry& entry, const std::wstring& list);
    // Finds every file in the archive's `entries` and takes its size; the first refusal.
    std::optional<std::wstring> CheckArchive(const std::vector<ArchiveEntry>& entries);
    // Why the update's list `listName` (local form, UTF-8) would not be installed into the
    // config folder by an entry of exactly that name, or nothing.
    std::optional<std::wstring> ListRefusal(const std::string& listName) const;
    const std::vector<ListedFile>& Files() const { return m_files; }

private:
    std::vector<ListedFile> m_files;
};
