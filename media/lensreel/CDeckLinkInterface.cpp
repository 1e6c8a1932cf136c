#include "media/lensreel/CDeckLinkInterface.h"

namespace lensreel {
namespace {

constexpr int kBoardWidth = 1280;
constexpr int kBoardHeight = 720;
constexpr WORD kBoardBits = 16;
// What the wrapper's start call is given as its wait for the board.
constexpr int kBoardStartTimeoutMs = 600;

}  // namespace

CDeckLinkInterface::CDeckLinkInterface()
{
    m_boardHeader.biWidth = kBoardWidth;
    m_boardHeader.biHeight = kBoardHeight;
    m_boardHeader.biBitCount = kBoardBits;
    m_boardHeader.biCompression = MAKEFOURCC('U', 'Y', 'V', 'Y');
    m_boardHeader.biSizeImage = kBoardWidth * kBoardBits * kBoardHeight / 8;
}

CDeckLinkInterface::~CDeckLinkInterface()
{
    ReleaseBoard();
}

void CDeckLinkInterface::InitCaptureBoard()
{
    ReleaseBoard();
    m_board = platform::Module::Load("Cardgrab");
    const auto initial = Export<DeckLinkInitialFn>("DeckLink_Initial");
    const auto count = Export<DeckLinkGetDeviceCountFn>("DeckLink_GetDeviceCount");
    if (!initial || initial() < 0)
        return;
    m_boardInitialised = true;
    if (count)
        m_cameraCount = count();
    if (m_cameraCount < 0)
        m_cameraCount = 0;
}

bool CDeckLinkInterface::StartBoard(int index, const wchar_t* format)
{
    const auto setCallback = Export<DeckLinkSetConvertedCallbackFn>("DeckLink_SetConvertedCallback");
    const auto deviceInit = Export<DeckLinkDeviceInitFn>("DeckLink_DeviceInit");
    const auto start = Export<DeckLinkStartFn>("DeckLink_Start");
    m_boardIndex = -1;
    if (!setCallback || !deviceInit || !start)
        return false;
    setCallback(index, &CDeckLinkInterface::OnBoardFrame, this);
    if (deviceInit(index) == 0 || start(index, format, kBoardStartTimeoutMs) < 0)
        return false;
    m_boardIndex = index;
    return true;
}

bool CDeckLinkInterface::StopBoard()
{
    if (!m_board || m_boardIndex < 0)
        return false;
    if (const auto stop = Export<DeckLinkStopFn>("DeckLink_Stop"))
        stop(m_boardIndex);
    if (const auto setCallback = Export<DeckLinkSetConvertedCallbackFn>("DeckLink_SetConvertedCallback"))
        setCallback(m_boardIndex, nullptr, nullptr);
    m_boardIndex = -1;
    return true;
}

void CDeckLinkInterface::ReleaseBoard()
{
    if (m_boardInitialised)
        if (const auto release = Export<DeckLinkReleaseFn>("DeckLink_Release"))
            release();
    m_boardInitialised = false;
    m_cameraCount = 0;
    m_boardIndex = -1;
    m_board.reset();
}

unsigned CDeckLinkInterface::ModelCount() const
{
    const auto fn = Export<DeckLinkGetModelCountFn>("DeckLink_GetModelCount");
    return BoardPresent() && fn ? fn() : 0;
}

const wchar_t* CDeckLinkInterface::ModelName(unsigned index) const
{
    const auto fn = Export<DeckLinkGetModelNameFn>("DeckLink_GetModelName");
    return BoardPresent() && fn ? fn(index) : nullptr;
}

unsigned CDeckLinkInterface::ModelIndexByName(const wchar_t* name) const
{
    const auto fn = Export<DeckLinkGetModelIndexByNameFn>("DeckLink_GetModelIndexByName");
    return BoardPresent() && fn ? fn(name) : 0;
}

void CDeckLinkInterface::OnBoardFrame(int, BYTE* bits, int width, int height, void* self)
{
    auto* board = static_cast<CDeckLinkInterface*>(self);
    BITMAPINFOHEADER& header = board->m_boardHeader;
    header.biWidth = width;
    header.biHeight = height;
    header.biSizeImage = static_cast<DWORD>(width * header.biBitCount * height / 8);
    board->DeliverFrame(header, bits);
}

}  // namespace lensreel
