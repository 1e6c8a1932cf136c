#pragma once
// The geometry board's user list: one record per user board of the class, each with
// its documents, in the order the boards were added. Ids compare without regard to
// letter case. Every operation holds the list lock for its whole run; the lock is
// re-entrant, so an operation may run inside another holder of it on the same thread.
//
// Records are kept at fixed addresses: a pointer to one stays valid until that record
// is removed.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "planiform/BoardDocs.h"
#include "platform/WinTypes.h"

struct stGGB_USER {
    GGBDocList documents;      // the user's documents, in the order they were added
    std::wstring userId;       // for the common board the owner's id
    std::wstring boardName;    // the user id for a member's board, else the board's id
    std::wstring displayName;  // shown in discussion mode; the user id when none was given
    int active = 0;            // 1 on the active user's record

    const std::wstring& GetUserID() const { return userId; }
    const std::wstring& GetBoardName() const { return boardName; }
};

class CUserMngr {
public:
    // 0 when a record with the user id exists; else appends an inactive record with no
    // documents (display name = user id when `displayName` is null) and gives 1.
    int AddUser(const std::wstring& userId, const std::wstring& boardName, const wchar_t* displayName);
    // Removes the first record with the user id, with its documents.
    void RemoveAtUser(const std::wstring& userId);
    // Makes every record with the user id active and all others inactive; FALSE (and
    // no record active) when none has the id.
    BOOL SetActiveUser(const std::wstring& userId);
    stGGB_USER* GetActiveUser();
    stGGB_USER* FindUserBoard(const std::wstring& userId, const std::wstring& boardName);
    BOOL FindUser(const std::wstring& userId);
    void RemoveAllUsers();

    // The records in list order (for filling lists).
    int GetCount();
    stGGB_USER* GetAt(int index);

    // TRUE while an operation holds the lock.
    BOOL IsBusy() const { return m_busy; }

private:
    class Hold;

    std::vector<std::unique_ptr<stGGB_USER>> m_users;
    std::recursive_mutex m_lock;
    int m_busy = 0;
};
