#pragma once
// The kept login password, in the desktop's secret service (the keyring of the user's
// session): one per product, the last one entered, with the login id it was entered
// for. Several people may log in on one computer account; no one's password is kept
// once another has logged in, so the list of ids offers nobody else's. It is never
// written to "client.yol" or
// the log. Without a secret service nothing is kept: KeepPassword does nothing and
// KeptPassword gives an empty text, so the password field starts empty. A session
// without a bus is not asked at all and nothing is logged; a secret service that is
// asked and fails is logged.
#include <functional>
#include <string>

class QObject;

// Keeps `password` for `loginId` of `product` (the id compared without regard to case)
// in place of the password kept for the product before, whoever's it was; an empty
// password forgets the kept one when it is `loginId`'s. Whether the secret service took
// it.
bool KeepPassword(const std::wstring& product, const std::wstring& loginId, const std::wstring& password);
// The password kept for `loginId` of `product`; empty when it is not the last one kept
// or there is no secret service.
std::wstring KeptPassword(const std::wstring& product, const std::wstring& loginId);

// The same, off the calling thread: a secret service may take its time (an unlock prompt
// waits for the user), and the window that asks stays usable meanwhile. Both run on one
// worker thread, in the order asked: a password kept at a login is there for the next
// question. `done` runs on the program's UI thread with the password, unless `receiver`
// has gone by then.
void KeptPasswordLater(const std::wstring& product, const std::wstring& loginId, QObject* receiver,
                       std::function<void(const std::wstring& password)> done);
// Keeps the password off the calling thread; the store goes on after the window that
// asked has closed (a failure is logged). `done`, when given, runs on the program's UI
// thread with whether the secret service took it; it must not hold a window that may
// have gone by then. At the program's end a store under way is waited for.
void KeepPasswordLater(const std::wstring& product, const std::wstring& loginId, const std::wstring& password,
                       std::function<void(bool kept)> done = {});
