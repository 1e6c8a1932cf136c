#pragma once
// The room's shared-content requests of one board's file server manager, over the
// classroom session: insert, select, delete, delete page, the content packet, and the
// reading of the whole shared list. The room id and project are read through the
// manager at every request, so a request made from a link worker never touches the
// board settings.
#include <functional>
#include <string>

#include "slatehall/contents/fileserver/MngrFileServer.h"

class CRoomShareRequests : public IShareRequests {
public:
    // (room id, project id) at the time of the request.
    using RoomFn = std::function<std::pair<unsigned, int>()>;
    CRoomShareRequests(std::wstring boardId, RoomFn room) : m_boardId(std::move(boardId)), m_room(std::move(room)) {}

    BOOL Insert(const std::wstring& fileName, const std::wstring& pageName, const std::wstring& content) override;
    BOOL Select(const std::wstring& fileName) override;
    BOOL Delete(const std::wstring& fileName) override;
    BOOL DeletePage(const std::wstring& fileName) override;
    // The content packet (type 19) from the active board: show flag, content, page, file.
    void SendContentPacket(const std::wstring& fileName, const std::wstring& content, const std::wstring& pageName,
                           int show) override;
    int LoadSharedDocuments(const SharedRecordFn& received) override;

private:
    std::wstring m_boardId;
    RoomFn m_room;
};
