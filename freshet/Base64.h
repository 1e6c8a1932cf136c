#pragma once
// Base64 of the updater: the launch payload and the HTTP proxy's basic authorisation.
// Alphabet and fill character of RFC 4648. Decoding skips white space (bytes 7 to 13
// and the blank) and stops at the first other character outside the alphabet.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class Base64Coder {
public:
    Base64Coder() = default;
    virtual ~Base64Coder() = default;

    // Encoding: bytes (or a zero-terminated text) in, EncodedMessage() out.
    virtual void Encode(const char* text);
    virtual void Encode(const BYTE* data, std::size_t size);
    // Decoding: a text in, DecodedMessage() out, followed by zero bytes so that a
    // decoded text reads as zero-terminated.
    virtual void Decode(const char* text);
    virtual void Decode(const BYTE* text, std::size_t size);
    virtual const BYTE* DecodedMessage() const;
    virtual const char* EncodedMessage() const;

    // Bytes produced by the last decode (fill characters not counted) and characters
    // of the last encoding.
    std::size_t DecodedLength() const { return m_byteUsed; }
    std::size_t EncodedLength() const { return m_textUsed; }

    // Convenience forms.
    static std::string EncodeText(std::string_view bytes);
    static std::string DecodeText(std::string_view text);

protected:
    // A buffer that must hold n bytes grows to the next multiple of 4096 above n,
    // zero-filled; one that is large enough already is only cleared.
    virtual void AllocTextBuffer(std::size_t n);
    virtual void AllocByteBuffer(std::size_t n);
    virtual void CopyTextWithoutSpace(const BYTE* text, std::size_t size);
    virtual void CopyBytes(const BYTE* data, std::size_t size);
    virtual void EncodeGroup(const BYTE* in, std::size_t count, char* out);
    virtual std::size_t DecodeGroup(const char* in, std::size_t count, BYTE* out);
    virtual void SplitGroup(const BYTE in[3], BYTE sextets[4]);
    virtual void JoinGroup(const BYTE sextets[4], BYTE out[3]);
    virtual bool IsWhiteSpace(BYTE c) const;

private:
    std::vector<BYTE> m_bytes;  // encoding input, decoding output
    std::vector<char> m_text;   // encoding output, decoding input
    std::size_t m_byteUsed = 0;
    std::size_t m_textUsed = 0;
};
