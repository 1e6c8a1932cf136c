#include "common/filetransfer/ContentIcons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStyle>

#include "platform/PathText.h"

namespace {

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

}  // namespace

void CContentIcons::BuildIcons(const QImage& strip)
{
    static const wchar_t* const kNames[] = {L"hwp",     L"xls",   L"doc",     L"mdb",      L"ppt",
                                            L"pdf",     L"txt",   L"whiteboard", L"webpage", L"image",
                                            L"unknown", L"document", L"scrcap"};
    m_imgIcons.clear();
    m_arrIconNames.clear();
    m_arrNoIcon.clear();
    // The module's strip of thirteen 16 x 16 pictures, white as the mask colour.
    for (int i = 0; i < 13; ++i) {
        QIcon icon;
        if (!strip.isNull() && strip.width() >= (i + 1) * 16) {
            QImage frame = strip.copy(i * 16, 0, 16, 16).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if ((frame.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                        frame.setPixel(x, y, 0);
            icon = QIcon(QPixmap::fromImage(frame));
        }
        m_imgIcons.push_back(icon);
        m_arrIconNames.emplace_back(kNames[i]);
    }
}

void CContentIcons::Clear()
{
    m_arrIconNames.clear();
    m_imgIcons.clear();
    m_arrNoIcon.clear();
}

int CContentIcons::IconIndex(const std::wstring& name) const
{
    for (std::size_t i = 0; i < m_arrIconNames.size(); ++i)
        if (platform::EqualNoCase(m_arrIconNames[i], name))
            return static_cast<int>(i);
    return -1;
}

int CContentIcons::FolderIcon()
{
    int index = IconIndex(L"Folder");
    if (index < 0) {
        m_imgIcons.push_back(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
        m_arrIconNames.emplace_back(L"Folder");
        index = static_cast<int>(m_imgIcons.size()) - 1;
    }
    return index;
}

int CContentIcons::FileIcon(const std::wstring& extension)
{
    struct Map {
        const wchar_t* from;
        const wchar_t* to;
    };
    static constexpr Map kMap[] = {{L"rtf", L"doc"},  {L"pptx", L"ppt"},  {L"xlsx", L"xls"},
                                   {L"docx", L"doc"}, {L"dwg", L"image"}, {L"gul", L"hwp"}};
    std::wstring name = extension;
    for (const Map& m : kMap)
        if (platform::EqualNoCase(extension, m.from))
            name = m.to;
    int index = IconIndex(name);
    if (index >= 0 || name.empty())
        return index >= 0 ? index : IconIndex(L"dll");
    for (const std::wstring& known : m_arrNoIcon)
        if (platform::EqualNoCase(known, name))
            return IconIndex(L"dll");
    // The system's icon of the file type, kept under the extension's name.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Q(L"x." + name), QMimeDatabase::MatchExtension);
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!icon.isNull()) {
        m_imgIcons.push_back(icon);
        m_arrIconNames.push_back(name);
        return static_cast<int>(m_imgIcons.size()) - 1;
    }
    m_arrNoIcon.push_back(name);
    return IconIndex(L"dll");
}

QIcon CContentIcons::Icon(int index) const
{
    return index >= 0 && index < static_cast<int>(m_imgIcons.size()) ? m_imgIcons[static_cast<std::size_t>(index)]
                                                                        : QIcon();
}

std::wstring CContentIcons::Name(int index) const
{
    return index >= 0 && index < static_cast<int>(m_arrIconNames.size()) ? m_arrIconNames[static_cast<std::size_t>(index)]
                                                                          : std::wstring();
}
