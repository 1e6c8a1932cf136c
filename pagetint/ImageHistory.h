#pragma once
// The edit history of the image editor: one entry per picture produced in an editing
// run, in order, with a mark on the one shown ("current"). Rotating, flipping,
// cropping and resizing work on the current entry, write their result as a new JPEG
// (quality 100) into the editor's temporary folder and add it as a new current entry
// directly behind the old one; undo and redo only move the mark. Every entry keeps
// its picture in memory, so undo and redo never read files.
//
// The operations take a reference paint device only to make pictures compatible with
// it (its colour depth). They return the new current entry's picture, or null when
// nothing changed. Pictures belong to the history and live until ClearEditHistory.
// UI thread only; no lock.
#include <QImage>

#include <functional>
#include <string>
#include <vector>
#include <memory>

#include "platform/WinTypes.h"

class QPaintDevice;

struct ImageHistoryEntry {
    std::unique_ptr<QImage> image;  // the picture as read from `path`; a null image when unreadable
    std::wstring path;              // the file the picture was read from
    int current = 0;                // the mark; at most one entry has it
};

// Turn codes of RotateFlipCurrentImage.
enum ImageTurnCode : int {
    kTurnClockwise = 0,         // 90 degrees clockwise
    kTurnCounterClockwise = 1,  // 90 degrees counter-clockwise
    kTurn180 = 2,
    kFlipVertically = 3,        // top to bottom
    kFlipHorizontally = 4,      // left to right
};

// Modes of ResizeCurrentImage.
enum ImageResizeMode : int {
    kResizePercent = 0,
    kResizePixels = 1,
};

class CImageEditHistory {
public:
    // `tempFolder` gives the folder new pictures are written to (asked at each write;
    // an empty text makes every operation fail).
    explicit CImageEditHistory(std::function<std::wstring()> tempFolder);
    ~CImageEditHistory();
    CImageEditHistory(const CImageEditHistory&) = delete;
    CImageEditHistory& operator=(const CImageEditHistory&) = delete;

    // Reads the file and inserts its picture directly behind the current entry (at the
    // end when none is current); pictures that were undone stay behind the new one.
    // A file that cannot be read still gets an entry, with a null picture.
    const QImage* AddHistoryImage(const std::wstring& path, const QPaintDevice* reference);
    // Turns the current picture by `turnCode` (any other code writes it unturned).
    const QImage* RotateFlipCurrentImage(const QPaintDevice* reference, int turnCode);
    // Cuts the rectangle (picture pixels, left <= right, top <= bottom) out of the
    // current picture; parts outside the picture are black.
    const QImage* CropCurrentImage(const QPaintDevice* reference, int left, int top, int right, int bottom);
    // Scales the current picture: by percentages (mode 0, truncated) or to pixels (mode 1).
    const QImage* ResizeCurrentImage(const QPaintDevice* reference, int mode, int widthValue, int heightValue);
    // Marks the entry before the current one (the first stays current).
    const QImage* UndoImageEdit();
    // Marks the entry after the current one; null on the last.
    const QImage* RedoImageEdit();
    // Drops every entry and picture; the files stay on disk.
    void ClearEditHistory();

    // Position of the marked entry, -1 when none is marked.
    int FindCurrentIndex() const;
    const ImageHistoryEntry* CurrentEntry() const;
    std::size_t GetCount() const { return m_entries.size(); }
    const ImageHistoryEntry& GetEntry(std::size_t index) const { return *m_entries[index]; }

    // The editor's result: the current entry's file copied onto "<its folder>/<name of
    // `workingPath` without extension>.<its extension>" (the first temporary copy of the
    // run), as a file of this account's alone. FALSE when no entry is current (`resultPath`
    // is then left alone) or its file cannot be copied (a FIFO or anything but a regular
    // file at its name, refused at once).
    BOOL WriteResultFile(const std::wstring& workingPath, std::wstring& resultPath) const;

private:
    const QImage* MarkEntry(int index);
    // Writes `picture` as a JPEG of quality 100 to a new temporary file and adds that
    // file; null (history unchanged, no file left) when it cannot be written.
    const QImage* AddEditedPicture(const QImage& picture, const QPaintDevice* reference);

    std::function<std::wstring()> m_tempFolder;
    std::vector<std::unique_ptr<ImageHistoryEntry>> m_entries;
};

// Reads a picture file, whatever its name's extension says; a null image when unreadable.
QImage ReadPictureFile(const std::wstring& path);
