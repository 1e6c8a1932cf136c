#include "kits/scnlib/PictureCheck.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstring>
#include <filesystem>

namespace {

// Each parsed stream that is a picture goes to the sink; the others stay unlinked.
void LinkVideoPad(GstElement*, GstPad* pad, gpointer sinkElement)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool video = s && std::strncmp(gst_structure_get_name(s), "video/", 6) == 0;
    if (caps)
        gst_caps_unref(caps);
    if (!video)
        return;
    GstPad* sinkPad = gst_element_get_static_pad(static_cast<GstElement*>(sinkElement), "sink");
    if (!gst_pad_is_linked(sinkPad))
        gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

}  // namespace

PictureCheck CheckRecordedPicture(const std::string& path, std::chrono::milliseconds bound)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return PictureCheck::NoPicture;
    // Nothing in it: no reader needed to tell.
    if (std::filesystem::file_size(path, error) == 0 && !error)
        return PictureCheck::NoPicture;
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    if (!ready)
        return PictureCheck::Unknown;
    GstElement* pipeline = gst_pipeline_new("picture-check");
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* parse = gst_element_factory_make("parsebin", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!pipeline || !source || !parse || !sink) {
        for (GstElement* e : {pipeline, source, parse, sink})
            if (e)
                gst_object_unref(e);
        return PictureCheck::Unknown;
    }
    g_object_set(source, "location", path.c_str(), nullptr);
    g_object_set(sink, "sync", FALSE, "max-buffers", 1u, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, parse, sink, nullptr);
    gst_element_link(source, parse);
    g_signal_connect(parse, "pad-added", G_CALLBACK(LinkVideoPad), sink);

    // Paused is enough: the sink holds the first frame that reaches it (the preroll).
    // A file without one ends (end of stream) or fails (not media, cut in its header)
    // before; both are told on the bus.
    PictureCheck result = PictureCheck::Unknown;
    GstBus* bus = gst_element_get_bus(pipeline);
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        result = PictureCheck::NoPicture;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (result == PictureCheck::Unknown && std::chrono::steady_clock::now() < deadline) {
            if (GstSample* frame = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 50 * GST_MSECOND)) {
                gst_sample_unref(frame);
                result = PictureCheck::Picture;
                break;
            }
            if (gst_app_sink_is_eos(GST_APP_SINK(sink))) {
                result = PictureCheck::NoPicture;
                break;
            }
            GstMessage* message =
                gst_bus_timed_pop_filtered(bus, 0, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
            if (message) {
                result = PictureCheck::NoPicture;
                gst_message_unref(message);
            }
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    return result;
}
