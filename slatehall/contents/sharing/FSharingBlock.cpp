#include "slatehall/contents/sharing/FSharingBlock.h"

#include "platform/TextCodec.h"

stFSHARING_BLOCK MakeFSharingBlock(std::uint8_t command, std::wstring_view text, std::int32_t value)
{
    stFSHARING_BLOCK block;
    block.command = command;
    block.value = value;
    const std::u16string wide = platform::ToUtf16(text);
    const std::size_t count = std::min(wide.size(), kFSharingTextChars);
    for (std::size_t i = 0; i < count; ++i)
        block.text[i] = wide[i];
    block.length = static_cast<std::uint16_t>(count);
    return block;
}

std::wstring FSharingBlockText(const stFSHARING_BLOCK& block)
{
    std::u16string wide;
    for (std::size_t i = 0; i < kFSharingTextChars && block.text[i]; ++i)
        wide.push_back(static_cast<char16_t>(block.text[i]));
    return platform::FromUtf16(wide);
}

const stFSHARING_BLOCK* FSharingBlockOf(const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != FSHARING_COPYDATA_ID || data->cbData != sizeof(stFSHARING_BLOCK) || !data->lpData)
        return nullptr;
    return static_cast<const stFSHARING_BLOCK*>(data->lpData);
}

LRESULT SendFSharingBlock(HWND target, HWND sender, const stFSHARING_BLOCK& block, UINT timeoutMs)
{
    COPYDATASTRUCT data{FSHARING_COPYDATA_ID, sizeof block, const_cast<stFSHARING_BLOCK*>(&block)};
    DWORD_PTR result = 0;
    if (!platform::SendMessageTimeout(target, WM_COPYDATA, sender.ToWParam(), reinterpret_cast<LPARAM>(&data),
                                      SMTO_NORMAL, timeoutMs, &result))
        return 0;
    return static_cast<LRESULT>(result);
}
