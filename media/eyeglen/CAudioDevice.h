#pragma once
// The audio input and output lists. Every operation runs under the audio lock, which
// the same thread may take again (an observer called by a check may read the lists).
#include <mutex>
#include <string_view>
#include <vector>

#include "media/eyeglen/CDeviceState.h"

namespace eyeglen {

// Device ids run from 0 to 49; names hold 31 characters.
constexpr int kAudioIds = 50;
constexpr std::size_t kAudioNameChars = 32;

struct stAUDIO_DEVICE {
    int deviceId = 0;
    wchar_t name[kAudioNameChars] = {};
};

// Bits of a comparison: inputs fewer 4, more 2, other ids 1; outputs 64, 32, 16.
enum AudioChange : int {
    kInputDiffers = 1, kInputMore = 2, kInputFewer = 4,
    kOutputDiffers = 16, kOutputMore = 32, kOutputFewer = 64,
};

class CAudioDevice : public CDeviceState {
public:
    static CAudioDevice& Instance();

    // Reads the devices again and replaces each list that differs; tells no observer.
    void Refresh();
    void ChangeDevice() override;

    int Count(bool input);
    const wchar_t* Caps(bool input, int pos, int& deviceId);
    int IndexOf(bool input, std::wstring_view name);
    // Asks the server now for the name of device `deviceId`; false when it has none.
    static bool NameById(bool input, int deviceId, wchar_t* name, unsigned chars);

private:
    int EnumerateAndCompare();
    std::vector<stAUDIO_DEVICE>& List(bool input) { return input ? m_inputs : m_outputs; }

    std::recursive_mutex m_lock;
    std::vector<stAUDIO_DEVICE> m_inputs;
    std::vector<stAUDIO_DEVICE> m_outputs;
};

}  // namespace eyeglen
