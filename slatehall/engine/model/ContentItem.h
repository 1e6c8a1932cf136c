#pragma once
// stCONTENT_ITEM: one page of one content on a board, a row of the board's contents
// list with the page's rendered pictures and its names. The board list allocates and
// frees it; the viewer list and the canvas share the pointer.
#include <QImage>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/model/DrawObj.h"

// Content kinds: the index into the kind texts and the kind icon strip.
enum ContentKind : int {
    KIND_HWP = 0,
    KIND_XLS = 1,
    KIND_DOC = 2,
    KIND_MDB = 3,
    KIND_PPT = 4,
    KIND_PDF = 5,
    KIND_TXT = 6,
    KIND_WHITEBOARD = 7,
    KIND_WEBPAGE = 8,
    KIND_IMAGE = 9,
    KIND_UNKNOWN = 10,
    KIND_DOCUMENT = 11,
    KIND_SCRCAP = 12,
};
constexpr int kContentKindCount = 13;

// The names of the contents a board adds itself.
inline constexpr const wchar_t* kContentWhiteboard = L"Whiteboard";
inline constexpr const wchar_t* kContentImage = L"Image";
inline constexpr const wchar_t* kContentWebpage = L"Webpage";
inline constexpr const wchar_t* kContentScreenCapture = L"Screen Capture";
inline constexpr const wchar_t* kContentFlash = L"Flash";
inline constexpr const wchar_t* kContentWebUrl = L"WebURL";

// The item's text fields hold at most this many characters (a 260-character field
// with its terminator).
constexpr std::size_t kContentTextMax = 259;

struct stCONTENT_ITEM {
    // A page of one colour (whiteboard, note).
    struct PlainPage {
        QSize size;
        QRgb colour = 0;
    };
    // A decode of the page's picture under way on another thread; its picture is taken
    // only while the item still names this decode, and it is skipped once not wanted.
    struct PictureDecode {
        std::atomic<bool> wanted{true};
    };

    int viewerCheck = 0;
    // The page rendered from its source; the baked buffer and the page layer are
    // copies of it, made when missing (see PageBuilder.h). A plain page paints its page
    // image, and the baked buffer that shares it, only when they are first asked for
    // (PageImage, BakedBuffer): until then `plainPage` says what they hold.
    std::optional<PlainPage> plainPage;
    std::unique_ptr<QImage> pageImage;
    std::unique_ptr<QImage> bakedBuffer;
    std::unique_ptr<QImage> pageLayer;
    // Objects gone from the page's history whose drawing into the baked buffer waits,
    // oldest first: they are drawn when the baked buffer is next read (CBoardPage), so a
    // page whose buffer nobody reads never pays for a copy of the page.
    std::vector<std::unique_ptr<CDrawObj>> unbaked;
    std::size_t unbakedBytes = 0;  // what they hold (CDrawObj::HeldBytes)
    // An image page too large to decode between two frames has its picture decoded on
    // another thread (the contents list); until it comes a page never shown has no
    // pictures at all.
    std::shared_ptr<PictureDecode> decoding;
    int modified = 0;
    int kind = 0;
    int thumbnail = 0;
    HWND view;  // the board view the row was added for
    std::wstring contentName;
    std::wstring pageName;
    std::wstring key;

    // The page image, painted from the plain page when missing; null without either.
    QImage* PageImage();
    // The baked buffer, sharing the page image when missing; null without either.
    QImage* BakedBuffer();
    // The baked buffer about to be drawn on; a plain page without a page image gets one
    // of its own rather than a page image to share and copy at once. Null without either.
    QImage* BakedBufferToDraw();
    // Whether the item has a baked buffer or can make one.
    bool HasBakedBuffer() const { return bakedBuffer || plainPage; }

    // Frees the page pictures, and drops a decode under way; with `keepWork` the baked
    // buffer (with the objects still waiting for it) and the page layer stay.
    void FreePageImages(bool keepWork = false);
};

// The kind text of an index ("unknown" out of range).
const wchar_t* ContentKindText(int kind);
// True for the note template names, compared without regard to case.
bool IsNoteTemplate(std::wstring_view contentName);
// The kind of a content name by its extension (the whole name when it has none).
int ContentKindOf(std::wstring_view contentName);
// The kind a new row gets from its content name.
int KindForNewRow(std::wstring_view contentName);
// Text cut to kContentTextMax characters.
std::wstring CutContentText(std::wstring_view text);
