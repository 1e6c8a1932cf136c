#pragma once
// One direction of SEED encryption in CBC or CFB mode over OpenSSL's legacy provider,
// which is loaded into a library context of this module only.
#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/WinTypes.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_cipher_st EVP_CIPHER;

namespace cipherwell {

using SeedKey = std::array<BYTE, 16>;

// The key setting (see Cipherwell.h), or nothing when it is missing or invalid.
std::optional<SeedKey> ReadKeySetting();

class CSeedCipher {
public:
    static constexpr int kBlock = 16;
    enum class Mode { Cbc = 0, Cfb = 1 };

    // Null when SEED is not available.
    static std::unique_ptr<CSeedCipher> Create(bool encrypt, Mode mode, const SeedKey& key);
    ~CSeedCipher();
    CSeedCipher(const CSeedCipher&) = delete;
    CSeedCipher& operator=(const CSeedCipher&) = delete;

    int Encrypt(const BYTE* in, int inLength, BYTE* out);
    int Decrypt(const BYTE* in, int inLength, BYTE* out);

private:
    CSeedCipher(bool encrypt, Mode mode, const SeedKey& key, EVP_CIPHER* cipher, EVP_CIPHER_CTX* context);
    int Run(const BYTE* iv, const BYTE* in, int inLength, BYTE* out);

    const bool m_encrypt;
    const Mode m_mode;
    const SeedKey m_key;
    EVP_CIPHER* m_cipher;
    EVP_CIPHER_CTX* m_context;
    std::mutex m_lock;  // one message at a time per object
};

}  // namespace cipherwell
