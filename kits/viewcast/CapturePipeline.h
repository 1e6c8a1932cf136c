#pragma once
// One running camera stream: source, conversion to BGR at the asked size and rate,
// a vertical flip (so rows come bottom-up, as a DIB stores them) and an app sink
// whose streaming thread hands each frame to the callback.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <memory>
#include <string>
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

    // The caps of the delivered frames, as gst-launch-1.0 writes them (the benchmark
    // runs the same chain).
    static std::string CapsText(FrameSize size, double fps);

private:
    CapturePipeline(GstElement* pipeline, RPL_FRAMECALLBACK callback) : m_pipeline(pipeline), m_callback(callback) {}
    static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer self);
    void Deliver(GstSample* sample);

    GstElement* m_pipeline;
    const RPL_FRAMECALLBACK m_callback;
    // Rows for frames that cannot be handed on in place (a shared buffer, or rows not
    // laid out as a DIB); used by the streaming thread only, grown once per size.
    std::vector<BYTE> m_scratch;
};

}  // namespace viewcast
