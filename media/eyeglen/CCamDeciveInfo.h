#pragma once
// The camera list, from the camera library's name and size lists, made once per
// process: the first query that finds the camera library ready fills it, later ones
// keep it. Every operation runs under the camera lock (which the same thread may take
// again).
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "media/eyeglen/CDeviceState.h"

namespace eyeglen {

constexpr std::size_t kCameraNameChars = 512;

struct stCAM_DEVICE {
    int camIdx = 0;         // the position in the camera library's list (skipped names counted)
    std::wstring name;      // at most 511 characters
    std::vector<std::uint32_t> resolutions;  // (height << 16) + width, no repeats
};

// Bits of a comparison: fewer cameras 4, more 2, other names 1.
enum CameraChange : int { kCamerasDiffer = 1, kCamerasMore = 2, kCamerasFewer = 4 };

class CCamDeciveInfo : public CDeviceState {
public:
    static CCamDeciveInfo& Instance();

    // Lists the cameras unless they were listed; the comparison with the list before
    // (0 when nothing was listed now).
    int GetSupportedSize();
    void ChangeDevice() override;

    int Count();
    const wchar_t* NameOf(int camIdx);
    const wchar_t* NameAt(int pos, int& camIdx);
    int IndexOf(std::wstring_view name);
    int ResCount(int camIdx);
    bool Res(int camIdx, int n, int& width, int& height);

    // The three virtual cameras that are never offered.
    static bool IsExcludedCamera(std::wstring_view name);

private:
    const stCAM_DEVICE* Find(int camIdx) const;

    std::recursive_mutex m_lock;
    std::vector<stCAM_DEVICE> m_cameras;
    bool m_enumerated = false;
};

}  // namespace eyeglen
