#pragma once
// The media records and their file: "media_fileinfo.ini", section "INFO", key "COUNT"
// and one key "VALUE<i>" per record in list order. A record line is the ten fields,
// the first nine each followed by U+0001 and the tenth by U+0002.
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
    // Writes the whole list into a new file and puts it in place of the old one; the
    // old file stays when the new one cannot be written.
    bool Save() const;

    std::list<MediaRecord>& Records() { return m_records; }
    MediaRecord* Find(std::wstring_view filePath);
    // Removes the first record for `filePath`; false when there is none.
    bool Remove(std::wstring_view filePath);

private:
    std::list<MediaRecord>::iterator Locate(std::wstring_view filePath);

    std::wstring m_folderName = L"VELQUOR NOTE";
    std::list<MediaRecord> m_records;
};

}  // namespace stowkeep
