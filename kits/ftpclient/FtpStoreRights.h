#pragma once
// What a store (PutFile, ReplaceFile, RenameRemoteFile) sends, the right each command
// needs (pyftpdlib's letters), and what the store does when the server refuses it for
// the account (550, 553 in words of rights) or does not offer it (500, 502, 504). Each
// row is a case of FtpStoreRightsTest.EachRefusedCommandOrMissingRightEndsAsItsRowSays.
// SetAside and RemoveAside take the name's lock and look the name up as a rename does;
// RemoveAside then lists the name and what is aside (CWD, LIST) to see that both hold
// files of the caller's form, and removes (DELE, RMD) what is aside; it fails when the
// server refuses any of that.
//
//   command  what for                          right  refused (550 or 502, in any words)
//   SIZE     look the name up; confirm sizes;  l      the name is looked up by MDTM, MLST
//            find a lock's holder file                 and a listing; sizes come from the
//                                                      listing
//   MDTM     look the name up; a stamp's time  l      looked up by MLST and a listing; no time
//   MLST     look the name up (its refusal     l      looked up by a listing
//            counts as "no such name" only
//            while MLST of the folder answers)
//   LIST     look the name up; listed sizes    l      MLSD instead
//   MLSD     as LIST                           l      LIST alone; all refused (no `l`, or `w`
//                                                      alone), or no listing read whole:
//                                                      whether the name is free cannot be
//                                                      told, so the store and the rename
//                                                      fail, said, sending nothing
//   STOR     the part file; the lock's mark    w      the store fails and says so; no part
//            and its holder's file                     file was made, and none is spoken of
//   MKD      take the name's lock              m      stored without the lock, noted
//   CWD      not sent by a store or a rename   e      (a lock is looked up as any name is)
//   RETR     read a lock's mark; read the      r      the lock is told this holder's by the
//            stored file back                          file in it whose name carries its
//                                                      token; the file by its size; both noted
//   DELE     remove the mark, the part file    d      stored without the lock (its mark
//            (asked first of a name not there)         could not be removed), noted; a part
//                                                      that cannot go stays, noted
//   RMD      remove the lock (asked first)     d      stored without the lock, noted
//   RNFR     give the part file its name       f      stored under the name directly, noted;
//                                                      later stores of the account on that
//                                                      server go directly, making no part
//                                                      file it may not remove
//   RNTO     as RNFR                           f      as RNFR
#include <string>

#include "kits/ftpclient/FtpCommands.h"

namespace kits::ftpdetail {

// Whether the server will not do a command for this account at all: a refusal of its
// rights, or a command it does not offer (500, 502, 504).
inline bool Refusal(const std::string& reply)
{
    return PermissionRefusal(reply) || reply.rfind("500", 0) == 0 || reply.rfind("502", 0) == 0 ||
           reply.rfind("504", 0) == 0;
}

}  // namespace kits::ftpdetail
