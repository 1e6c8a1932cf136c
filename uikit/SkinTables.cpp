#include "uikit/SkinTables.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <memory>
#include <string>
#include <vector>

#include "platform/MulDiv.h"
#include "platform/SpecialFolders.h"
#include "uikit/Language.h"

namespace {

constexpr std::size_t kFaceLength = 31;

struct SkinState {
    SkinTableSet tables;
    std::vector<std::unique_ptr<QImage>> pictures;  // by slot
    std::vector<SkinImage> loaded;                   // the list, then icon and cursor
    std::vector<bool> waiting;                       // read at the slot's first use
    std::string waitingFolder;                       // the program folder they are read from
    std::vector<SkinFont> fonts;
    std::wstring face;
    std::vector<SkinLayoutItem> layout;
    std::vector<int> layoutImages;  // each row's picture slot, read at the row's first use; -1 none
    bool layoutFilled = false;
};

SkinState*& StatePointer()
{
    // Kept to the end of the process (fonts and pictures may be read during exit),
    // unless the module releases it when it is unloaded.
    static SkinState* state = nullptr;
    return state;
}

SkinState& State()
{
    SkinState*& state = StatePointer();
    if (!state)
        state = new SkinState;
    return *state;
}

std::size_t IconSlot() { return State().tables.images.size(); }
std::size_t CursorSlot() { return State().tables.images.size() + 1; }

// The picture a slot is read from: the list's, then the icon and the cursor.
const SkinImageEntry& EntryOf(std::size_t slot)
{
    const SkinTableSet& tables = State().tables;
    if (slot < tables.images.size())
        return tables.images[slot];
    return slot == IconSlot() ? tables.icon : tables.cursor;
}

// Marks a slot to be read from the program folder when it is first asked for.
void WaitForFirstUse(std::size_t slot)
{
    SkinState& state = State();
    state.waitingFolder = platform::MovableProgramFolder();
    if (slot < state.waiting.size())
        state.waiting[slot] = true;
}

// Reads a skin picture. With a background colour, transparent pixels lie over it;
// without one they stay transparent.
std::unique_ptr<QImage> ReadPicture(const SkinImageEntry& entry, const std::string& folder = platform::MovableProgramFolder())
{
    if (!entry.path || !*entry.path)
        return nullptr;
    const QString path = QString::fromStdString(folder) + QString::fromWCharArray(entry.path);
    QImage image(path);
    if (image.isNull())
        return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (entry.colour != kSkinNoColour) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(QColor(GetRValue(entry.colour), GetGValue(entry.colour), GetBValue(entry.colour)));
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }
    return std::make_unique<QImage>(std::move(image));
}

void FillSlot(std::size_t slot, const SkinImageEntry& entry, int frames, COLORREF colour,
              const std::string& folder = platform::MovableProgramFolder())
{
    SkinState& state = State();
    if (slot >= state.loaded.size())
        return;
    if (auto picture = ReadPicture(entry, folder)) {
        state.pictures[slot] = std::move(picture);
        state.loaded[slot] = SkinImage{frames, colour, state.pictures[slot].get()};
    }
}

using platform::MulDiv;

int ScreenDpiY()
{
    if (QGuiApplication::instance()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return static_cast<int>(screen->logicalDotsPerInchY());
    }
    return 96;
}

}  // namespace

void InitSkinTables(const SkinTableSet& tables)
{
    SkinState& state = State();
    state.tables = tables;
    state.pictures.clear();
    state.pictures.resize(tables.images.size() + 2);
    state.loaded.assign(tables.images.size() + 2, SkinImage{});
    state.waiting.assign(tables.images.size() + 2, false);
    state.fonts.assign(tables.fonts.size(), SkinFont{});
    state.layout.clear();
    state.layoutFilled = false;
}

void InitSkinResources()
{
    LoadSkinBitmaps();
    LoadSkinIcon();
    LoadSkinCursor();
    State().face = LangText(200).substr(0, kFaceLength);
}

void LoadSkinBitmaps()
{
    // A skin holds hundreds of pictures and a window shows a few of them: each is read
    // when it is first asked for (GetSkinImage), not all of them at start, from the
    // program folder of this call.
    SkinState& state = State();
    state.waitingFolder = platform::MovableProgramFolder();
    for (std::size_t slot = 0; slot < state.tables.images.size() && slot < state.waiting.size(); ++slot)
        state.waiting[slot] = true;
}

// The icon and the cursor are read when first asked for too: a window that never sets
// them never decodes them.
void LoadSkinIcon() { WaitForFirstUse(IconSlot()); }

void LoadSkinCursor() { WaitForFirstUse(CursorSlot()); }

void FreeSkinResources()
{
    SkinState& state = State();
    for (auto& slot : state.loaded)
        slot.bitmap = nullptr;
    state.waiting.assign(state.waiting.size(), false);
    for (auto& picture : state.pictures)
        picture.reset();
    for (auto& font : state.fonts)
        font.font.reset();
}

void ReleaseSkinTables()
{
    delete StatePointer();
    StatePointer() = nullptr;
}

const SkinImage& GetSkinImage(int slot)
{
    static const SkinImage empty;
    SkinState& state = State();
    if (slot < 0 || static_cast<std::size_t>(slot) >= state.loaded.size())
        return empty;
    const auto index = static_cast<std::size_t>(slot);
    if (index < state.waiting.size() && state.waiting[index]) {
        state.waiting[index] = false;
        const SkinImageEntry& entry = EntryOf(index);
        // The icon is one picture, without a background colour, whatever its entry says.
        if (index == IconSlot())
            FillSlot(index, entry, 1, kSkinNoColour, state.waitingFolder);
        else
            FillSlot(index, entry, entry.frames, entry.colour, state.waitingFolder);
    }
    return state.loaded[index];
}

QIcon GetSkinIcon()
{
    const SkinImage& icon = GetSkinImage(static_cast<int>(IconSlot()));
    return icon.bitmap ? QIcon(QPixmap::fromImage(*icon.bitmap)) : QIcon();
}

std::optional<QCursor> GetSkinCursor()
{
    const SkinImage& cursor = GetSkinImage(static_cast<int>(CursorSlot()));
    if (!cursor.bitmap)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(*cursor.bitmap));
}

QImage LoadBitmapResource(UINT id)
{
    for (const BitmapResourceEntry& entry : State().tables.bitmaps) {
        if (entry.id != id)
            continue;
        auto picture = ReadPicture(SkinImageEntry{1, kSkinNoColour, 0, entry.path});
        return picture ? std::move(*picture) : QImage();
    }
    return QImage();
}

void CreateSkinFont(const std::wstring& face, SkinFont& record)
{
    QFont font;
    if (!face.empty())
        font.setFamily(QString::fromStdWString(face.substr(0, kFaceLength)));
    const int dpi = State().tables.fontDpi > 0 ? State().tables.fontDpi : ScreenDpiY();
    font.setPixelSize(std::max(1, MulDiv(record.pointSize, dpi, 72)));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(record.weight, 1, 1000)));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    record.font = font;
}

SkinFont& GetSkinFont(int index)
{
    SkinState& state = State();
    if (index < 0 || static_cast<std::size_t>(index) >= state.fonts.size()) {
        static SkinFont none;
        none = SkinFont{};
        return none;
    }
    SkinFont& record = state.fonts[static_cast<std::size_t>(index)];
    if (!record.font) {
        const SkinFontSpec& fontSpec = state.tables.fonts[static_cast<std::size_t>(index)];
        record = SkinFont{0, fontSpec.pointSize, fontSpec.weight, 0, std::nullopt};
        CreateSkinFont(state.face, record);
    }
    return record;
}

const std::wstring& GetSkinFontFace() { return State().face; }

const SkinLayoutItem& GetSkinLayout(int id)
{
    static const SkinLayoutItem empty;
    SkinState& state = State();
    if (!state.layoutFilled) {
        state.layoutFilled = true;
        state.layout.clear();
        state.layoutImages.clear();
        for (const SkinLayoutRow& row : state.tables.layout) {
            if (row.id < kFirstLayoutId)
                continue;
            const auto index = static_cast<std::size_t>(row.id - kFirstLayoutId);
            if (state.layout.size() <= index) {
                state.layout.resize(index + 1);
                state.layoutImages.resize(index + 1, -1);
            }
            SkinLayoutItem& item = state.layout[index];
            item.id = row.id;
            item.x = row.x;
            item.y = row.y;
            item.cx = row.cx;
            item.cy = row.cy;
            item.anchorLeft = row.anchors[0];
            item.anchorTop = row.anchors[1];
            item.anchorRight = row.anchors[2];
            item.anchorBottom = row.anchors[3];
            item.offsetLeft = row.offsets[0];
            item.offsetTop = row.offsets[1];
            item.offsetRight = row.offsets[2];
            item.offsetBottom = row.offsets[3];
            // A skin lays out many windows: a row's picture is read when the row is first asked for.
            state.layoutImages[index] = row.image;
            item.captionColour = row.captionColour;
            item.captionColour2 = row.captionColour2;
        }
    }
    const int index = id - kFirstLayoutId;
    if (index < 0 || static_cast<std::size_t>(index) >= state.layout.size())
        return empty;
    SkinLayoutItem& row = state.layout[static_cast<std::size_t>(index)];
    if (int& image = state.layoutImages[static_cast<std::size_t>(index)]; image >= 0) {
        SetLayoutImage(row, image);
        image = -1;
    }
    if (state.tables.refreshRow)
        state.tables.refreshRow(row);
    return row;
}

void SetLayoutImage(SkinLayoutItem& row, int slot)
{
    const SkinImage& image = GetSkinImage(slot);
    row.frames = image.frames;
    row.colour = image.colour;
    row.bitmap = image.bitmap;
}

void CalcAnchoredRect(const RECT& bounds, const RECT& offsets, RECT& out, const RECT& anchors)
{
    const auto horizontal = [&](int anchor, int offset) {
        switch (anchor) {
        case 1: return bounds.left + offset;
        case 3: return bounds.left + bounds.right - offset;
        case 5: return bounds.left + (bounds.right - bounds.left) / 2 + offset;
        default: return offset;
        }
    };
    const auto vertical = [&](int anchor, int offset) {
        switch (anchor) {
        case 2: return bounds.top + offset;
        case 4: return bounds.top + bounds.bottom - offset;
        case 5: return bounds.top + (bounds.bottom - bounds.top) / 2 + offset;
        default: return offset;
        }
    };
    out.left = horizontal(anchors.left, offsets.left);
    out.top = vertical(anchors.top, offsets.top);
    out.right = horizontal(anchors.right, offsets.right);
    out.bottom = vertical(anchors.bottom, offsets.bottom);
}

RECT CalcAnchoredRect(const RECT& bounds, const SkinLayoutItem& item)
{
    RECT out;
    CalcAnchoredRect(bounds, item.Offsets(), out, item.Anchors());
    return out;
}

void ChangeSkinLanguage(LANGID requested)
{
    SkinState& state = State();
    for (auto& font : state.fonts)
        font.font.reset();
    SelectUILanguage(requested, UILanguageId());
    state.face = LangText(200).substr(0, kFaceLength);
}
