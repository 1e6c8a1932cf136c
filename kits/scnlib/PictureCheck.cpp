#include "kits/scnlib/PictureCheck.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileOps.h"
#include "platform/RegularFile.h"

namespace {

// What the reader's streaming thread tells the check.
struct Streams {
    GstElement* sink = nullptr;
    std::atomic<bool> video{false};  // a picture stream reached the sink
    std::atomic<bool> all{false};    // every stream of the file is there
};

// The reader has given every stream: without a picture among them there is none.
void AllStreamsThere(GstElement*, gpointer streams) { static_cast<Streams*>(streams)->all = true; }

// Each parsed stream that is a picture goes to the sink; the others stay unlinked.
void LinkVideoPad(GstElement*, GstPad* pad, gpointer data)
{
    Streams& streams = *static_cast<Streams*>(data);
    GstElement* sinkElement = streams.sink;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool video = s && std::strncmp(gst_structure_get_name(s), "video/", 6) == 0;
    if (caps)
        gst_caps_unref(caps);
    if (!video)
        return;
    GstPad* sinkPad = gst_element_get_static_pad(sinkElement, "sink");
    if (!gst_pad_is_linked(sinkPad) && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK)
        streams.video = true;
    gst_object_unref(sinkPad);
}

// An MP4 file (it opens with its file type box) whose boxes end before one whole media
// data box: the recorder wrote its header, and maybe part of a first fragment, but no
// media of it is there whole. Read from the boxes' own sizes, with no reader set up. A
// file of another kind is left to the reader.
bool Mp4WithoutWholeMediaData(int fd, std::uintmax_t size)
{
    // Each read is whole or the file ends inside it.
    const auto readAt = [fd](unsigned char* to, std::size_t count, std::uintmax_t at) {
        return platform::ReadFull(fd, to, count, nullptr, static_cast<off_t>(at)) == count;
    };
    std::uintmax_t at = 0;
    for (bool first = true; at + 8 <= size; first = false) {
        unsigned char head[16] = {};
        if (!readAt(head, 8, at))
            return false;
        std::uint64_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = length << 8 | head[i];
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (first && type != "ftyp")
            return false;
        std::uint64_t header = 8;
        if (length == 1) {  // a 64-bit size follows the type
            if (!readAt(head + 8, 8, at + 8))
                return true;
            length = 0;
            for (int i = 8; i < 16; ++i)
                length = length << 8 | head[i];
            header = 16;
        } else if (length == 0) {  // the box runs to the end of the file
            length = size - at;
        }
        if (length < header)
            return true;  // a broken box: nothing after it can be read
        if (at + length > size)
            return true;  // cut inside this box
        if (type == "mdat" && length > header)
            return false;
        at += length;
    }
    return true;
}

// Whether the open regular file `fd` holds a picture.
PictureCheck CheckOpenPicture(int fd, std::chrono::milliseconds bound)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return PictureCheck::Unknown;
    // Nothing in it: no reader needed to tell.
    if (st.st_size == 0)
        return PictureCheck::NoPicture;
    if (Mp4WithoutWholeMediaData(fd, static_cast<std::uintmax_t>(st.st_size)))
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
    g_object_set(source, "location", ("/proc/self/fd/" + std::to_string(fd)).c_str(), nullptr);
    g_object_set(sink, "sync", FALSE, "max-buffers", 1u, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, parse, sink, nullptr);
    gst_element_link(source, parse);
    Streams streams;
    streams.sink = sink;
    g_signal_connect(parse, "pad-added", G_CALLBACK(LinkVideoPad), &streams);
    g_signal_connect(parse, "no-more-pads", G_CALLBACK(AllStreamsThere), &streams);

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
            if (gst_app_sink_is_eos(GST_APP_SINK(sink)) || (streams.all && !streams.video)) {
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

}  // namespace

PictureCheck CheckRecordedPicture(const std::string& path, std::chrono::milliseconds bound)
{
    // The file is opened once, without waiting at whatever lies at the name, and only a
    // regular file is looked at; the reader then opens that same file through the
    // descriptor, so nothing put at the name meanwhile (a FIFO) is read instead.
    const int fd = platform::OpenRegularFile(path, true);
    if (fd < 0) {
        // Nothing at the name, or no file at all there (a folder, a FIFO): no picture.
        // A file that is there but cannot be opened (no right, no descriptor left) is
        // not known to lack one.
        return errno == ENOENT || errno == ENOTDIR || errno == EINVAL ? PictureCheck::NoPicture
                                                                     : PictureCheck::Unknown;
    }
    const PictureCheck result = CheckOpenPicture(fd, bound);
    ::close(fd);
    return result;
}
