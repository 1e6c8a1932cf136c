#include "kits/cipherwell/Cipherwell.h"

#include "kits/cipherwell/SeedCipher.h"

using cipherwell::CSeedCipher;

void* Cipherwell_Create(int encrypt, int method)
{
    if (method != 0 && method != 1)
        return nullptr;
    const auto key = cipherwell::ReadKeySetting();
    if (!key)
        return nullptr;
    return CSeedCipher::Create(encrypt != 0, static_cast<CSeedCipher::Mode>(method), *key).release();
}

int Cipherwell_EncryptData(void* handle, const BYTE* in, int inLength, BYTE* out)
{
    return handle ? static_cast<CSeedCipher*>(handle)->Encrypt(in, inLength, out) : -1;
}

int Cipherwell_DecryptData(void* handle, const BYTE* in, int inLength, BYTE* out, int reserved)
{
    if (!handle || reserved != 0)
        return -1;
    return static_cast<CSeedCipher*>(handle)->Decrypt(in, inLength, out);
}

void Cipherwell_Delete(void* handle)
{
    delete static_cast<CSeedCipher*>(handle);
}
