#pragma once
// The lines of an essay as the paper shows them: each paragraph wrapped at the
// paper's fixed text width in the paper font, at word boundaries or, for a word longer
// than a line, anywhere. The text layer lays its text out by the same rule, so the
// lines counted here are the lines on screen.
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextOption>

#include "quillpad/paper/PaperGeometry.h"

// The face the essays name; on this system it is drawn with NanumGothicCoding, whose
// Hangul is twice as wide as its Latin, as in the paper's cells.
inline constexpr char16_t kPaperFace[] = u"굴림";

// The paper font of a paper: the paper face at the paper's font height in pixels.
QFont PaperFont(const PaperGeometry& paper);

QTextOption PaperTextOption();

// The visual lines of `text` (paragraphs separated by '\n'); an empty text is one
// empty line.
QStringList PaperLines(const QString& text, const QFont& font, int width);
