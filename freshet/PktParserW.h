#pragma once
// The wide tokenizer of the updater with two separators given at construction. The
// launch payload is split with '&' and the terminating zero (length + 1 passed), a pair
// with '=' and the zero, so the text after the last '&' or '=' is a token too.
#include "common/PktParser.h"

class CPktParserW : public CPktParser {
public:
    CPktParserW(wchar_t sep1, wchar_t sep2) : CPktParser(sep1, sep2) {}
    int GetCount() const { return static_cast<int>(m_tokens.size()); }
};
