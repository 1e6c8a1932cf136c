#pragma once
// The question roads of the main dialog: the question named by "/MQN:" shown on the
// board, from the main service (text, image or video) or from a partner site ("/XSK:",
// text or image). UI thread only.
#include <string>

#include "platform/WinTypes.h"

class ShellContext;
class IBoardHostPages;

class CQuestionStart {
public:
    CQuestionStart(ShellContext& context, IBoardHostPages& pages);

    // Nothing when "/MQN:" is 0 or less; the site road with a site code, else the own one.
    void StartQuestionSession();

private:
    void StartOwnQuestion();
    void StartSiteQuestion();
    // A question's text as a picture on the board.
    void OpenTextQuestion(const std::wstring& text);
    void PlayVideoQuestion(const std::wstring& videoPath);

    ShellContext& m_context;
    IBoardHostPages& m_pages;
};

// Plays a video address in the player named in Inkvale.ini (section "Question", key
// "VideoPlayer", started with the address as its one argument), or in the desktop's
// player for the address when none is named. No command shell is involved. False when
// nothing could be started.
bool PlayVideoUrl(const std::wstring& url);
