#pragma once
// One running camera stream: source, conversion to BGR at the asked size and rate, and
// a sink whose streaming thread turns each frame bottom-up (as a DIB stores it)
// and hands it to the callback.
#include <gst/gst.h>
#include <gst/video/video.h>

#include <memory>
#include <vector>

#include "kits/viewcast/CameraCatalog.h"
#include "kits/viewcast/Viewcast.h"

namespace viewcast {

class CapturePipeline {
public:
    // Null when the pipeline cannot be built or started.
    static std::unique_ptr<CapturePipeline> Start(const Camera& camera, FrameSize size, double fps,
                                                  RPL_FRAMECALLBACK callback);
    // Stops the stream; the streaming thread has ended when it returns.
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

private:
    CapturePipeline(GstElement* pipeline, RPL_FRAMECALLBACK callback) : m_pipeline(pipeline), m_callback(callback) {}
    static void OnHandoff(GstElement* sink, GstBuffer* buffer, GstPad* pad, gpointer self);
    void Deliver(GstBuffer* buffer, GstPad* pad);

    GstElement* m_pipeline;
    const RPL_FRAMECALLBACK m_callback;
    // The frame handed to the callback; used by the streaming thread only, grown once
    // per size.
    std::vector<BYTE> m_frame;
    GstCaps* m_caps = nullptr;
    GstVideoInfo m_info{};
    bool m_hasInfo = false;
};

}  // namespace viewcast
