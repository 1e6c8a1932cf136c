#include "kits/varsklang/VarskLang.h"

#include <dlfcn.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "platform/TextCodec.h"

namespace {

using TextTable = std::map<UINT, std::wstring>;

constexpr WORD kEnglish = 1033;

std::filesystem::path TableFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&TableFolder), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path() / "VarskLang";
    return {};
}

std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

TextTable ReadTable(WORD languageId)
{
    TextTable table;
    std::ifstream in(TableFolder() / (std::to_string(languageId) + ".txt"), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab == 0 || tab == std::string::npos)
            continue;
        UINT id = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + tab, id);
        if (error != std::errc() || end != line.data() + tab)
            continue;  // not "<id><tab><text>"
        table[id] = platform::FromUtf8(Unescape(std::string_view(line).substr(tab + 1)));
    }
    return table;
}

// The table of one of the four languages, read on first use.
const TextTable& Table(WORD languageId)
{
    static std::mutex mutex;
    static std::map<WORD, TextTable> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(languageId);
    if (it == tables.end())
        it = tables.emplace(languageId, ReadTable(languageId)).first;
    return it->second;
}

WORD TableLanguage(WORD languageId)
{
    switch (languageId & 0x3FF) {
    case 18: return 1042;
    case 17: return 1041;
    case 4: return 2052;
    default: return kEnglish;
    }
}

}  // namespace

extern "C" int VarskLang_LoadString(WORD languageId, UINT id, wchar_t* buffer, int bufferMax)
{
    const std::wstring* text = nullptr;
    for (const WORD language : {TableLanguage(languageId), kEnglish}) {
        const TextTable& table = Table(language);
        if (auto it = table.find(id); it != table.end()) {
            text = &it->second;
            break;
        }
    }
    if (!text)
        return 0;
    if (!buffer || bufferMax <= 0)
        return static_cast<int>(text->size());
    return static_cast<int>(platform::CopyToBuffer(buffer, static_cast<std::size_t>(bufferMax), *text));
}
