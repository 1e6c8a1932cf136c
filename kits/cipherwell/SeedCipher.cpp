#include "kits/cipherwell/SeedCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <cwctype>
#include <string>

#include "platform/Profile.h"
#include "platform/SpecialFolders.h"

namespace cipherwell {
namespace {

// SEED lives in OpenSSL's legacy provider. It is loaded, with the default provider
// beside it, into a library context of its own so that the rest of the process keeps
// OpenSSL's defaults.
// The context and its providers are released at exit, before OpenSSL's own cleanup
// (which was registered first, when the context was made).
class SeedLibraryContext {
public:
    SeedLibraryContext() : m_context(OSSL_LIB_CTX_new())
    {
        if (!m_context)
            return;
        m_legacy = OSSL_PROVIDER_load(m_context, "legacy");
        m_default = OSSL_PROVIDER_load(m_context, "default");
        if (!m_legacy || !m_default)
            Release();
    }
    ~SeedLibraryContext() { Release(); }
    SeedLibraryContext(const SeedLibraryContext&) = delete;
    SeedLibraryContext& operator=(const SeedLibraryContext&) = delete;
    OSSL_LIB_CTX* Get() const { return m_context; }

private:
    void Release()
    {
        if (m_default)
            OSSL_PROVIDER_unload(m_default);
        if (m_legacy)
            OSSL_PROVIDER_unload(m_legacy);
        if (m_context)
            OSSL_LIB_CTX_free(m_context);
        m_default = m_legacy = nullptr;
        m_context = nullptr;
    }

    OSSL_LIB_CTX* m_context;
    OSSL_PROVIDER* m_legacy = nullptr;
    OSSL_PROVIDER* m_default = nullptr;
};

OSSL_LIB_CTX* SeedLibrary()
{
    static const SeedLibraryContext library;
    return library.Get();
}

int HexValue(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return ch >= L'a' && ch <= L'f' ? ch - L'a' + 10 : -1;
}

}  // namespace

std::optional<SeedKey> ReadKeySetting()
{
    const std::wstring file = platform::SpecialFolderW(platform::Folder::CommonSettings) + L"/Cipherwell/cipherwell.ini";
    const std::wstring hex = platform::ReadProfileString(file, L"SEED", L"Key");
    if (hex.size() != 2 * std::tuple_size_v<SeedKey>)
        return std::nullopt;
    SeedKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key[i] = static_cast<BYTE>(high * 16 + low);
    }
    return key;
}

std::unique_ptr<CSeedCipher> CSeedCipher::Create(bool encrypt, Mode mode, const SeedKey& key)
{
    OSSL_LIB_CTX* library = SeedLibrary();
    if (!library)
        return nullptr;
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(library, mode == Mode::Cbc ? "SEED-CBC" : "SEED-CFB", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!cipher || !context) {
        EVP_CIPHER_free(cipher);
        EVP_CIPHER_CTX_free(context);
        return nullptr;
    }
    return std::unique_ptr<CSeedCipher>(new CSeedCipher(encrypt, mode, key, cipher, context));
}

CSeedCipher::CSeedCipher(bool encrypt, Mode mode, const SeedKey& key, EVP_CIPHER* cipher, EVP_CIPHER_CTX* context)
    : m_encrypt(encrypt), m_mode(mode), m_key(key), m_cipher(cipher), m_context(context)
{
}

CSeedCipher::~CSeedCipher()
{
    EVP_CIPHER_CTX_free(m_context);
    EVP_CIPHER_free(m_cipher);
}

int CSeedCipher::Run(const BYTE* iv, const BYTE* in, int inLength, BYTE* out)
{
    if (EVP_CipherInit_ex2(m_context, m_cipher, m_key.data(), iv, m_encrypt ? 1 : 0, nullptr) != 1)
        return -1;
    EVP_CIPHER_CTX_set_padding(m_context, m_mode == Mode::Cbc ? 1 : 0);
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(m_context, out, &written, in, inLength) != 1 ||
        EVP_CipherFinal_ex(m_context, out + written, &last) != 1)
        return -1;
    return written + last;
}

int CSeedCipher::Encrypt(const BYTE* in, int inLength, BYTE* out)
{
    if (!m_encrypt || inLength < 0 || (inLength > 0 && !in) || !out)
        return -1;
    std::lock_guard lock(m_lock);
    if (RAND_bytes_ex(SeedLibrary(), out, kBlock, 0) != 1)
        return -1;
    const int length = Run(out, in, inLength, out + kBlock);
    return length < 0 ? -1 : kBlock + length;
}

int CSeedCipher::Decrypt(const BYTE* in, int inLength, BYTE* out)
{
    if (m_encrypt || !in || !out || inLength < kBlock)
        return -1;
    if (m_mode == Mode::Cbc && (inLength < 2 * kBlock || inLength % kBlock != 0))
        return -1;
    std::lock_guard lock(m_lock);
    return Run(in, in + kBlock, inLength - kBlock, out);
}

}  // namespace cipherwell
