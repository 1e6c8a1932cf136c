#pragma once
// The XML file lists of a product: master_<PTP>.xml and <PID>.xml.
//
//     <files_info ver="1.0.3">
//       <file type="1"><name>setup_helper.exe</name><ipath></ipath></file>
//       <file><name>Inkvale.exe</name><ipath>bin</ipath></file>
//     </files_info>
//
// The root is "files_info" and a child "file" in any case; the children are read in
// order and reading stops at the first child element with another name. "type" is a
// decimal number (absent: 0; 1: run the file instead of installing it). Inside "file"
// the first "name" and "ipath" elements count, in either order. Texts are UTF-8.
#include <cstddef>
#include <functional>
#include <string>

// One file of a list. The name (at most 99 characters) is relative to the unpack
// folder and to the destination folder; ipath (at most 259, may be empty) is the
// destination folder relative to the install folder.
struct FileListEntry {
    std::wstring name;
    std::wstring ipath;
    int type = 0;
};

constexpr std::size_t kListNameCapacity = 100;
constexpr std::size_t kListPathCapacity = 260;
constexpr std::size_t kListVersionLength = 19;

// Reads the list at `path` and calls `onFile` for every "file" child that has both a
// name and an ipath, in list order, as soon as both have been seen. False (and no call)
// when the file does not load (anything but a regular file at the name, a FIFO too, is
// refused at once) or its root is not "files_info".
bool ReadFileList(const std::string& path, const std::function<void(const FileListEntry&)>& onFile);
// The same for a list already in memory.
bool ReadFileListText(const std::string& xml, const std::function<void(const FileListEntry&)>& onFile);

// The "ver" attribute of the root "files_info" (its first 19 characters); empty when
// the file, the root or the attribute is missing.
std::wstring ReadListVersion(const std::string& path);
