#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kits/cipherwell/Cipherwell.h"
#include "testing/TestFolder.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}
std::string ToHex(const BYTE* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

// Each test gets its own all-users data folder, so the key setting is its own.
class Cipherwell : public ::testing::Test {
protected:
    void SetUp() override { setenv("VARSK_COMMON_APPDATA", m_data.Path().c_str(), 1); }
    void TearDown() override { unsetenv("VARSK_COMMON_APPDATA"); }

    void SetKey(const std::string& value)
    {
        std::filesystem::create_directories(m_data / "Cipherwell");
        TestFolder::Write(m_data / "Cipherwell" / "cipherwell.ini", "[SEED]\nKey=" + value + "\n");
    }
    std::string RunOpenssl(const std::string& args, const Bytes& input)
    {
        TestFolder::Write(m_data / "in.bin", std::string(input.begin(), input.end()));
        const std::string command = "openssl enc " + args + " -provider legacy -provider default -in '" +
                                    (m_data / "in.bin").string() + "' -out '" + (m_data / "out.bin").string() +
                                    "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return "<openssl failed>";
        return TestFolder::Read(m_data / "out.bin");
    }

    TestFolder m_data;
};

struct Handle {
    void* h;
    explicit Handle(void* handle) : h(handle) {}
    ~Handle() { Cipherwell_Delete(h); }
};

TEST_F(Cipherwell, BlockCipherMatchesThePublishedSeedVectors)
{
    // Method 1 decrypts C1 with the keystream SEED(IV); an IV of the plaintext block and
    // a zero C1 therefore give the plain SEED encryption of that block.
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } vectors[] = {
        {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f", "5ebac6e0054e166819aff1cc6d346cdb"},
        {"000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000", "c11f22f20140505084483597e4370f43"},
        {"4706480851E61BE85D74BFB3FD956185", "83a2f8a288641fb9a4e9a5cc2f131c7d", "ee54d13ebcae706d226bc3142cd40d4a"},
        {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7", "9b9b7bfcd1813cb95d0b3618f40f5122"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key);
        SetKey(v.key);
        Handle decrypt(Cipherwell_Create(0, 1));
        ASSERT_NE(decrypt.h, nullptr);
        Bytes input = FromHex(v.plain);
        input.resize(32, 0);
        BYTE out[32] = {};
        ASSERT_EQ(Cipherwell_DecryptData(decrypt.h, input.data(), 32, out, 0), 16);
        EXPECT_EQ(ToHex(out, 16), v.cipher);
    }
}

TEST_F(Cipherwell, BothMethodsRoundTripAndAgreeWithTheOpensslCommand)
{
    const std::string key = "0123456789abcdeffedcba9876543210";
    SetKey(key);
    const struct {
        int method;
        const char* opensslCipher;
    } methods[] = {{0, "-seed-cbc"}, {1, "-seed-cfb"}};
    for (const auto& m : methods) {
        Handle encrypt(Cipherwell_Create(1, m.method));
        Handle decrypt(Cipherwell_Create(0, m.method));
        ASSERT_TRUE(encrypt.h && decrypt.h);
        for (int size : {0, 1, 15, 16, 17, 1000, 38408}) {
            SCOPED_TRACE("method " + std::to_string(m.method) + ", " + std::to_string(size) + " bytes");
            Bytes plain(static_cast<std::size_t>(size));
            for (int i = 0; i < size; ++i)
                plain[static_cast<std::size_t>(i)] = static_cast<BYTE>(i * 7 + 3);
            Bytes sealed(plain.size() + CIPHERWELL_MAX_OVERHEAD);
            const int sealedSize = Cipherwell_EncryptData(encrypt.h, plain.data(), size, sealed.data());
            EXPECT_EQ(sealedSize, m.method == 0 ? 16 + 16 * (size / 16 + 1) : 16 + size);
            ASSERT_GT(sealedSize, 0);
            sealed.resize(static_cast<std::size_t>(sealedSize));

            Bytes opened(sealed.size());
            ASSERT_EQ(Cipherwell_DecryptData(decrypt.h, sealed.data(), sealedSize, opened.data(), 0), size);
            opened.resize(static_cast<std::size_t>(size));
            EXPECT_EQ(opened, plain);

            // The same text never gives the same bytes twice: every message has its own IV.
            Bytes again(plain.size() + CIPHERWELL_MAX_OVERHEAD);
            Cipherwell_EncryptData(encrypt.h, plain.data(), size, again.data());
            EXPECT_NE(ToHex(again.data(), 16), ToHex(sealed.data(), 16));

            if (size == 0 || size > 1000)
                continue;
            const std::string iv = ToHex(sealed.data(), 16);
            EXPECT_EQ(RunOpenssl(std::string("-d ") + m.opensslCipher + " -K " + key + " -iv " + iv,
                                 Bytes(sealed.begin() + 16, sealed.end())),
                      std::string(plain.begin(), plain.end()));
            // And what the openssl command encrypts, with the IV in front, opens here.
            const std::string theirs =
                RunOpenssl(std::string("-e ") + m.opensslCipher + " -K " + key + " -iv " + iv, plain);
            Bytes framed(sealed.begin(), sealed.begin() + 16);
            framed.insert(framed.end(), theirs.begin(), theirs.end());
            Bytes theirsOpened(framed.size());
            ASSERT_EQ(Cipherwell_DecryptData(decrypt.h, framed.data(), static_cast<int>(framed.size()),
                                             theirsOpened.data(), 0),
                      size);
            EXPECT_EQ(Bytes(theirsOpened.begin(), theirsOpened.begin() + size), plain);
        }
    }
}

TEST_F(Cipherwell, RefusesWhatItCannotDoSafely)
{
    {
        SCOPED_TRACE("no key setting");
        EXPECT_EQ(Cipherwell_Create(1, 0), nullptr);
    }
    for (const char* badKey : {"", "0123456789abcdef", "0123456789abcdeffedcba987654321", "0123456789abcdeffedcba987654321g"}) {
        SCOPED_TRACE(badKey);
        SetKey(badKey);
        EXPECT_EQ(Cipherwell_Create(1, 0), nullptr);
    }
    SetKey("0123456789abcdeffedcba9876543210");
    EXPECT_EQ(Cipherwell_Create(1, 2), nullptr);
    EXPECT_EQ(Cipherwell_Create(1, -1), nullptr);

    Handle encrypt(Cipherwell_Create(1, 0));
    Handle decrypt(Cipherwell_Create(0, 0));
    ASSERT_TRUE(encrypt.h && decrypt.h);
    BYTE in[64] = {1, 2, 3};
    BYTE out[96] = {};
    EXPECT_EQ(Cipherwell_EncryptData(decrypt.h, in, 3, out), -1);
    EXPECT_EQ(Cipherwell_DecryptData(encrypt.h, in, 32, out, 0), -1);
    EXPECT_EQ(Cipherwell_EncryptData(nullptr, in, 3, out), -1);
    const int sealed = Cipherwell_EncryptData(encrypt.h, in, 3, out);
    ASSERT_EQ(sealed, 32);
    EXPECT_EQ(Cipherwell_DecryptData(decrypt.h, out, sealed, in, 1), -1);  // reserved must be 0
    EXPECT_EQ(Cipherwell_DecryptData(decrypt.h, out, sealed - 1, in, 0), -1);  // not whole blocks
    EXPECT_EQ(Cipherwell_DecryptData(decrypt.h, out, 16, in, 0), -1);  // an IV and nothing else
    out[15] ^= 0x5A;  // the IV's last byte flips the last padding byte: 0x0D becomes 0x57
    EXPECT_EQ(Cipherwell_DecryptData(decrypt.h, out, sealed, in, 0), -1);
    Cipherwell_Delete(nullptr);
}

}  // namespace
