#pragma once
// The lines of an essay as the paper shows them: every character takes one cell of the
// manuscript paper (as a space does), and each paragraph is wrapped at the row of
// cells, at word boundaries or, for a word longer than a row, anywhere. The text layer
// lays its text out by the same rule, so the lines counted here are the lines on screen.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include "platform/WinTypes.h"
#include "quillpad/paper/PaperGeometry.h"

// The face the essays name; on this system it is drawn with NanumGothicCoding, whose
// Hangul is twice as wide as its Latin, as in the paper's cells.
inline constexpr char16_t kPaperFace[] = u"굴림";

// The paper font of a paper: the paper face at the paper's font height in pixels.
QFont PaperFont(const PaperGeometry& paper);

QTextOption PaperTextOption();

// The formats that give each character of a paragraph one cell: letter spacing that
// fills the character's advance in `font` up to the cell width.
QList<QTextLayout::FormatRange> CellFormats(const QString& paragraph, const QFont& font, int cellWidth);

// The visual lines of `text` (paragraphs separated by '\n') on rows of `cells` cells of
// `cellWidth`; an empty text is one empty line.
QStringList PaperLines(const QString& text, const QFont& font, int cellWidth, int cells);
// The lines of one paragraph (no '\n' in it); an empty paragraph is one empty line.
QStringList ParagraphLines(const QString& paragraph, const QFont& font, int cellWidth, int cells);
// How many paragraphs ParagraphLines has laid out since the program started (an empty
// one needs no layout). Exported, so that a program using the paper as a library can
// tell whether an essay was laid out, which is what costs in opening one.
SUITE_EXPORT int ParagraphsLaidOut();

// The characters of a line, one per cell (a surrogate pair is one character).
QStringList CellCharacters(const QString& line);
