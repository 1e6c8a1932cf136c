#pragma once
// The media records and their file: "media_fileinfo.ini", section "INFO", key "COUNT"
// and one key "VALUE<i>" per record in list order. A record line is the ten fields,
// the first nine each followed by U+0001 and the tenth by U+0002.
#include <sys/types.h>

#include <list>
#include <string>
#include <string_view>

namespace stowkeep {

// Widths of the stored texts in characters, terminator included.
constexpr std::size_t kUserIdChars = 80;
constexpr std::size_t kPathChars = 260;
constexpr std::size_t kTitleChars = 256;
constexpr std::size_t kTimeChars = 60;
constexpr std::size_t kServerNameChars = 128;

struct MediaRecord {
    std::wstring userId;
    std::wstring filePath;
    std::wstring title;
    std::wstring snapshotPath;
    std::wstring timeText;
    std::wstring timeText2;
    std::wstring serverName;
    int serverPort = 0;
    int mp4Resolution = 0;
    int reserved = 0;
};

// The record line of the file; separators and line breaks inside a text become blanks
// (they would end the field or the line).
std::wstring RecordLine(const MediaRecord& record);
// The record of a line, or false when the line has fewer than ten fields.
bool ParseRecordLine(std::wstring_view line, MediaRecord& record);
// The current local time as "%Y-%m-%d %p %H:%M:%S", AM/PM in the user's language.
std::wstring TimeText();

class CMediaInfoStore {
public:
    void SetFolderName(const std::wstring& name);
    // The list file's path; its folder is made (one level) on the way.
    std::wstring FilePath() const;

    void Load();
    // Writes the changes since the last load or save into the list file, which is
    // replaced whole (the old file stays when the new one cannot be written): records
    // from the first one changed, moved or removed on, and the count. Adding a record
    // to a long list writes that record's key only. False when the file was not
    // written; the changes stay for the next save.
    bool Save();

    const std::list<MediaRecord>& Records() const { return m_records; }
    void Append(MediaRecord record);
    const MediaRecord* Find(std::wstring_view filePath);
    // The record to be changed in memory; the next save writes it.
    MediaRecord* FindToChange(std::wstring_view filePath);
    // Removes the first record for `filePath`; false when there is none.
    bool Remove(std::wstring_view filePath);

private:
    // What the list file was when this store last read or wrote it.
    struct FileStamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::wstring& file);
    std::list<MediaRecord>::iterator Locate(std::wstring_view filePath, std::size_t& index);

    std::wstring m_folderName = L"VELQUOR NOTE";
    std::list<MediaRecord> m_records;
    std::size_t m_stored = 0;     // records the file holds ("VALUE0" up to this)
    std::size_t m_unchanged = 0;  // records at the start that the file holds as they are
    bool m_rewrite = true;        // the file is written whole at the next save
    FileStamp m_stamp;
};

}  // namespace stowkeep
