#pragma once
// The capture-board path: the outside wrapper Cardgrab, loaded by name, and the board
// camera that runs. Its frames come on the wrapper's thread to DeliverFrame.
#include <memory>

#include "kits/cardgrab/Cardgrab.h"
#include "platform/Module.h"
#include "platform/WinBitmap.h"

namespace lensreel {

class CDeckLinkInterface {
public:
    CDeckLinkInterface();
    virtual ~CDeckLinkInterface();
    CDeckLinkInterface(const CDeckLinkInterface&) = delete;
    CDeckLinkInterface& operator=(const CDeckLinkInterface&) = delete;

    // Loads the wrapper (dropping one loaded before) and asks it for its cameras. The
    // board path is on when it has at least one.
    void InitCaptureBoard();
    bool BoardPresent() const { return m_cameraCount > 0; }
    // Starts board camera `index` with the wrapper's format text.
    bool StartBoard(int index, const wchar_t* format);
    // Stops the running board camera; false when none runs.
    bool StopBoard();
    // Releases the wrapper and unloads it.
    void ReleaseBoard();

    unsigned ModelCount() const;
    const wchar_t* ModelName(unsigned index) const;
    unsigned ModelIndexByName(const wchar_t* name) const;

    virtual void DeliverFrame(const BITMAPINFOHEADER& header, BYTE* bits) = 0;

private:
    static void OnBoardFrame(int index, BYTE* bits, int width, int height, void* self);

    template <typename Fn>
    Fn Export(const char* name) const
    {
        return m_board ? m_board->ResolveAs<Fn>(name) : nullptr;
    }

    std::unique_ptr<platform::Module> m_board;
    bool m_boardInitialised = false;
    int m_cameraCount = 0;
    // The header of board frames; written on the board's thread before each delivery.
    BITMAPINFOHEADER m_boardHeader;
    int m_boardIndex = -1;
};

}  // namespace lensreel
