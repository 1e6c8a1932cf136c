#include "slatehall/engine/canvas/CanvasOutput.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <vector>

#include "platform/Format.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/canvas/ViewBoard.h"

namespace {

std::vector<std::wstring> FormattedEntries(CViewBoard& canvas, int& count, int& current)
{
    std::vector<std::wstring> entries;
    count = 0;
    current = 0;
    if (CDlgContentsList* list = canvas.GetContentsList())
        list->GetContentEntries(entries, count, current);
    for (std::wstring& entry : entries)
        entry = platform::FormatW(L"%s%c", entry.c_str(), 1);
    return entries;
}

}  // namespace

int SavePageEx(CViewBoard& canvas, const wchar_t* path)
{
    const QImage* layer = canvas.Page().PageLayer();
    if (!canvas.Page().Item() || !layer || layer->isNull() || !path || !*path)
        return 0;
    QSaveFile file(QString::fromWCharArray(path));
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(100);
    if (!writer.write(*layer)) {
        file.cancelWriting();
        return 0;
    }
    return file.commit() ? 1 : 0;
}

unsigned GetContentsLength(CViewBoard& canvas)
{
    if (!canvas.GetContentsList())
        return 0;
    int count = 0;
    int current = 0;
    std::size_t length = 0;
    for (const std::wstring& entry : FormattedEntries(canvas, count, current))
        length += entry.size();
    return static_cast<unsigned>(length);
}

int GetContentsList(CViewBoard& canvas, wchar_t* buffer, int size, int& count, int& current)
{
    if (!canvas.GetContentsList() || !buffer || size <= 0)
        return 0;
    int entries = 0;
    int selected = 0;
    std::size_t length = 0;
    buffer[0] = L'\0';
    for (const std::wstring& entry : FormattedEntries(canvas, entries, selected)) {
        if (length + entry.size() >= static_cast<std::size_t>(size))
            return 0;  // no room for this entry and the terminator
        entry.copy(buffer + length, entry.size());
        length += entry.size();
        buffer[length] = L'\0';
    }
    count = entries;
    current = selected;
    return 1;
}
