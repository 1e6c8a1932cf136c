#include "freshet/ArchiveSeal.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

bool ArchiveSeal::IsSha256Text(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

Sha256Digest::Sha256Digest() : m_context(EVP_MD_CTX_new()), m_failed(false)
{
    auto* context = static_cast<EVP_MD_CTX*>(m_context);
    m_failed = !context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1;
}

Sha256Digest::~Sha256Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context)); }

bool Sha256Digest::Add(const void* data, std::size_t size)
{
    m_failed = m_failed || EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data, size) != 1;
    return !m_failed;
}

std::string Sha256Digest::Text()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_failed || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), digest, &length) != 1) {
        m_failed = true;
        return {};
    }
    m_failed = true;  // finished: nothing more is added
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int k = 0; k < length; ++k) {
        text += hex[digest[k] >> 4];
        text += hex[digest[k] & 15];
    }
    return text;
}

bool DigestOf(int fd, std::uint64_t& size, std::string& sha256)
{
    Sha256Digest digest;
    std::vector<unsigned char> block(1 << 20);
    std::uint64_t at = 0;
    while (true) {
        const ssize_t n = ::pread(fd, block.data(), block.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!digest.Add(block.data(), static_cast<std::size_t>(n))) {
            errno = ENOMEM;
            return false;
        }
        at += static_cast<std::uint64_t>(n);
    }
    sha256 = digest.Text();
    if (sha256.empty()) {
        errno = EIO;
        return false;
    }
    size = at;
    return true;
}
