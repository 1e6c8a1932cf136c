#pragma once
// The board's use of the shared transfer popup: the board's file server and its
// layout rows 4135 (the popup) and 4136 (the message).
#include "common/filetransfer/DlgFileTransfer.h"
#include "slatehall/contents/transfer/BoardFileHost.h"

inline constexpr TransferLayout kBoardTransferLayout{4135, 4136};

inline TransferServer BoardTransferServer(const IBoardFileHost* host)
{
    const BoardFileSettings settings = host ? host->Settings() : BoardFileSettings{};
    return {settings.fileServerAddress, settings.fileServerPort};
}
