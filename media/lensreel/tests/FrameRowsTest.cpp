// The camera library's pure rules: turning frames upside down, board names, list cuts.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "media/lensreel/FrameRows.h"

namespace {

using lensreel::CutAfterLast;
using lensreel::FlipRows;
using lensreel::GetDLCamIdxFromName;

BITMAPINFOHEADER Header(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB)
{
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = bits;
    h.biCompression = compression;
    return h;
}

// Rows of `rowBytes` bytes, every byte of row r holding r.
std::vector<BYTE> Rows(int rows, std::size_t rowBytes)
{
    std::vector<BYTE> bits(rows * rowBytes);
    for (int r = 0; r < rows; ++r)
        std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(r * rowBytes), rowBytes, static_cast<BYTE>(r));
    return bits;
}

std::vector<int> RowOrder(const std::vector<BYTE>& bits, std::size_t rowBytes)
{
    std::vector<int> order;
    for (std::size_t at = 0; at < bits.size(); at += rowBytes) {
        order.push_back(bits[at]);
        EXPECT_EQ(bits[at], bits[at + rowBytes - 1]) << "a row stays whole";
    }
    return order;
}

TEST(FlipRows, SwapsRowsAroundTheMiddle)
{
    struct Case {
        LONG width, height;
        WORD bitCount;
        DWORD compression;
        std::size_t rowBytes;
        std::vector<int> order;
    };
    const DWORD uyvy = MAKEFOURCC('U', 'Y', 'V', 'Y');
    const std::vector<Case> cases = {
        {4, 4, 24, BI_RGB, 12, {3, 2, 1, 0}},
        {4, 5, 24, BI_RGB, 12, {4, 3, 2, 1, 0}},            // the middle row stays
        {5, 3, 24, BI_RGB, 16, {2, 1, 0}},                  // padded DIB rows
        {6, 2, 16, uyvy, 12, {1, 0}},                       // packed rows
        {12001, 3, 24, BI_RGB, 36004, {2, 1, 0}},           // rows over 36000 bytes
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bits = Rows(c.height, c.rowBytes);
        FlipRows(Header(c.width, c.height, c.bitCount, c.compression), bits.data());
        EXPECT_EQ(c.order, RowOrder(bits, c.rowBytes)) << c.width << "x" << c.height;
    }
}

TEST(FlipRows, LeavesFramesOfFewerThanTwoRows)
{
    for (LONG height : {0, 1, -4}) {
        std::vector<BYTE> bits(48);
        std::iota(bits.begin(), bits.end(), 0);
        const std::vector<BYTE> before = bits;
        FlipRows(Header(4, height, 24), bits.data());
        EXPECT_EQ(before, bits) << height;
    }
}

TEST(GetDLCamIdxFromName, ReadsTheOneDigitAfterTheParenthesis)
{
    const struct {
        const wchar_t* name;
        int index;
    } cases[] = {
        {L"Decklink Video Capture", 0},
        {L"Decklink Video Capture (2)", 1},
        {L"Decklink Video Capture (12)", 0},
        {L"Decklink Video Capture (9)", 8},
        {L"Decklink Video Capture (0)", -1},
        {L"Decklink Video Capture (x)", -1},
        {L"Decklink Video Capture (", -1},
        {L"USB Camera (2)", -1},
        {L"decklink video capture", -1},
        {L"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, GetDLCamIdxFromName(c.name)) << c.name;
}

TEST(CutAfterLast, KeepsWholeItemsWithinTheCapacity)
{
    EXPECT_EQ(L"ab|cd|", CutAfterLast(L"ab|cd|", L'|', 7));
    EXPECT_EQ(L"ab|", CutAfterLast(L"ab|cd|", L'|', 6));
    EXPECT_EQ(L"ab|", CutAfterLast(L"ab|cdef|gh|", L'|', 8));
    EXPECT_EQ(L"", CutAfterLast(L"abcdef|", L'|', 4));
    EXPECT_EQ(L"", CutAfterLast(L"a|", L'|', 1));
}

}  // namespace
