#include "slatehall/engine/packets/DocShareRequests.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "slatehall/engine/packets/BoardWirePort.h"

namespace {

constexpr std::chrono::milliseconds kRequestTimeout(20000);

template <std::size_t N>
void CopyField(wchar_t (&field)[N], std::wstring_view text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, field);
    field[n] = L'\0';
}

}  // namespace

CMngrDocShareFile::~CMngrDocShareFile() { m_records.clear(); }

void CMngrDocShareFile::AddRecords(std::wstring_view reply)
{
    std::size_t pos = 0;
    while (pos < reply.size()) {
        std::size_t end = reply.find(L'\x02', pos);
        if (end == std::wstring_view::npos)
            end = reply.size();
        const std::wstring_view record = reply.substr(pos, end - pos);
        pos = end + 1;
        if (record.empty())
            continue;
        if (record.size() > kDocShareMaxRecordChars) {
            platform::LogWriteln(1, L"[Slatehall] shared record of %d characters skipped", static_cast<int>(record.size()));
            continue;
        }
        auto file = std::make_unique<stDOCSHARE_FILE>();
        std::memset(file.get(), 0, sizeof(stDOCSHARE_FILE));
        std::size_t fieldStart = 0;
        int field = 0;
        for (std::size_t i = 0; i <= record.size() && field < 7; ++i) {
            if (i < record.size() && record[i] != L'\x01')
                continue;
            const std::wstring_view value = record.substr(fieldStart, i - fieldStart);
            switch (field) {
            case 0: CopyField(file->field1, value); break;
            case 1: CopyField(file->contentName, value); break;
            case 2: CopyField(file->pageName, value); break;
            case 3: CopyField(file->fileName, value); break;
            case 4: file->show = static_cast<int>(std::wcstol(std::wstring(value).c_str(), nullptr, 10)); break;
            case 5: CopyField(file->field6, value); break;
            case 6: CopyField(file->field7, value); break;
            }
            ++field;
            fieldStart = i + 1;
        }
        m_records.push_back(std::move(file));
    }
}

BOOL CDocShareRequests::Send(WORD command, const std::wstring& text, std::wstring* reply)
{
    return BoardWireRequest(command, text, kRequestTimeout, reply) ? TRUE : FALSE;
}

BOOL CDocShareRequests::DocShareFileInsert(const std::wstring& fileName, const std::wstring& pageName,
                                           const std::wstring& contentName)
{
    if (pageName.size() > kDocShareMaxPageChars || contentName.size() > kDocShareMaxContentChars ||
        fileName.size() > kDocShareMaxFileChars)
        return FALSE;
    const std::wstring text = platform::FormatW(L"%d%c%s%c%s%c%s%c%s%c", m_roomId, 1, contentName.c_str(), 1,
                                                pageName.c_str(), 1, fileName.c_str(), 1, m_boardId.c_str(), 2);
    return Send(CMD_DOCSHARE_INSERT, text, nullptr);
}

BOOL CDocShareRequests::DocShareFileDeletePage(const std::wstring& fileName)
{
    const std::wstring text =
        platform::FormatW(L"%d%c%s%c%s%c", m_roomId, 1, m_boardId.c_str(), 1, fileName.c_str(), 2);
    return Send(CMD_DOCSHARE_DELETE_PAGE, text, nullptr);
}

BOOL CDocShareRequests::DocShareFileDelete(const std::wstring& fileName)
{
    const std::wstring text =
        platform::FormatW(L"%d%c%s%c%s%c", m_roomId, 1, m_boardId.c_str(), 1, fileName.c_str(), 2);
    return Send(CMD_DOCSHARE_DELETE, text, nullptr);
}

BOOL CDocShareRequests::DocShareFileSelect(const std::wstring& fileName)
{
    const std::wstring text = platform::FormatW(L"%d%c%s%c%s%c%d%c", m_roomId, 1, m_boardId.c_str(), 1,
                                                fileName.c_str(), 1, 1, 2);
    return Send(CMD_DOCSHARE_SELECT, text, nullptr);
}

int CDocShareRequests::DocShareFileCount()
{
    std::wstring reply;
    const std::wstring text = platform::FormatW(L"%d%c%s%c", m_roomId, 1, m_boardId.c_str(), 2);
    if (!Send(CMD_DOCSHARE_COUNT, text, &reply))
        return 0;
    const std::wstring number = reply.substr(0, reply.find(L'\x02'));
    if (number.empty())
        return 0;
    return static_cast<int>(std::wcstol(number.c_str(), nullptr, 10));
}

BOOL CDocShareRequests::DocShareFileList(wchar_t* buffer, int firstIndex, int& chars)
{
    std::wstring reply;
    const std::wstring text = platform::FormatW(L"%d%c%d%c%d%c%s%c%s%c", m_roomId, 1, firstIndex, 1,
                                                kDocShareRecordsPerRequest, 1, L"multiboard", 1, m_boardId.c_str(), 2);
    if (!Send(CMD_DOCSHARE_LIST, text, &reply) || reply.empty())
        return FALSE;
    std::copy(reply.begin(), reply.end(), buffer);
    buffer[reply.size()] = L'\0';
    chars = static_cast<int>(reply.size());
    return TRUE;
}

BOOL CDocShareRequests::DocShareFileListProject(int& chars, wchar_t* buffer, int firstIndex)
{
    std::wstring reply;
    const std::wstring text = platform::FormatW(L"%d%c%d%c%d%c%d%c", m_roomId, 1, firstIndex, 1,
                                                kDocShareRecordsPerRequest, 1, 901, 2);
    if (!Send(CMD_DOCSHARE_LIST, text, &reply) || reply.empty())
        return FALSE;
    std::copy(reply.begin(), reply.end(), buffer);
    buffer[reply.size()] = L'\0';
    chars = static_cast<int>(reply.size());
    return TRUE;
}

int CDocShareRequests::LoadSharedDocuments(const ReceivedContentFn& receivedContent)
{
    const int count = DocShareFileCount();
    if (count <= 0)
        return 0;
    const int pages = count / kDocShareRecordsPerRequest + (count % kDocShareRecordsPerRequest ? 1 : 0);
    CMngrDocShareFile list;
    std::vector<wchar_t> buffer(kDocShareBufferChars + 1, L'\0');
    for (int page = 0; page < pages; ++page) {
        std::fill(buffer.begin(), buffer.end(), L'\0');
        int chars = 0;
        const int first = page * kDocShareRecordsPerRequest;
        const BOOL ok = m_projectId == 2000 ? DocShareFileListProject(chars, buffer.data(), first)
                                            : DocShareFileList(buffer.data(), first, chars);
        if (!ok)
            break;
        if (chars > 0)
            list.AddRecords(std::wstring_view(buffer.data(), static_cast<std::size_t>(chars)));
    }
    for (const auto& record : list.Records()) {
        if (receivedContent)
            receivedContent(record->contentName, record->pageName, record->fileName, record->show);
    }
    return 1;
}
