// The helpers of the server folders' file lists.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "common/filetransfer/ContentIcons.h"
#include "common/filetransfer/ServerFileList.h"
#include "common/filetransfer/Thousands.h"

TEST(FileLists, SizesGetACommaBeforeEveryThreeDigits)
{
    EXPECT_EQ(FormatThousands(L"1234567"), L"1,234,567");
    EXPECT_EQ(FormatThousands(L"123"), L"123");
    EXPECT_EQ(FormatThousands(L"-1234"), L"-1,234");
}

TEST(FileLists, IconsAreKeptOnceUnderTheirTypeName)
{
    QImage strip(13 * 16, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    strip.setPixel(5 * 16 + 3, 4, qRgb(200, 0, 0));  // a mark in the "pdf" picture
    CContentIcons icons;
    icons.BuildIcons(strip);
    EXPECT_EQ(icons.IconIndex(L"PDF"), 5);
    EXPECT_EQ(icons.Name(12), L"scrcap");
    const QImage pdf = icons.Icon(5).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(pdf.pixel(0, 0)), 0) << "white is the mask";
    EXPECT_EQ(pdf.pixel(3, 4), qRgb(200, 0, 0));

    EXPECT_EQ(icons.FileIcon(L"docx"), 2);
    EXPECT_EQ(icons.FileIcon(L"GUL"), 0);
    const int folder = icons.FolderIcon();
    EXPECT_EQ(folder, 13);
    EXPECT_EQ(icons.FolderIcon(), folder) << "added once";
    EXPECT_EQ(icons.Name(folder), L"Folder");
    EXPECT_EQ(icons.Name(99), L"");
    EXPECT_TRUE(icons.Icon(-1).isNull());
    icons.Clear();
    EXPECT_EQ(icons.IconIndex(L"pdf"), -1);
}

TEST(FileLists, ServerFileListHasItsColumnsAndHandsItsEventsToTheOwner)
{
    CListCtrlContents list;
    std::vector<std::string> calls;
    SetUpServerFileList(list,
                        {[&](int row) {
                             calls.push_back("can edit " + std::to_string(row));
                             return false;
                         },
                         [&](int, const std::wstring&) { calls.push_back("edited"); },
                         [&] { calls.push_back("selection"); },
                         [&](QTreeWidgetItem* item) { calls.push_back("double " + item->text(0).toStdString()); },
                         [&] { calls.push_back("F2"); }},
                        true);
    ASSERT_EQ(list.columnCount(), 6);
    const std::vector<int> widths = {180, 80, 140, 100};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list.columnWidth(c), widths[static_cast<std::size_t>(c)]) << c;
        EXPECT_FALSE(list.isColumnHidden(c)) << c;
    }
    EXPECT_TRUE(list.isColumnHidden(4));
    EXPECT_TRUE(list.isColumnHidden(5));
    EXPECT_EQ(list.headerItem()->textAlignment(1), static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_TRUE(list.allColumnsShowFocus());
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);

    auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("a.pdf"), QStringLiteral("3")});
    item->setSelected(true);
    emit list.itemDoubleClicked(item, 0);
    list.onKeyDown(Qt::Key_F2);
    list.onKeyDown(Qt::Key_F3);
    EXPECT_EQ(calls, (std::vector<std::string>{"selection", "double a.pdf", "F2"}));
}
