#pragma once
// The SEED cipher module: payload encryption for the frame layer.
//
// Methods (SEED_METHOD):
//   0  SEED in CBC mode with PKCS#7 padding: the output is a fresh random 16-byte IV
//      followed by the padded ciphertext (16 + 16 * (n / 16 + 1) bytes for n bytes).
//   1  SEED in CFB mode (128-bit feedback), no padding: a fresh random 16-byte IV
//      followed by n bytes of ciphertext.
// The 128-bit key is a setting: 32 hexadecimal digits under key "Key" of section
// "SEED" in "Cipherwell/cipherwell.ini" of the all-users data folder. There is no
// built-in key: without a valid setting Cipherwell_Create fails.
// Both ends must use the same method and key. The payload is kept secret, but not
// protected against changes on the way (there is no message authentication).
#include "platform/WinTypes.h"

// Output room that encryption may add to its input.
constexpr int CIPHERWELL_MAX_OVERHEAD = 32;

extern "C" {

// A cipher object for one direction: `encrypt` 1 encrypts, 0 decrypts. Null when the
// method is unknown or the key setting is missing or invalid.
SUITE_EXPORT void* Cipherwell_Create(int encrypt, int method);
// Encrypts `inLength` bytes into `out`, which must hold inLength +
// CIPHERWELL_MAX_OVERHEAD bytes. Returns the output length, or -1.
SUITE_EXPORT int Cipherwell_EncryptData(void* handle, const BYTE* in, int inLength, BYTE* out);
// Decrypts into `out`, which must hold `inLength` bytes. Returns the plaintext
// length, or -1 for input that this method and key did not produce. `reserved` must be 0.
SUITE_EXPORT int Cipherwell_DecryptData(void* handle, const BYTE* in, int inLength, BYTE* out, int reserved);
SUITE_EXPORT void Cipherwell_Delete(void* handle);

}
