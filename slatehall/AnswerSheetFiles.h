#pragma once
// The answer-sheet library of this process (libMarkscan.so) as the board's contents
// reach it: the board library's exports hand it to the contents list.
#include "slatehall/contents/AnswerSheetFiles.h"

IAnswerSheetFiles& GetAnswerSheetFiles();
