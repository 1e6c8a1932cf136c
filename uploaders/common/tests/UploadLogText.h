#pragma once
// Reading the uploaders' daily logs back in tests: today's file of a program as text,
// each line still behind its byte-order mark.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

inline std::wstring DecodeUtf16Le(const std::string& bytes)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return platform::FromUtf16(units);
}

// "<documents>/VELQUOR/<program>/Log/<yyyy>/<mmdd><suffix>.log" of today.
inline std::filesystem::path UploadLogPath(const std::filesystem::path& documents, const std::string& program,
                                           const std::string& suffix)
{
    const platform::LocalTime now = platform::GetLocalTime();
    char name[40];
    std::snprintf(name, sizeof name, "%02d%02d%s.log", now.month, now.day, suffix.c_str());
    return documents / "VELQUOR" / program / "Log" / std::to_string(now.year) / name;
}

inline std::wstring ReadUploadLog(const std::filesystem::path& documents, const std::string& program,
                                  const std::string& suffix)
{
    return DecodeUtf16Le(TestFolder::Read(UploadLogPath(documents, program, suffix)));
}
