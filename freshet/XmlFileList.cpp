#include "freshet/XmlFileList.h"

#include <strings.h>
#include <tinyxml2.h>

#include <cstdlib>

#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

namespace {

// Far above any list of an update (a file's line is some 100 bytes): a bound on what a
// damaged or planted file could make the updater hold, never on a real list.
constexpr std::size_t kMostListBytes = std::size_t{64} << 20;

bool NameIs(const tinyxml2::XMLElement* element, const char* name)
{
    return element && ::strcasecmp(element->Name(), name) == 0;
}

// The list lies in the unpack folder or the install: only a regular file is read, and a
// FIFO planted at its name is a list that does not load (never waited on).
const tinyxml2::XMLElement* ListRoot(tinyxml2::XMLDocument& document, const std::string& path)
{
    std::string text;
    if (!platform::ReadRegularFile(path, text, kMostListBytes, true) ||
        document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return nullptr;
    const tinyxml2::XMLElement* root = document.RootElement();
    return NameIs(root, "files_info") ? root : nullptr;
}

bool ReadEntries(const tinyxml2::XMLElement* root, const std::function<void(const FileListEntry&)>& onFile)
{
    if (!NameIs(root, "files_info"))
        return false;
    for (const tinyxml2::XMLElement* file = root->FirstChildElement(); NameIs(file, "file");
         file = file->NextSiblingElement()) {
        FileListEntry entry;
        if (const char* type = file->Attribute("type"))
            entry.type = std::atoi(type);
        bool haveName = false;
        bool havePath = false;
        for (const tinyxml2::XMLElement* item = file->FirstChildElement(); item && !(haveName && havePath);
             item = item->NextSiblingElement()) {
            const char* text = item->GetText();
            if (!haveName && std::string_view(item->Name()) == "name") {
                entry.name = platform::FromUtf8(text ? text : "");
                haveName = true;
            } else if (!havePath && std::string_view(item->Name()) == "ipath") {
                entry.ipath = platform::FromUtf8(text ? text : "");
                havePath = true;
            }
        }
        if (haveName && havePath)
            onFile(entry);
    }
    return true;
}

}  // namespace

bool ReadFileList(const std::string& path, const std::function<void(const FileListEntry&)>& onFile)
{
    tinyxml2::XMLDocument document;
    return ReadEntries(ListRoot(document, path), onFile);
}

bool ReadFileListText(const std::string& xml, const std::function<void(const FileListEntry&)>& onFile)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS)
        return false;
    return ReadEntries(document.RootElement(), onFile);
}

std::wstring ReadListVersion(const std::string& path)
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = ListRoot(document, path);
    const char* version = root ? root->Attribute("ver") : nullptr;
    if (!version)
        return {};
    return platform::FromUtf8(version).substr(0, kListVersionLength);
}
