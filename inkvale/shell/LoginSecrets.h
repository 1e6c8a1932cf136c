#pragma once
// The kept login passwords, in the desktop's secret service (the keyring of the user's
// session), one per product and login id. They are never written to "client.yol" or
// the log. Without a secret service nothing is kept: KeepPassword does nothing and
// KeptPassword gives an empty text, so the password field starts empty.
#include <string>

// Keeps `password` for `loginId` of `product` (the id compared without regard to case);
// an empty password forgets the kept one. Whether the secret service took it.
bool KeepPassword(const std::wstring& product, const std::wstring& loginId, const std::wstring& password);
// The password kept for `loginId` of `product`; empty when none is kept or there is no
// secret service.
std::wstring KeptPassword(const std::wstring& product, const std::wstring& loginId);
