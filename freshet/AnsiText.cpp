#include "freshet/AnsiText.h"

#include "platform/TextCodec.h"

std::string WideToAnsi(std::wstring_view text) { return platform::ToUtf8(text); }

std::wstring AnsiToWide(std::string_view text) { return platform::FromUtf8(text); }
