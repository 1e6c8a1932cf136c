#pragma once
// The page builders: each makes the missing pictures of a content item - the page
// image in the page colour, then the baked buffer and the page layer as copies of it.
// Each returns 0 when the item has no live view window, else 1, also when a picture
// could not be made (the user is told with text 1103 and the page shows what exists).
#include <QImage>
#include <QSize>

#include <string_view>

#include "platform/WinTypes.h"

struct stCONTENT_ITEM;
class QImageReader;
class QWidget;

constexpr QSize kWhiteboardPageSize(2000, 1143);
constexpr QSize kNotePageSize(826, 1143);
constexpr QSize kWideNotePageSize(1168, 826);  // "BRLHNote"
constexpr int kThumbnailTile = 73;
constexpr int kThumbnailImage = 71;

// The size of a note page of a template name ("BRLHNote" compared exactly).
QSize NotePageSize(std::wstring_view templateName);
// An image page is at least a whiteboard page and at least the image.
QSize ImagePageSize(const QSize& image);

int BuildWhiteboardPage(stCONTENT_ITEM& item, COLORREF pageColour, QWidget* messageParent = nullptr);
int BuildNotePage(stCONTENT_ITEM& item, std::wstring_view templateName, COLORREF pageColour,
                  QWidget* messageParent = nullptr);
// The image file is the item's key; a file that cannot be read gives a blank page.
int BuildImagePage(stCONTENT_ITEM& item, COLORREF pageColour, QWidget* messageParent = nullptr);
// Makes `picture` the item's page image; the baked buffer and the page layer, where
// missing, start as it.
void SetPagePicture(stCONTENT_ITEM& item, QImage picture);
// The page picture of an image file at `size` (ImagePageSize of the picture's own):
// the page colour with the picture at its top left, blank where the file cannot be
// read; a null image when the page's memory cannot be had. Any thread may make it.
QImage ImagePagePicture(const QString& file, const QSize& size, COLORREF pageColour);

// Reads the picture `reader` is set up for: every page picture and tile of the contents
// lists is read through here. One read on the interface thread is counted, as the board
// stands still while it lasts: a picture past a whiteboard page, or a tile, is read apart.
QImage ReadPageFile(QImageReader& reader);
// How many pictures ReadPageFile has read on the interface thread since the program
// started. Exported, so that a program using the board as a library can tell whether
// the board read a picture on its own thread.
SUITE_EXPORT int PageFilesReadOnInterfaceThread();

// A 73 x 73 white tile with the image scaled to fit 71 (aspect kept, integer
// arithmetic) and centred. A null tile for an image without size.
QImage MakeThumbnailTile(const QImage& image);
// The size of an image's thumbnail: the longer side 71 when either passes 71.
QSize ThumbnailSize(const QSize& image);

// Tells the user that a page of `size` cannot be made (text 1103).
void TellPageTooLarge(QWidget* parent, const QSize& size);

// The picture of a page of `size` in the page colour, in the pixel format of the
// board's surfaces; a null image when it cannot be made.
QImage BlankPage(const QSize& size, COLORREF pageColour);
QColor ColourOf(COLORREF colour);
