#include "kits/viewcast/CameraCatalog.h"

#include <charconv>
#include <cstdlib>
#include <utility>

namespace viewcast {
namespace {

constexpr FrameSize kDefaultTestSize{640, 480};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The text up to the next `separator` (or the end); `rest` moves past it.
std::string_view NextItem(std::string_view& rest, char separator)
{
    const auto at = rest.find(separator);
    const std::string_view item = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return item;
}

bool ParseInt(std::string_view text, int& out)
{
    text = Trim(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

std::vector<FrameSize> ParseSizes(std::string_view list)
{
    std::vector<FrameSize> sizes;
    while (!list.empty()) {
        const std::string_view item = NextItem(list, ',');
        const auto x = item.find_first_of("xX");
        FrameSize size;
        if (x != std::string_view::npos && ParseInt(item.substr(0, x), size.width) &&
            ParseInt(item.substr(x + 1), size.height))
            sizes.push_back(size);
    }
    return sizes;
}

// Width and height values of one caps structure: a fixed value, every value of a
// list, or the largest of a range.
void AppendSizes(const GstStructure* s, std::vector<FrameSize>& sizes)
{
    const auto values = [s](const char* field) {
        std::vector<int> out;
        const GValue* v = gst_structure_get_value(s, field);
        if (!v)
            return out;
        if (G_VALUE_HOLDS_INT(v))
            out.push_back(g_value_get_int(v));
        else if (GST_VALUE_HOLDS_INT_RANGE(v))
            out.push_back(gst_value_get_int_range_max(v));
        else if (GST_VALUE_HOLDS_LIST(v))
            for (guint i = 0; i < gst_value_list_get_size(v); ++i)
                if (const GValue* item = gst_value_list_get_value(v, i); G_VALUE_HOLDS_INT(item))
                    out.push_back(g_value_get_int(item));
        return out;
    };
    for (int w : values("width"))
        for (int h : values("height"))
            sizes.push_back({w, h});
}

std::vector<Camera> SystemCameras()
{
    std::vector<Camera> cameras;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* it = devices; it; it = it->next) {
            GstDevice* device = GST_DEVICE(it->data);
            gchar* name = gst_device_get_display_name(device);
            std::vector<FrameSize> sizes;
            if (GstCaps* caps = gst_device_get_caps(device)) {
                for (guint i = 0; i < gst_caps_get_size(caps); ++i)
                    AppendSizes(gst_caps_get_structure(caps, i), sizes);
                gst_caps_unref(caps);
            }
            cameras.emplace_back(name ? name : "", std::move(sizes), device);
            g_free(name);
        }
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return cameras;
}

}  // namespace

Camera::Camera(std::string name, std::vector<FrameSize> sizes, GstDevice* device)
    : m_name(std::move(name)), m_sizes(std::move(sizes)),
      m_device(device ? GST_DEVICE(gst_object_ref(device)) : nullptr)
{
}

Camera::~Camera()
{
    if (m_device)
        gst_object_unref(m_device);
}

Camera::Camera(Camera&& other) noexcept
    : m_name(std::move(other.m_name)), m_sizes(std::move(other.m_sizes)), m_device(std::exchange(other.m_device, nullptr))
{
}

Camera& Camera::operator=(Camera&& other) noexcept
{
    if (this != &other) {
        if (m_device)
            gst_object_unref(m_device);
        m_name = std::move(other.m_name);
        m_sizes = std::move(other.m_sizes);
        m_device = std::exchange(other.m_device, nullptr);
    }
    return *this;
}

GstElement* Camera::CreateSource() const
{
    if (m_device)
        return gst_device_create_element(m_device, nullptr);
    GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
    if (source)
        g_object_set(source, "is-live", TRUE, nullptr);
    return source;
}

std::vector<Camera> ParseTestCameras(std::string_view setting)
{
    std::vector<Camera> cameras;
    while (!setting.empty()) {
        const std::string_view entry = NextItem(setting, '|');
        const auto eq = entry.find('=');
        const std::string_view name = Trim(entry.substr(0, eq));
        if (name.empty())
            continue;
        std::vector<FrameSize> sizes =
            eq == std::string_view::npos ? std::vector<FrameSize>{kDefaultTestSize} : ParseSizes(entry.substr(eq + 1));
        cameras.emplace_back(std::string(name), std::move(sizes));
    }
    return cameras;
}

std::vector<Camera> EnumerateCameras()
{
    const char* setting = std::getenv("VARSK_TEST_CAMERAS");
    if (setting && *setting)
        return ParseTestCameras(setting);
    return SystemCameras();
}

std::string DeviceListText(const std::vector<Camera>& cameras, std::size_t capacity, int& written)
{
    std::string text;
    written = 0;
    for (const Camera& camera : cameras) {
        std::string name = camera.Name();
        for (char& c : name)
            if (c == '|')
                c = ' ';
        if (text.size() + name.size() + 1 + 1 > capacity)
            break;
        text += name;
        text += '|';
        ++written;
    }
    return text;
}

std::string ResolutionText(const Camera& camera, std::size_t capacity, int& written)
{
    std::string text;
    written = 0;
    for (const FrameSize& size : camera.Sizes()) {
        const std::string entry = std::to_string(size.width) + '\x01' + std::to_string(size.height) + "\x01\x02";
        if (text.size() + entry.size() + 1 > capacity)
            break;
        text += entry;
        ++written;
    }
    return text;
}

}  // namespace viewcast
