#pragma once
// The three manuscript papers: their grid, page images and font, and the paper type
// an essay's file name carries ("<title>_<type>.rtf").
#include <optional>
#include <string_view>

struct PaperGeometry {
    int type;
    int cellWidth;
    int cellHeight;
    int gap;             // the blank strip under each row of cells
    int verticalLines;   // cells per row + 1
    int rowsPerPage;
    int pageWidth;       // exported page image
    int pageHeight;
    int marginLeft;      // of the grid on a page image
    int marginTop;
    int fontHeight;      // pixels
    int baselineTwips;   // the text's rise above the cell's foot

    int CellsPerRow() const { return verticalLines - 1; }
    int HalfRows() const { return rowsPerPage * 2; }
    int RowWidth() const { return cellWidth * (verticalLines - 1); }
    int RowPitch() const { return cellHeight + gap; }
    // The width of the text layer: the row of cells, so that no text passes its last cell.
    int TextWidth() const { return RowWidth(); }
};

// The papers: 0 200 characters, 1 400 characters, 2 1000 characters; nullopt for
// any other type.
std::optional<PaperGeometry> GetPaperGeometry(int type);

// The paper type of an essay's file: the decimal digits after the last '_' of the
// file title (0 when none follow it), -1 without a '_'.
int GetPaperTypeFromFileName(std::wstring_view path);

// Pages for a number of text lines: none for none, else whole pages.
int PagesForLines(int lines, int rowsPerPage);
