#include "media/eyeglen/CCamDeciveInfo.h"

#include <algorithm>
#include <cwchar>

#include "common/PktParser.h"
#include "media/eyeglen/DeviceObservers.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/lensreel/Lensreel.h"
#include "platform/PathText.h"

namespace eyeglen {
namespace {

// Buffers the camera library fills, in wide characters.
constexpr int kListChars = 2048;

std::vector<std::wstring> Tokens(const std::wstring& text, wchar_t separator)
{
    CPktParser parser(separator, separator);
    parser.Parse(text.c_str(), static_cast<int>(text.size()));
    return parser.m_tokens;
}

std::vector<std::uint32_t> Resolutions(int camIdx)
{
    std::wstring buffer(kListChars, L'\0');
    Lensreel_GetDeviceResolution(camIdx, buffer.data());
    buffer.resize(std::wcslen(buffer.c_str()));
    std::vector<std::uint32_t> sizes;
    for (const std::wstring& entry : Tokens(buffer, PKT_RECORD_SEP)) {
        const std::vector<std::wstring> fields = Tokens(entry, PKT_FIELD_SEP);
        if (fields.size() < 2)
            continue;
        const auto width = static_cast<std::uint16_t>(std::wcstol(fields[0].c_str(), nullptr, 10));
        const auto height = static_cast<std::uint16_t>(std::wcstol(fields[1].c_str(), nullptr, 10));
        const std::uint32_t value = (static_cast<std::uint32_t>(height) << 16) | width;
        if (std::find(sizes.begin(), sizes.end(), value) == sizes.end())
            sizes.push_back(value);
    }
    return sizes;
}

int Compare(const std::vector<stCAM_DEVICE>& fresh, const std::vector<stCAM_DEVICE>& stored)
{
    if (fresh.size() < stored.size())
        return kCamerasFewer;
    if (fresh.size() > stored.size())
        return kCamerasMore;
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (!platform::EqualNoCase(fresh[i].name, stored[i].name))
            return kCamerasDiffer;
    return 0;
}

}  // namespace

CCamDeciveInfo& CCamDeciveInfo::Instance()
{
    static CCamDeciveInfo cameras;
    return cameras;
}

bool CCamDeciveInfo::IsExcludedCamera(std::wstring_view name)
{
    return name == L"ASUS Virtual Camera" || name == L"Live! Cam Virtual" || name == L"Bytescout Screen Capturing Filter";
}

int CCamDeciveInfo::GetSupportedSize()
{
    std::lock_guard lock(m_lock);
    if (m_enumerated)
        return 0;
    std::wstring names(kListChars, L'\0');
    if (Lensreel_GetDeviceList(names.data()) < 0)
        return 0;
    names.resize(std::wcslen(names.c_str()));
    std::vector<stCAM_DEVICE> fresh;
    const std::vector<std::wstring> tokens = Tokens(names, L'|');
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (IsExcludedCamera(tokens[i]))
            continue;
        const int camIdx = static_cast<int>(i);
        fresh.push_back({camIdx, tokens[i].substr(0, kCameraNameChars - 1), Resolutions(camIdx)});
    }
    const int result = Compare(fresh, m_cameras);
    if (result)
        m_cameras = std::move(fresh);
    m_enumerated = true;
    return result;
}

void CCamDeciveInfo::ChangeDevice()
{
    std::lock_guard lock(m_lock);
    const int flags = GetSupportedSize();
    if (flags == 0 || Observers().empty())
        return;
    const char kind = ChangeKind(flags, kCamerasDiffer, kCamerasMore, kCamerasFewer);
    ForEachObserver([kind](Device_Change& o) { o.OnChangeVideo(kind); });
}

int CCamDeciveInfo::Count()
{
    std::lock_guard lock(m_lock);
    GetSupportedSize();
    return static_cast<int>(m_cameras.size());
}

const stCAM_DEVICE* CCamDeciveInfo::Find(int camIdx) const
{
    const auto it = std::find_if(m_cameras.begin(), m_cameras.end(), [camIdx](const stCAM_DEVICE& c) { return c.camIdx == camIdx; });
    return it == m_cameras.end() ? nullptr : &*it;
}

const wchar_t* CCamDeciveInfo::NameOf(int camIdx)
{
    std::lock_guard lock(m_lock);
    const stCAM_DEVICE* camera = Find(camIdx);
    return camera ? camera->name.c_str() : nullptr;
}

const wchar_t* CCamDeciveInfo::NameAt(int pos, int& camIdx)
{
    std::lock_guard lock(m_lock);
    if (pos < 0 || pos >= static_cast<int>(m_cameras.size()))
        return nullptr;
    camIdx = m_cameras[static_cast<std::size_t>(pos)].camIdx;
    return m_cameras[static_cast<std::size_t>(pos)].name.c_str();
}

int CCamDeciveInfo::IndexOf(std::wstring_view name)
{
    std::lock_guard lock(m_lock);
    for (const stCAM_DEVICE& c : m_cameras)
        if (platform::EqualNoCase(c.name, name))
            return c.camIdx;
    return -1;
}

int CCamDeciveInfo::ResCount(int camIdx)
{
    std::lock_guard lock(m_lock);
    const stCAM_DEVICE* camera = Find(camIdx);
    return camera ? static_cast<int>(camera->resolutions.size()) : 0;
}

bool CCamDeciveInfo::Res(int camIdx, int n, int& width, int& height)
{
    std::lock_guard lock(m_lock);
    width = height = 0;
    const stCAM_DEVICE* camera = Find(camIdx);
    if (!camera || n < 0 || n >= static_cast<int>(camera->resolutions.size()))
        return false;
    const std::uint32_t value = camera->resolutions[static_cast<std::size_t>(n)];
    width = static_cast<int>(value & 0xFFFF);
    height = static_cast<int>(value >> 16);
    return true;
}

}  // namespace eyeglen
