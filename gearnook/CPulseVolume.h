#pragma once
// The volume of one PulseAudio device (a sink for the speaker, a source for the
// microphone), the device given by its position in Eyeglen's list. The scale 0 to
// 65535 maps onto the server's 0 to 100 % (PA_VOLUME_NORM), the scale its mixer
// program shows. Changes of the open device, made anywhere, reach the change sink on
// the thread that made the notice window; changes of other devices are ignored.
#include <QObject>

#include <memory>
#include <string>

#include "gearnook/IVolume.h"

struct pa_threaded_mainloop;
struct pa_context;

class CPulseVolume : public IVolume {
public:
    explicit CPulseVolume(bool input);
    ~CPulseVolume() override;
    CPulseVolume(const CPulseVolume&) = delete;
    CPulseVolume& operator=(const CPulseVolume&) = delete;

    // The object on the UI thread that receives the change notices.
    BOOL CreateNoticeWindow();
    void DestroyNoticeWindow();
    // Connects and finds device `deviceId`; IsReady tells whether it worked.
    bool OpenDevice(int deviceId);
    void Close();

    bool IsReady() override { return m_controlReady; }
    void EnableLine() override;
    void DisableLine() override;
    int GetStepCount() override { return m_controlReady ? 65536 : -1; }
    int GetMinimum() override { return m_controlReady ? 0 : -1; }
    int GetMaximum() override { return m_controlReady ? 65535 : -1; }
    int GetVolume() override;
    void SetVolume(UINT value) override;
    void SetChangeSink(ChangeSink sink, int user) override;

protected:
    void SetMute(bool mute);

private:
    static void OnEvent(pa_context* context, int type, std::uint32_t index, void* self);
    void OnControlChange();
    template <typename Start>
    bool Run(Start start);

    const bool m_input;
    std::unique_ptr<QObject> m_notice;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_controlReady = false;
    std::uint32_t m_index = 0;
    std::string m_name;
    int m_deviceId = -1;
    ChangeSink m_sink = nullptr;
    int m_user = 0;
};
