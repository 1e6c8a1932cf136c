#pragma once
// A module's skin tables: its skin pictures (PNG files under the program folder), its
// icon and cursor, its fonts and its layout table, which gives each dialog or control
// of the module, by layout id, its placement rule, size, skin picture and caption
// colours. Each module that links the kit holds its own tables (the kit's state is
// per module, as the kit is linked statically into each one):
//
//   InitSkinTables(BoardSkinTables());   // once, before anything reads the tables
//   InitSkinResources();                 // at start-up, with the application object
//   const SkinLayoutItem& row = GetSkinLayout(4102);
//   QFont font = *GetSkinFont(0).font;
//   FreeSkinResources();                 // at exit
//
// Pictures and fonts belong to the tables: controls and dialogs use them and never
// free them. A missing or unreadable picture leaves its slot empty (null bitmap, zero
// frames), and every user draws nothing for it. UI thread only.
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>

#include <optional>
#include <span>

#include "platform/Locale.h"
#include "platform/Rect.h"
#include "platform/WinTypes.h"

// A loaded skin picture, owned by the module's skin tables; null when missing.
using SkinBitmap = const QImage*;

// "No colour" in the skin tables (-1).
constexpr COLORREF kSkinNoColour = 0xFFFFFFFF;

// A row of a module's skin picture list.
struct SkinImageEntry {
    int frames;            // equal frames side by side (1 a plain picture, 4 a button strip)
    COLORREF colour;       // background under transparent pixels, kSkinNoColour for none
    int index;             // the entry's own position in the list
    const wchar_t* path;   // relative to the program folder, beginning with '/'; may be empty
};

// A loaded slot: slot k is entry k of the list; after the list come the icon and the cursor.
struct SkinImage {
    int frames = 0;
    COLORREF colour = 0;
    SkinBitmap bitmap = nullptr;
};

// A font record; the font is made on first use (GetSkinFont) and kept by the tables.
struct SkinFont {
    int width = 0;
    int pointSize = 0;
    int weight = 0;
    int reserved = 0;
    std::optional<QFont> font;
};

// A layout record, as dialogs read it.
struct SkinLayoutItem {
    int id = 0;
    int x = 0;
    int y = 0;
    int cx = 0;  // width; for an image button the whole strip, one button is cx / frames
    int cy = 0;
    int anchorLeft = 0;  // 1 from the left edge, 3 from the right, 5 from the centre, else absolute
    int anchorTop = 0;   // 2 from the top edge, 4 from the bottom, 5 from the middle, else absolute
    int anchorRight = 0;
    int anchorBottom = 0;
    int offsetLeft = 0;
    int offsetTop = 0;
    int offsetRight = 0;
    int offsetBottom = 0;
    int frames = 0;  // the row's skin picture
    COLORREF colour = 0;
    SkinBitmap bitmap = nullptr;
    COLORREF captionColour = 0;
    COLORREF captionColour2 = 0;

    RECT Anchors() const { return {anchorLeft, anchorTop, anchorRight, anchorBottom}; }
    RECT Offsets() const { return {offsetLeft, offsetTop, offsetRight, offsetBottom}; }
};

// A layout row as a module writes it: `image` names a skin slot (-1 none).
struct SkinLayoutRow {
    int id;
    int x, y, cx, cy;
    int anchors[4];  // left, top, right, bottom
    int offsets[4];
    int image;
    COLORREF captionColour;
    COLORREF captionColour2;
};

// A bitmap resource of the module: a picture under the program folder that the module
// names by a numeric id (button faces and icons that are not part of the skin list).
struct BitmapResourceEntry {
    UINT id;
    const wchar_t* path;  // relative to the program folder, beginning with '/'
};

struct SkinFontSpec {
    int pointSize;
    int weight;
};

// A module's rule for rows whose content changes during the run (a picture that
// follows the UI language): run on the row at every GetSkinLayout lookup, after the
// table is filled. It may change the row's picture; it must not look rows up itself.
using SkinLayoutRefresh = void (*)(SkinLayoutItem& row);

// Everything a module's skin is made of. The layout rows hold consecutive ids from
// kFirstLayoutId: row k lives at index k - kFirstLayoutId.
struct SkinTableSet {
    std::span<const SkinImageEntry> images;
    SkinImageEntry icon;
    SkinImageEntry cursor;
    std::span<const SkinFontSpec> fonts;
    std::span<const SkinLayoutRow> layout;
    std::span<const BitmapResourceEntry> bitmaps = {};
    SkinLayoutRefresh refreshRow = nullptr;
    // The pixels per inch the fonts' point sizes are taken at; 0: the screen's.
    int fontDpi = 0;
};

constexpr int kFirstLayoutId = 4097;

// Takes the module's tables and clears every loaded picture, icon, cursor and font.
void InitSkinTables(const SkinTableSet& tables);
// Loads pictures, icon and cursor, then takes the UI font face from language text 200.
void InitSkinResources();
void LoadSkinBitmaps();
void LoadSkinIcon();
void LoadSkinCursor();
void FreeSkinResources();
// For a module unloaded while its process runs on (its tables would otherwise outlive
// it): frees the pictures, fonts and the tables' own state. Reading the tables
// afterwards finds them empty until InitSkinTables.
void ReleaseSkinTables();

// Slot k of the loaded table (an empty slot for a number out of range).
const SkinImage& GetSkinImage(int slot);
// The module icon and cursor (empty when their pictures did not load).
QIcon GetSkinIcon();
std::optional<QCursor> GetSkinCursor();

// The module's bitmap resource `id`, read from its file at each call; a null image
// when the module has no such resource or its file is missing or unreadable.
QImage LoadBitmapResource(UINT id);

// The font record of `index`, its font made on first use with the UI font face. An
// index outside the module's font table gives an empty record with no font.
SkinFont& GetSkinFont(int index);
void CreateSkinFont(const std::wstring& face, SkinFont& record);
// The UI font face (language text 200, at most 31 characters).
const std::wstring& GetSkinFontFace();

// The layout record of a layout id, the table filled on first use with the pictures
// loaded at that moment (then the module's refresh rule runs on the row, if it has
// one). An id outside the table gives an empty record (all zero).
const SkinLayoutItem& GetSkinLayout(int id);
// The picture slot into a layout row: its frame count, colour and picture as they are now.
void SetLayoutImage(SkinLayoutItem& row, int slot);

// Places a rectangle in `bounds` by four anchor codes and offsets (see SkinLayoutItem).
void CalcAnchoredRect(const RECT& bounds, const RECT& offsets, RECT& out, const RECT& anchors);
RECT CalcAnchoredRect(const RECT& bounds, const SkinLayoutItem& item);

// A language change: fonts are dropped (made again with the new face on next use),
// the UI language is chosen (SelectUILanguage with the module's current id) and the
// face is read again.
void ChangeSkinLanguage(LANGID requested);
