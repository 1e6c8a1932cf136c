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

bool DigestOf(int fd, std::uint64_t& size, std::string& sha256)
{
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        errno = ENOMEM;
        return false;
    }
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
        EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        errno = EIO;
        return false;
    }
    static const char hex[] = "0123456789abcdef";
    sha256.clear();
    for (unsigned int k = 0; k < length; ++k) {
        sha256 += hex[digest[k] >> 4];
        sha256 += hex[digest[k] & 15];
    }
    size = at;
    return true;
}
