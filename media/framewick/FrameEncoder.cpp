#include "media/framewick/FrameEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>

namespace framewick {

namespace {

class RawEncoder : public FrameEncoder {
public:
    explicit RawEncoder(const BITMAPINFOHEADER& input) : m_format(input) { m_format.biCompression = BI_RGB; }
    DWORD Handler() const override { return 0; }
    BITMAPINFOHEADER Format() const override { return m_format; }
    bool Encode(const BYTE* dib, std::vector<std::uint8_t>& out, bool& keyFrame) override
    {
        out.assign(dib, dib + m_format.biSizeImage);
        keyFrame = true;
        return true;
    }

private:
    BITMAPINFOHEADER m_format;
};

class MsVideo1Encoder : public FrameEncoder {
public:
    ~MsVideo1Encoder() override
    {
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_codec);
        sws_freeContext(m_scale);
    }

    static std::unique_ptr<FrameEncoder> Make(const BITMAPINFOHEADER& input, int keyFrameEvery)
    {
        const int width = input.biWidth & ~3;
        const int height = std::abs(input.biHeight) & ~3;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
        if (!codec || width < 4 || height < 4 || (input.biBitCount != 32 && input.biBitCount != 24))
            return nullptr;
        std::unique_ptr<MsVideo1Encoder> e(new MsVideo1Encoder);
        e->m_input = input;
        e->m_codec = avcodec_alloc_context3(codec);
        e->m_codec->width = width;
        e->m_codec->height = height;
        e->m_codec->pix_fmt = AV_PIX_FMT_RGB555LE;
        e->m_codec->time_base = AVRational{1, 25};
        e->m_codec->gop_size = keyFrameEvery > 0 ? keyFrameEvery : 1;
        e->m_frame = av_frame_alloc();
        e->m_packet = av_packet_alloc();
        if (avcodec_open2(e->m_codec, codec, nullptr) < 0 || !e->m_frame || !e->m_packet)
            return nullptr;
        e->m_frame->format = AV_PIX_FMT_RGB555LE;
        e->m_frame->width = width;
        e->m_frame->height = height;
        if (av_frame_get_buffer(e->m_frame, 0) < 0)
            return nullptr;
        const AVPixelFormat from = input.biBitCount == 32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
        e->m_scale = sws_getContext(width, height, from, width, height, AV_PIX_FMT_RGB555LE, SWS_POINT, nullptr,
                                    nullptr, nullptr);
        if (!e->m_scale)
            return nullptr;
        e->m_format = input;
        e->m_format.biWidth = width;
        e->m_format.biHeight = height;
        e->m_format.biBitCount = 16;
        e->m_format.biCompression = kHandlerMsVideo1;
        e->m_format.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2;
        return e;
    }

    DWORD Handler() const override { return kHandlerMsVideo1; }
    BITMAPINFOHEADER Format() const override { return m_format; }

    bool Encode(const BYTE* dib, std::vector<std::uint8_t>& out, bool& keyFrame) override
    {
        // The DIB runs bottom-up: read from its last row with a negative stride.
        const int stride = static_cast<int>(DibRowBytes(m_input.biWidth, m_input.biBitCount));
        const int inputHeight = std::abs(m_input.biHeight);
        const uint8_t* top = dib + static_cast<std::ptrdiff_t>(inputHeight - 1) * stride;
        const uint8_t* planes[] = {top};
        const int strides[] = {-stride};
        if (av_frame_make_writable(m_frame) < 0 ||
            sws_scale(m_scale, planes, strides, 0, m_codec->height, m_frame->data, m_frame->linesize) <= 0)
            return false;
        m_frame->pts = m_pts++;
        if (avcodec_send_frame(m_codec, m_frame) < 0 || avcodec_receive_packet(m_codec, m_packet) < 0)
            return false;
        out.assign(m_packet->data, m_packet->data + m_packet->size);
        keyFrame = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(m_packet);
        return true;
    }

private:
    MsVideo1Encoder() = default;
    BITMAPINFOHEADER m_input{};
    BITMAPINFOHEADER m_format{};
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    std::int64_t m_pts = 0;
};

}  // namespace

std::unique_ptr<FrameEncoder> FrameEncoder::Create(DWORD handler, const BITMAPINFOHEADER& input, int keyFrameEvery)
{
    if (handler == 0 || handler == MAKEFOURCC('D', 'I', 'B', ' '))
        return std::make_unique<RawEncoder>(input);
    if (handler == kHandlerMsVideo1 || handler == MAKEFOURCC('m', 's', 'v', 'c') || handler == MAKEFOURCC('C', 'R', 'A', 'M'))
        return MsVideo1Encoder::Make(input, keyFrameEvery);
    return nullptr;
}

}  // namespace framewick
