#include "kits/viewcast/CapturePipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace viewcast {
namespace {

// Frames the sink keeps while the callback is busy; older ones are dropped, so a slow
// callback lowers the rate instead of piling up memory.
constexpr guint kSinkQueue = 2;

GstCaps* FrameCaps(FrameSize size, double fps)
{
    gint num = 0, den = 1;
    gst_util_double_to_fraction(fps > 0 ? fps : 30.0, &num, &den);
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT, size.width,
                               "height", G_TYPE_INT, size.height, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
}

}  // namespace

std::string CapturePipeline::CapsText(FrameSize size, double fps)
{
    GstCaps* caps = FrameCaps(size, fps);
    gchar* text = gst_caps_to_string(caps);
    std::string out = text;
    g_free(text);
    gst_caps_unref(caps);
    return out;
}

std::unique_ptr<CapturePipeline> CapturePipeline::Start(const Camera& camera, FrameSize size, double fps,
                                                        RPL_FRAMECALLBACK callback)
{
    GstElement* source = camera.CreateSource();
    GstElement* rate = gst_element_factory_make("videorate", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* flip = gst_element_factory_make("videoflip", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstElement* pipeline = gst_pipeline_new("viewcast");
    if (!source || !rate || !convert || !scale || !filter || !flip || !sink || !pipeline) {
        for (GstElement* e : {source, rate, convert, scale, filter, flip, sink, pipeline})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    GstCaps* caps = FrameCaps(size, fps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(flip, "method", 5 /* vertical-flip */, nullptr);
    // The frame is handed on in place, so the sink must not keep a second reference.
    g_object_set(sink, "sync", FALSE, "max-buffers", kSinkQueue, "drop", TRUE, "enable-last-sample", FALSE,
                 nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, rate, convert, scale, filter, flip, sink, nullptr);
    if (!gst_element_link_many(source, rate, convert, scale, filter, flip, sink, nullptr)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    std::unique_ptr<CapturePipeline> self(new CapturePipeline(pipeline, callback));
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &CapturePipeline::OnNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, self.get(), nullptr);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return nullptr;
    return self;
}

CapturePipeline::~CapturePipeline()
{
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
}

GstFlowReturn CapturePipeline::OnNewSample(GstAppSink* sink, gpointer self)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    static_cast<CapturePipeline*>(self)->Deliver(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void CapturePipeline::Deliver(GstSample* sample)
{
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!m_callback || !buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return;
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    const DWORD rowBytes = DibRowBytes(width, 24);
    bmi.bmiHeader.biSizeImage = rowBytes * static_cast<DWORD>(height);

    const bool inPlace = gst_buffer_is_writable(buffer) && gst_buffer_is_all_memory_writable(buffer);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, inPlace ? GST_MAP_READWRITE : GST_MAP_READ))
        return;
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    auto* rows = static_cast<BYTE*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    if (inPlace && stride == static_cast<int>(rowBytes)) {
        m_callback(&bmi, rows);
    } else {
        m_scratch.resize(bmi.bmiHeader.biSizeImage);
        const std::size_t copy = std::min<std::size_t>(rowBytes, static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y)
            std::memcpy(m_scratch.data() + static_cast<std::size_t>(y) * rowBytes,
                        rows + static_cast<std::ptrdiff_t>(y) * stride, copy);
        m_callback(&bmi, m_scratch.data());
    }
    gst_video_frame_unmap(&frame);
}

}  // namespace viewcast
