#pragma once
// The sound devices of the PulseAudio server as the recorder sees them: the capture
// endpoints (microphones, monitors of outputs left out) and the render endpoints
// (speakers), each at its position in the server's list, which is the device index
// the recorder kit takes. The lists are filled once; only the states are asked again,
// when a microphone is looked up by name. UI thread only.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

// Endpoint states.
constexpr DWORD DEVICE_STATE_ACTIVE = 0x1;
constexpr DWORD DEVICE_STATE_NOTPRESENT = 0x4;

struct stAUDIO_ENDPOINT {
    int index = 0;
    std::wstring name;        // the device's description, at most 255 characters
    DWORD state = 0;
    std::string serverName;   // the server's name of the device, for asking its state
};

class CAudioDeviceList {
public:
    static constexpr int kRender = 0;
    static constexpr int kCapture = 1;
    static constexpr std::size_t kMaxNameLength = 255;

    // The one list of the program.
    static CAudioDeviceList m_This;

    // Refills the list of one direction; FALSE when no sound server answered (the
    // list is then empty).
    BOOL EnumerateEndpoints(int dataFlow);
    // The index of the first active capture endpoint whose name begins with `name`
    // (letter case counts), the states asked anew; -1 when none.
    int MikeNameToIndex(std::wstring_view name);

    const std::vector<stAUDIO_ENDPOINT>& Capture() const { return m_capture; }
    const std::vector<stAUDIO_ENDPOINT>& Render() const { return m_render; }
    void Clear();

private:
    std::vector<stAUDIO_ENDPOINT> m_capture;
    std::vector<stAUDIO_ENDPOINT> m_render;
};
