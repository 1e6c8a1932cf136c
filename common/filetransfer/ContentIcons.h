#pragma once
// The icons of the file lists of server folders, each kept once under its type name:
// the thirteen content kinds cut from the module's picture strip, the folder icon,
// and for other file types the desktop's icon of the type.
#include <QIcon>
#include <QImage>

#include <string>
#include <vector>

class CContentIcons {
public:
    // Cuts the strip of 16 x 16 pictures (white as the mask colour) into the kinds'
    // icons, in the strip's order: hwp, xls, doc, mdb, ppt, pdf, txt, whiteboard,
    // webpage, image, unknown, document, scrcap. A picture the strip lacks is an empty
    // icon. Earlier icons are dropped.
    void BuildIcons(const QImage& strip);
    void Clear();

    // The index of the icon kept under `name` (letter case ignored); -1 when none.
    int IconIndex(const std::wstring& name) const;
    // "Folder": the style's folder icon, added on first use.
    int FolderIcon();
    // The icon of a file extension: the kind it reads as ("rtf" and "docx" are "doc",
    // "pptx" "ppt", "xlsx" "xls", "dwg" "image", "gul" "hwp"), else the desktop's icon
    // of the type, added under the extension's name; else the icon of "dll" (-1 when
    // there is none). A type the desktop has no icon for is asked about once: a
    // listing of thousands of files of that type looks it up once, not per file.
    int FileIcon(const std::wstring& extension);

    // The icon and its name at `index`; empty for an index out of range.
    QIcon Icon(int index) const;
    std::wstring Name(int index) const;

private:
    std::vector<QIcon> m_imgIcons;
    std::vector<std::wstring> m_arrIconNames;
    std::vector<std::wstring> m_arrNoIcon;  // types the desktop has no icon for
};
