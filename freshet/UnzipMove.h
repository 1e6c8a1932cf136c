#pragma once
// The second stage of an update ("/CopyFile"): reads the two file lists of the
// unpacked archive and moves every listed file into the install folder.
//
// The unpack folder is removed with everything left in it when the moves end, also
// after a failure: nothing in it is used again.
//
// Every file replaces its old copy by a move over it (written beside and renamed when
// the folders lie on different file systems), so a failed move leaves the old file in
// place. A name or ipath that is absolute, has a ".." segment or leads through a
// symbolic link is skipped and logged. When any listed file is skipped, missing or
// fails to move, the two lists are not moved: the installed versions stay the old ones
// and the next run tries the update again.
#include <string>
#include <vector>

#include "freshet/XmlFileList.h"

// The folder an update archive unpacks into: its path without the extension (a slash
// or a backslash ends a folder name).
std::wstring UnpackFolderOf(const std::wstring& archive);

class CUnzipMove {
public:
    CUnzipMove();
    virtual ~CUnzipMove();

    // ParseCommandLine, the master list, the product list, MoveFiles. True when every
    // step up to the removal of the archive succeeded.
    bool Run(const wchar_t* switchText);

    // "/DNP" archive path, "/MML" master list name, "/PML" product list name, "/SEP"
    // install folder (switches without case; a switch without a value is ignored).
    bool ParseCommandLine(const wchar_t* switchText);
    // Adds the entries of the unpack folder's list `listName` + ".xml".
    bool parseXMLFile(const std::wstring& listName);
    bool MoveFiles();
    // Moves the unpacked `name` to <install folder>/<destFolder>/<name>.
    bool MovefileCust(const std::wstring& destFolder, const std::wstring& name);

    const std::wstring& GetArchivePath() const { return m_archivePath; }
    const std::wstring& GetMasterName() const { return m_masterName; }
    const std::wstring& GetProductName() const { return m_productName; }
    const std::wstring& GetInstallFolder() const { return m_installFolder; }
    // The archive path without its extension, with a trailing '/'.
    const std::wstring& GetUnpackFolder() const { return m_unpackFolder; }
    const std::vector<FileListEntry>& GetEntries() const { return m_entries; }

private:
    void RemoveUnpackFolder() const;

    std::wstring m_archivePath;
    std::wstring m_masterName;
    std::wstring m_productName;
    std::wstring m_installFolder;
    std::wstring m_unpackFolder;
    std::vector<FileListEntry> m_entries;
    // A listed file is missing, unusable or failed to move: the lists are not moved.
    bool m_incomplete = false;
};
