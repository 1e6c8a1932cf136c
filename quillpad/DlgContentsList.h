#pragma once
// The writing board's contents list: every document opened in the board during this
// run, one row each, grouped by document type (board essays, local documents) under
// a caption with the user's name, with an icon for the file kind. A double click on a
// row asks the container to bring that document back.
#include <QIcon>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CGroupListCtrl;

// The kind names of the content-kind icons, in icon order.
inline constexpr const wchar_t* kContentKindNames[] = {L"hwp",     L"xls",        L"doc",     L"mdb",     L"ppt",
                                                       L"pdf",     L"txt",        L"whiteboard", L"webpage", L"image",
                                                       L"unknown", L"document",   L"scrcap"};
constexpr int kUnknownKind = 10;

// The extension's kind name: rtf and docx count as doc, pptx as ppt, xlsx as xls, dwg
// as image and gul as hwp (without regard to case); other extensions stay as they are.
std::wstring_view KindOfExtension(std::wstring_view extension);

// The thirteen content-kind icons of bitmap 132 in kind-name order, white as the mask;
// empty icons when the picture is missing.
std::vector<QIcon> ContentKindIcons();

// The icon of a file: its extension (the file title without one), with rtf and docx
// counted as doc, pptx as ppt, xlsx as xls, dwg as image and gul as hwp, looked up in
// the kind names without regard to case; "unknown" (10) when none matches.
int GetKindIconIndex(std::wstring_view path);

// The caption of a document type's group: language text 1689 (board essays) or 1690
// (local documents) as a format with the user name; empty without the text.
std::wstring GetDocumentGroupName(int documentType, const std::wstring& userName);

class CDlgContentsList : public QWidget {
public:
    static constexpr int kTemplateId = 1091;
    static constexpr int kListId = 1128;

    // `openListed` gets the file name of a double-clicked row.
    CDlgContentsList(QWidget* parent, std::function<void(const std::wstring& fileName)> openListed);
    ~CDlgContentsList() override;

    // Adds a row for `path` under the group of `documentType` and selects it; its
    // index, or -1 when it could not be added.
    int AddDocument(const std::wstring& path, int documentType);

    CGroupListCtrl* List() const { return m_list; }
    // The row's kind icon index as AddDocument chose it.
    int RowKind(int row) const;
    // As a double click on `row` does.
    void OpenRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitList();

    std::function<void(const std::wstring&)> m_openListed;
    CGroupListCtrl* m_list;
    std::vector<QIcon> m_kindIcons;
    std::vector<int> m_rowKinds;
};
