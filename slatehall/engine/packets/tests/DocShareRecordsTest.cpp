// The shared-content list as its replies are parsed, and requests with no session to
// carry them.
#include <gtest/gtest.h>

#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/BoardWirePort.h"
#include "slatehall/engine/packets/DocShareRequests.h"

TEST(DocShareRecords, RepliesParsedFieldByField)
{
    CMngrDocShareFile list;
    list.AddRecords(L"T1\x01" L"Image\x01pic.png\x01pic_1.jpg\x02"
                    L"\x02"
                    L"T1\x01lesson.pdf\x01Page 002\x01" L"doc_2.jpg\x01" L"1\x01" L"2026-12-13\x01seven\x01" L"eight\x02" +
                    std::wstring(L"T1\x01") + std::wstring(300, L'c') + L"\x01p\x01" L"f\x01" L"0\x02" +
                    std::wstring(2099, L'x') + L"\x02");
    ASSERT_EQ(list.Records().size(), 3u);
    const stDOCSHARE_FILE& four = *list.Records()[0];
    EXPECT_STREQ(four.contentName, L"Image");
    EXPECT_STREQ(four.fileName, L"pic_1.jpg");
    EXPECT_EQ(four.show, 0);
    EXPECT_STREQ(four.field6, L"");
    EXPECT_STREQ(four.field7, L"");
    const stDOCSHARE_FILE& full = *list.Records()[1];
    EXPECT_STREQ(full.pageName, L"Page 002");
    EXPECT_EQ(full.show, 1);
    EXPECT_STREQ(full.field7, L"seven");
    EXPECT_EQ(std::wstring(list.Records()[2]->contentName).size(), 255u);  // cut to its width
}

// The board library installs the port when it wires the board to the session; before
// that every request fails and nothing is counted as sent.
TEST(DocShareRecords, WithoutAPortEveryRequestFails)
{
    SetBoardWirePort(nullptr);
    SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"B"); }, [] { return std::wstring(); }});
    EXPECT_EQ(SendTcpPacket(L"abc", DRAW_CONTENT), 0);
    EXPECT_EQ(SendContentPacket(L"wb_1.jpg", L"Whiteboard", L"Page 001", 1), 0);
    CDocShareRequests share(7, L"T1");
    EXPECT_FALSE(share.DocShareFileInsert(L"a.jpg", L"Page 001", L"Image"));
    EXPECT_EQ(share.DocShareFileCount(), 0);
    EXPECT_EQ(share.LoadSharedDocuments(nullptr), 0);
    SetBoardPacketHost({});
}
