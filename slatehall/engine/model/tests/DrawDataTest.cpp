// The drawing settings record: defaults, draw-type changes and the host's queries.
#include <gtest/gtest.h>
#include <vector>

#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"

namespace {

// Stand-in registries: distinct addresses per type, and a log of deactivations.
char g_tools[kDrawTypeCount];
char g_packets[kDrawTypeCount];
std::vector<CToolObj*> g_deactivated;

CToolObj* ToolOf(int type)
{
    // As in the board: no tool for selection, scroll, zoom and the packet-only types.
    static const int kNoTool[] = {0, 16, 17, 19, 20, 21, 22, 23, 25, 26};
    for (int t : kNoTool)
        if (t == type)
            return nullptr;
    return reinterpret_cast<CToolObj*>(&g_tools[type]);
}
CPkt* PacketOf(int type) { return type == 10 || type == 45 ? nullptr : reinterpret_cast<CPkt*>(&g_packets[type]); }
void Deactivate(CToolObj* tool) { g_deactivated.push_back(tool); }

class DrawDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_deactivated.clear();
        SetDrawTypeRegistry({&ToolOf, &PacketOf, &Deactivate});
    }
    void TearDown() override
    {
        SetDrawTypeRegistry({});
        DeleteViewDrawData();
    }
};

TEST_F(DrawDataTest, NewRecordHasTheDesignedDefaults)
{
    stDRAW_DATA data;
    EXPECT_EQ(data.type, DRAW_NONE);
    EXPECT_EQ(data.prevType, 0);
    EXPECT_EQ(data.outline, TRUE);
    EXPECT_EQ(data.filled, FALSE);
    EXPECT_EQ(data.width, 5);
    EXPECT_EQ(data.zoom, 100);
    EXPECT_EQ(data.lineColor, 0u);
    EXPECT_EQ(data.fillColor, 0u);
    EXPECT_TRUE(data.text.empty() && data.imagePath.empty() && data.targetOwner.empty() && data.text2.empty() &&
                data.owner.empty());
    EXPECT_EQ(data.tool, nullptr);
    EXPECT_EQ(data.packet, nullptr);
    // The scroll and zoom prototypes are looked up when the record is made.
    EXPECT_EQ(data.scrollPacket, PacketOf(DRAW_SCROLL));
    EXPECT_EQ(data.zoomPacket, PacketOf(DRAW_ZOOM));
}

TEST_F(DrawDataTest, SetDrawTypeFollowsToolPacketAndDeactivatesTheOldTool)
{
    stDRAW_DATA data;
    SetDrawType(&data, DRAW_PEN);
    EXPECT_EQ(data.tool, ToolOf(DRAW_PEN));
    EXPECT_EQ(data.packet, PacketOf(DRAW_PEN));
    EXPECT_TRUE(g_deactivated.empty());  // no tool before

    data.filled = TRUE;
    SetDrawType(&data, DRAW_LINE);
    EXPECT_EQ(data.type, DRAW_LINE);
    EXPECT_EQ(data.prevType, DRAW_PEN);
    EXPECT_EQ(data.filled, FALSE);
    ASSERT_EQ(g_deactivated.size(), 1u);
    EXPECT_EQ(g_deactivated[0], ToolOf(DRAW_PEN));

    // Choosing the current type again changes nothing and reactivates nothing.
    data.filled = TRUE;
    SetDrawType(&data, DRAW_LINE);
    EXPECT_EQ(data.prevType, DRAW_PEN);
    EXPECT_EQ(data.filled, TRUE);
    EXPECT_EQ(g_deactivated.size(), 1u);

    // A type without a tool leaves a null tool and deactivates the line tool.
    SetDrawType(&data, DRAW_SCROLL);
    EXPECT_EQ(data.tool, nullptr);
    ASSERT_EQ(g_deactivated.size(), 2u);
    EXPECT_EQ(g_deactivated[1], ToolOf(DRAW_LINE));
    SetDrawType(&data, DRAW_NONE);
    EXPECT_EQ(g_deactivated.size(), 2u);  // no tool to deactivate
}

TEST_F(DrawDataTest, SelectedToolQueryMapsDrawTypes)
{
    struct Case {
        int type;
        int prevType;
        int result;
        int docTool;
    };
    const Case cases[] = {
        {0, 0, 1, 12},   {3, 0, 1, 7},    {4, 0, 1, 16},   {5, 0, 1, 17},   {7, 0, 1, 18},   {8, 0, 1, 19},
        {9, 0, 1, 20},   {11, 0, 1, 13},  {12, 0, 1, 14},  {13, 0, 1, 21},  {14, 0, 1, 22},  {18, 0, 1, 15},
        {24, 0, 1, 31},  {27, 0, 1, 34},  {28, 0, 1, 36},  {29, 0, 1, 40},  {36, 0, 1, 47},  {38, 0, 1, 51},
        {39, 0, 1, 52},  {40, 0, 1, 53},  {42, 0, 1, 55},  {43, 0, 1, 56},  {44, 0, 1, 57},
        // Capture types answer for the type before them.
        {1, 11, 1, 13},  {2, 5, 1, 17},   {37, 0, 1, 12},  {1, 2, 0, 0},    {37, 1, 0, 0},
        // Types without a command.
        {6, 0, 0, 0},    {10, 0, 0, 0},   {15, 0, 0, 0},   {16, 0, 0, 0},   {17, 0, 0, 0},   {19, 0, 0, 0},
        {23, 0, 0, 0},   {25, 0, 0, 0},   {26, 0, 0, 0},   {41, 0, 0, 0},   {45, 0, 0, 0},   {46, 0, 0, 0},
    };
    for (const Case& c : cases) {
        stDRAW_DATA data;
        data.type = c.type;
        data.prevType = c.prevType;
        int docTool = -7;
        const int result = DrawTypeToDocTool(&data, docTool, nullptr);
        EXPECT_EQ(result, c.result) << "type " << c.type << " after " << c.prevType;
        EXPECT_EQ(docTool, c.result ? c.docTool : -7) << "type " << c.type << " after " << c.prevType;
    }
}

TEST_F(DrawDataTest, LineToolAlsoGivesItsWidth)
{
    stDRAW_DATA data;
    data.type = DRAW_LINE;
    data.width = 3;
    int docTool = 0;
    int width = 0;
    ASSERT_EQ(DrawTypeToDocTool(&data, docTool, &width), 1);
    EXPECT_EQ(docTool, 16);
    EXPECT_EQ(width, 3);

    data.type = DRAW_RECTANGLE;
    width = -1;
    ASSERT_EQ(DrawTypeToDocTool(&data, docTool, &width), 1);
    EXPECT_EQ(width, -1);  // only the line tool writes it
}

TEST_F(DrawDataTest, StatusCommandsGiveColourWidthAndZoom)
{
    stDRAW_DATA data;
    data.lineColor = 0x0000FF;
    data.fillColor = 0x00FF00;
    data.width = 9;
    data.zoom = 997;
    int value = 0;
    EXPECT_EQ(GetDrawStatus(24, &data, value), 1);
    EXPECT_EQ(value, 0x00FF00);
    EXPECT_EQ(GetDrawStatus(25, &data, value), 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(GetDrawStatus(26, &data, value), 1);
    EXPECT_EQ(value, 997);
    value = -3;
    EXPECT_EQ(GetDrawStatus(23, &data, value), 0);
    EXPECT_EQ(GetDrawStatus(27, &data, value), 0);
    EXPECT_EQ(value, -3);
}

TEST_F(DrawDataTest, BoardsShareOneRecordAndTheViewerHasItsOwn)
{
    stDRAW_DATA* boards = GetViewDrawData(0);
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(GetViewDrawData(0), boards);
    stDRAW_DATA* viewer = GetViewDrawData(1);
    EXPECT_NE(viewer, boards);
    EXPECT_EQ(GetViewDrawData(7), viewer);

    boards->width = 12;
    EXPECT_EQ(GetViewDrawData(0)->width, 12);
    EXPECT_EQ(GetViewDrawData(1)->width, 5);

    DeleteViewDrawData();
    EXPECT_EQ(GetViewDrawData(0)->width, 5);  // made again with the defaults
}

}  // namespace
