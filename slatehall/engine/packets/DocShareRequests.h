#pragma once
// The shared-content list that the classroom packet server keeps per room: insert,
// delete, select, count and list requests (218, 220, 221, 223, 480, 481), and the
// reading of the whole list when a board starts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr WORD CMD_DOCSHARE_INSERT = 218;
constexpr WORD CMD_DOCSHARE_DELETE_PAGE = 220;
constexpr WORD CMD_DOCSHARE_DELETE = 221;
constexpr WORD CMD_DOCSHARE_SELECT = 223;
constexpr WORD CMD_DOCSHARE_COUNT = 480;
constexpr WORD CMD_DOCSHARE_LIST = 481;

constexpr int kDocShareRecordsPerRequest = 25;
constexpr std::size_t kDocShareBufferChars = 38400;
constexpr std::size_t kDocShareMaxContentChars = 250;
constexpr std::size_t kDocShareMaxPageChars = 2040;
constexpr std::size_t kDocShareMaxFileChars = 250;
constexpr std::size_t kDocShareMaxRecordChars = 2098;

// One shared page as the list reply gives it.
struct stDOCSHARE_FILE {
    wchar_t field1[80];
    wchar_t contentName[256];
    wchar_t pageName[2048];  // the web address for "WebURL"
    wchar_t fileName[256];
    int show;
    wchar_t field6[800];
    wchar_t field7[256];
};

// The records of one load; owns them.
class CMngrDocShareFile {
public:
    CMngrDocShareFile() = default;
    virtual ~CMngrDocShareFile();
    CMngrDocShareFile(const CMngrDocShareFile&) = delete;
    CMngrDocShareFile& operator=(const CMngrDocShareFile&) = delete;

    // Parses one list reply: records end with U+0002, fields with U+0001. Fields longer
    // than their width are cut; records longer than 2098 characters are skipped.
    void AddRecords(std::wstring_view reply);
    const std::vector<std::unique_ptr<stDOCSHARE_FILE>>& Records() const { return m_records; }

private:
    std::vector<std::unique_ptr<stDOCSHARE_FILE>> m_records;
};

// The requests of one board's file server manager: its room and board id.
class CDocShareRequests {
public:
    CDocShareRequests(int roomId, std::wstring boardId, int projectId = 0)
        : m_roomId(roomId), m_boardId(std::move(boardId)), m_projectId(projectId)
    {
    }

    BOOL DocShareFileInsert(const std::wstring& fileName, const std::wstring& pageName, const std::wstring& contentName);
    BOOL DocShareFileDeletePage(const std::wstring& fileName);
    BOOL DocShareFileDelete(const std::wstring& fileName);
    BOOL DocShareFileSelect(const std::wstring& fileName);
    int DocShareFileCount();
    // The reply characters into `buffer` (kDocShareBufferChars + 1), `chars` their count.
    BOOL DocShareFileList(wchar_t* buffer, int firstIndex, int& chars);
    BOOL DocShareFileListProject(int& chars, wchar_t* buffer, int firstIndex);

    // What the board does with each shared page: (content name, page name, file name, show flag).
    using ReceivedContentFn = std::function<void(const std::wstring& content, const std::wstring& page,
                                                 const std::wstring& file, int show)>;
    // Reads the whole list, 25 records per request, and hands every record on in order.
    // 0 when the list is empty or cannot be counted, else 1.
    int LoadSharedDocuments(const ReceivedContentFn& receivedContent);

private:
    BOOL Send(WORD command, const std::wstring& text, std::wstring* reply);

    int m_roomId;
    std::wstring m_boardId;
    int m_projectId;
};
