#pragma once
// The board as the dialog tests see it, in place of the board's file server manager:
// settings held in a plain record, a contents list of file names, and a converter that
// draws one page picture per page instead of rendering the document.
#include <set>

#include "slatehall/contents/transfer/BoardFileHost.h"

class CBoardFileHostStandIn : public IBoardFileHost {
public:
    BoardFileSettings settings;
    // File names on the board (compared ignoring case).
    std::vector<std::wstring> contents;
    // Extensions with a converter, and those the project allows.
    std::set<std::wstring> converters{L"doc", L"docx", L"hwp", L"pdf", L"ppt", L"pptx", L"xls",
                                      L"xlsx", L"txt", L"jpg", L"jpeg", L"png", L"bmp", L"gif"};
    std::set<std::wstring> allowed = converters;
    // Pages the stand-in converter makes of a document; cancelled when negative.
    int pagesPerDocument = 2;
    // Documents handed to the converter, in order.
    std::vector<std::wstring> converted;

    BoardFileSettings Settings() const override { return settings; }
    bool FindContentByFile(std::wstring_view fileName) const override;
    bool HasConverterFor(std::wstring_view extension) const override;
    bool ProjectAllows(std::wstring_view extension) const override;
    bool IsImageFile(std::wstring_view path) const override;
    std::optional<std::vector<std::wstring>> ConvertToPages(std::wstring_view path, QWidget* parent) override;
    std::wstring OpenDocumentFilter() const override;
};
