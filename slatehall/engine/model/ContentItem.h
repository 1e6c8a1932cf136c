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
#include "slatehall/engine/model/DrawPoly.h"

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
    // Ink taken in but not yet drawn onto the page layer: the newest points of a pen
    // stroke under way on this page, from the last point already drawn. They are drawn
    // in one piece when the layer is next read (InkedLayer): a pen that moves many times
    // a frame costs one drawing a frame, and a stroke whose moves come faster than the
    // frames is drawn whole, as the page draws it again when it is rebuilt. Null before
    // the page's first stroke; it goes with the layer.
    std::unique_ptr<CDrawPoly> pendingInk;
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
    // The page layer with the pending ink drawn onto it; null without a layer. Whatever
    // reads or changes the layer's pixels takes it from here, so that no point moved so
    // far is missing from what it sees and no later drawing goes under the ink.
    QImage* InkedLayer();
    // The ink a new stroke drawn with `settings` takes in, empty; what an earlier stroke
    // left pending is drawn first.
    CDrawPoly& StartInk(const stDRAW_DATA& settings);
    // The pending ink is on the layer already another way (its stroke was drawn whole
    // there): only its last point stays, where the stroke goes on.
    void DropPendingInk();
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
