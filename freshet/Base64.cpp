#include "freshet/Base64.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kFill = '=';
constexpr BYTE kInvalid = 0xFF;

// Built once per process; static initialisation of a constexpr table is thread-safe.
constexpr std::array<BYTE, 256> MakeDecodeTable()
{
    std::array<BYTE, 256> table{};
    for (auto& v : table)
        v = kInvalid;
    for (BYTE i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    table[static_cast<unsigned char>(kFill)] = 0;
    return table;
}
constexpr std::array<BYTE, 256> kDecode = MakeDecodeTable();

std::size_t BufferSizeFor(std::size_t n) { return (n / 4096 + 1) * 4096; }

template <typename T>
void Prepare(std::vector<T>& buffer, std::size_t n)
{
    if (buffer.size() > n)
        std::memset(buffer.data(), 0, buffer.size() * sizeof(T));
    else
        buffer.assign(BufferSizeFor(n), T{});
}

}  // namespace

void Base64Coder::AllocTextBuffer(std::size_t n) { Prepare(m_text, n); }
void Base64Coder::AllocByteBuffer(std::size_t n) { Prepare(m_bytes, n); }

bool Base64Coder::IsWhiteSpace(BYTE c) const { return (c >= 7 && c <= 13) || c == ' '; }

void Base64Coder::CopyTextWithoutSpace(const BYTE* text, std::size_t size)
{
    AllocTextBuffer(size);
    m_textUsed = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (!IsWhiteSpace(text[i]))
            m_text[m_textUsed++] = static_cast<char>(text[i]);
}

void Base64Coder::CopyBytes(const BYTE* data, std::size_t size)
{
    AllocByteBuffer(size);
    if (size)
        std::memcpy(m_bytes.data(), data, size);
    m_byteUsed = size;
}

void Base64Coder::SplitGroup(const BYTE in[3], BYTE sextets[4])
{
    sextets[0] = static_cast<BYTE>(in[0] >> 2);
    sextets[1] = static_cast<BYTE>(((in[0] & 0x03) << 4) | (in[1] >> 4));
    sextets[2] = static_cast<BYTE>(((in[1] & 0x0F) << 2) | (in[2] >> 6));
    sextets[3] = static_cast<BYTE>(in[2] & 0x3F);
}

void Base64Coder::JoinGroup(const BYTE sextets[4], BYTE out[3])
{
    out[0] = static_cast<BYTE>((sextets[0] << 2) | (sextets[1] >> 4));
    out[1] = static_cast<BYTE>(((sextets[1] & 0x0F) << 4) | (sextets[2] >> 2));
    out[2] = static_cast<BYTE>(((sextets[2] & 0x03) << 6) | sextets[3]);
}

void Base64Coder::EncodeGroup(const BYTE* in, std::size_t count, char* out)
{
    BYTE group[3] = {};
    std::memcpy(group, in, count);
    BYTE sextets[4];
    SplitGroup(group, sextets);
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = i <= count ? kAlphabet[sextets[i]] : kFill;
}

std::size_t Base64Coder::DecodeGroup(const char* in, std::size_t count, BYTE* out)
{
    BYTE sextets[4] = {};
    std::size_t fills = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sextets[i] = kDecode[static_cast<unsigned char>(in[i])];
        if (in[i] == kFill)
            ++fills;
    }
    BYTE bytes[3];
    JoinGroup(sextets, bytes);
    // Four characters give three bytes, a shorter last group as many whole bytes as
    // its bits make; fill characters count as zero bits and add no length.
    const std::size_t made = count == 4 ? 3 : (count * 6) / 8;
    std::memcpy(out, bytes, made);
    return made > fills ? made - fills : 0;
}

void Base64Coder::Encode(const char* text)
{
    Encode(reinterpret_cast<const BYTE*>(text ? text : ""), text ? std::strlen(text) : 0);
}

void Base64Coder::Encode(const BYTE* data, std::size_t size)
{
    CopyBytes(data, size);
    const std::size_t out = (size + 2) / 3 * 4;
    AllocTextBuffer(out);
    m_textUsed = 0;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t count = size - i < 3 ? size - i : 3;
        EncodeGroup(m_bytes.data() + i, count, m_text.data() + m_textUsed);
        m_textUsed += 4;
    }
}

void Base64Coder::Decode(const char* text)
{
    Decode(reinterpret_cast<const BYTE*>(text ? text : ""), text ? std::strlen(text) : 0);
}

void Base64Coder::Decode(const BYTE* text, std::size_t size)
{
    CopyTextWithoutSpace(text, size);
    // Characters outside the alphabet end the text.
    std::size_t length = 0;
    while (length < m_textUsed && kDecode[static_cast<unsigned char>(m_text[length])] != kInvalid)
        ++length;
    AllocByteBuffer(length / 4 * 3 + 3);
    m_byteUsed = 0;
    std::size_t written = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        const std::size_t count = length - i < 4 ? length - i : 4;
        const std::size_t made = DecodeGroup(m_text.data() + i, count, m_bytes.data() + written);
        written += count == 4 ? 3 : (count * 6) / 8;
        m_byteUsed = written - ((count == 4 ? 3 : (count * 6) / 8) - made);
    }
}

const BYTE* Base64Coder::DecodedMessage() const
{
    static const BYTE empty[1] = {0};
    return m_bytes.empty() ? empty : m_bytes.data();
}

const char* Base64Coder::EncodedMessage() const { return m_text.empty() ? "" : m_text.data(); }

std::string Base64Coder::EncodeText(std::string_view bytes)
{
    Base64Coder coder;
    coder.Encode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    return std::string(coder.EncodedMessage(), coder.EncodedLength());
}

std::string Base64Coder::DecodeText(std::string_view text)
{
    Base64Coder coder;
    coder.Decode(reinterpret_cast<const BYTE*>(text.data()), text.size());
    return std::string(reinterpret_cast<const char*>(coder.DecodedMessage()), coder.DecodedLength());
}
