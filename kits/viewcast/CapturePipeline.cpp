#include "kits/viewcast/CapturePipeline.h"

#include <gst/video/video.h>

#include <algorithm>
#include <cstring>

namespace viewcast {
namespace {

GstCaps* FrameCaps(FrameSize size, double fps)
{
    gint num = 0, den = 1;
    gst_util_double_to_fraction(fps > 0 ? fps : 30.0, &num, &den);
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT, size.width,
                               "height", G_TYPE_INT, size.height, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
}

}  // namespace

std::unique_ptr<CapturePipeline> CapturePipeline::Start(const Camera& camera, FrameSize size, double fps,
                                                        RPL_FRAMECALLBACK callback)
{
    GstElement* source = camera.CreateSource();
    GstElement* rate = gst_element_factory_make("videorate", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    GstElement* pipeline = gst_pipeline_new("viewcast");
    if (!source || !rate || !convert || !scale || !filter || !sink || !pipeline) {
        for (GstElement* e : {source, rate, convert, scale, filter, sink, pipeline})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    GstCaps* caps = FrameCaps(size, fps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // The frame is taken on the streaming thread as it reaches the sink: no queue and no
    // hand-over between threads. A live camera paces the stream, so the sink needs no clock.
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, "enable-last-sample", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, rate, convert, scale, filter, sink, nullptr);
    if (!gst_element_link_many(source, rate, convert, scale, filter, sink, nullptr)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    std::unique_ptr<CapturePipeline> self(new CapturePipeline(pipeline, callback));
    g_signal_connect(sink, "handoff", G_CALLBACK(&CapturePipeline::OnHandoff), self.get());
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return nullptr;
    return self;
}

CapturePipeline::~CapturePipeline()
{
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    gst_caps_replace(&m_caps, nullptr);
}

void CapturePipeline::OnHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer self)
{
    static_cast<CapturePipeline*>(self)->Deliver(buffer, pad);
}

void CapturePipeline::Deliver(GstBuffer* buffer, GstPad* pad)
{
    // The frame layout is read again only when the stream's caps change.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        return;
    if (caps != m_caps) {
        m_hasInfo = gst_video_info_from_caps(&m_info, caps);
        gst_caps_replace(&m_caps, caps);
    }
    gst_caps_unref(caps);
    GstVideoFrame frame;
    if (!m_callback || !m_hasInfo || !gst_video_frame_map(&frame, &m_info, buffer, GST_MAP_READ))
        return;
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto* rows = static_cast<const BYTE*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));

    BITMAPINFO bmi{};
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    const DWORD rowBytes = DibRowBytes(width, 24);
    bmi.bmiHeader.biSizeImage = rowBytes * static_cast<DWORD>(height);
    // The stream's rows run top-down in a buffer that stays the stream's; the frame goes
    // out as its own bottom-up copy, which the callee may change.
    m_frame.resize(bmi.bmiHeader.biSizeImage);
    const std::size_t copy = std::min<std::size_t>(rowBytes, static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(m_frame.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes,
                    rows + static_cast<std::ptrdiff_t>(y) * stride, copy);
    gst_video_frame_unmap(&frame);
    m_callback(&bmi, m_frame.data());
}

}  // namespace viewcast
