#pragma once
// What the answer sheet looks up in the library state: a question and the member's
// working answer row by question number (the first one, in list order).
#include <algorithm>

#include "markscan/MarkscanState.h"

inline const stESTIMATE_DETAILtag* FindQuestion(const CMarkscanState& state, int number)
{
    const auto& list = state.m_questions;
    const auto it = std::find_if(list.begin(), list.end(), [number](const auto& q) { return q.sort == number; });
    return it == list.end() ? nullptr : &*it;
}

inline stESTIMATE_DETAILtag* FindQuestion(CMarkscanState& state, int number)
{
    return const_cast<stESTIMATE_DETAILtag*>(FindQuestion(static_cast<const CMarkscanState&>(state), number));
}

inline const stESTIMATE_RESULTtag* FindTaskResult(const CMarkscanState& state, int number)
{
    const auto& list = state.m_taskResults;
    const auto it = std::find_if(list.begin(), list.end(), [number](const auto& r) { return r.sort == number; });
    return it == list.end() ? nullptr : &*it;
}

inline stESTIMATE_RESULTtag* FindTaskResult(CMarkscanState& state, int number)
{
    return const_cast<stESTIMATE_RESULTtag*>(FindTaskResult(static_cast<const CMarkscanState&>(state), number));
}
