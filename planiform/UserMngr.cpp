#include "planiform/UserMngr.h"

#include <algorithm>

#include "platform/PathText.h"

// Holds the list lock and the busy flag for one operation; an operation that runs
// inside another leaves the flag to the outer one.
class CUserMngr::Hold {
public:
    explicit Hold(CUserMngr& list) : m_list(list), m_guard(list.m_lock), m_outer(list.m_busy == 0)
    {
        m_list.m_busy = 1;
    }
    ~Hold()
    {
        if (m_outer)
            m_list.m_busy = 0;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CUserMngr& m_list;
    std::lock_guard<std::recursive_mutex> m_guard;
    const bool m_outer;
};

int CUserMngr::AddUser(const std::wstring& userId, const std::wstring& boardName, const wchar_t* displayName)
{
    Hold hold(*this);
    if (FindUser(userId))
        return 0;
    auto user = std::make_unique<stGGB_USER>();
    user->userId = userId;
    user->boardName = boardName;
    user->displayName = displayName ? std::wstring(displayName) : userId;
    m_users.push_back(std::move(user));
    return 1;
}

void CUserMngr::RemoveAtUser(const std::wstring& userId)
{
    Hold hold(*this);
    const auto found = std::find_if(m_users.begin(), m_users.end(), [&](const auto& user) {
        return platform::EqualNoCase(user->userId, userId);
    });
    if (found != m_users.end())
        m_users.erase(found);
}

BOOL CUserMngr::SetActiveUser(const std::wstring& userId)
{
    Hold hold(*this);
    BOOL matched = FALSE;
    for (const auto& user : m_users) {
        user->active = platform::EqualNoCase(user->userId, userId) ? 1 : 0;
        matched |= user->active;
    }
    return matched;
}

stGGB_USER* CUserMngr::GetActiveUser()
{
    Hold hold(*this);
    const auto found = std::find_if(m_users.begin(), m_users.end(), [](const auto& user) { return user->active; });
    return found == m_users.end() ? nullptr : found->get();
}

stGGB_USER* CUserMngr::FindUserBoard(const std::wstring& userId, const std::wstring& boardName)
{
    Hold hold(*this);
    const auto found = std::find_if(m_users.begin(), m_users.end(), [&](const auto& user) {
        return platform::EqualNoCase(user->userId, userId) && platform::EqualNoCase(user->boardName, boardName);
    });
    return found == m_users.end() ? nullptr : found->get();
}

BOOL CUserMngr::FindUser(const std::wstring& userId)
{
    Hold hold(*this);
    return std::any_of(m_users.begin(), m_users.end(),
                       [&](const auto& user) { return platform::EqualNoCase(user->userId, userId); });
}

void CUserMngr::RemoveAllUsers()
{
    Hold hold(*this);
    m_users.clear();
}

int CUserMngr::GetCount()
{
    Hold hold(*this);
    return static_cast<int>(m_users.size());
}

stGGB_USER* CUserMngr::GetAt(int index)
{
    Hold hold(*this);
    if (index < 0 || static_cast<std::size_t>(index) >= m_users.size())
        return nullptr;
    return m_users[static_cast<std::size_t>(index)].get();
}
