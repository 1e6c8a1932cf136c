#include "slatehall/contents/fileserver/RoomShareRequests.h"

#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/DocShareRequests.h"

namespace {

CDocShareRequests RequestsOf(const std::wstring& boardId, const CRoomShareRequests::RoomFn& room)
{
    const auto [roomId, project] = room ? room() : std::pair<unsigned, int>{0, 0};
    return CDocShareRequests(static_cast<int>(roomId), boardId, project);
}

}  // namespace

BOOL CRoomShareRequests::Insert(const std::wstring& fileName, const std::wstring& pageName, const std::wstring& content)
{
    return RequestsOf(m_boardId, m_room).DocShareFileInsert(fileName, pageName, content);
}

BOOL CRoomShareRequests::Select(const std::wstring& fileName)
{
    return RequestsOf(m_boardId, m_room).DocShareFileSelect(fileName);
}

BOOL CRoomShareRequests::Delete(const std::wstring& fileName)
{
    return RequestsOf(m_boardId, m_room).DocShareFileDelete(fileName);
}

BOOL CRoomShareRequests::DeletePage(const std::wstring& fileName)
{
    return RequestsOf(m_boardId, m_room).DocShareFileDeletePage(fileName);
}

void CRoomShareRequests::SendContentPacket(const std::wstring& fileName, const std::wstring& content,
                                           const std::wstring& pageName, int show)
{
    const std::wstring text = boardpkt::FormatContentText({show, content, pageName, fileName});
    SendTcpPacket(text.c_str(), DRAW_CONTENT);
}

int CRoomShareRequests::LoadSharedDocuments(const SharedRecordFn& received)
{
    return RequestsOf(m_boardId, m_room).LoadSharedDocuments(received);
}
