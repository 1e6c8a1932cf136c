#pragma once
// The commands of the update protocol. Its packets are the suite's command packet
// (common/CmdPkt.h), sent bare on the TCP stream: requests carry sub 1; replies carry
// the command of their request and a status in ucCmdSub.
#include "common/CmdPkt.h"
#include "platform/WinTypes.h"

// Commands.
constexpr WORD CMD_QUERY_RESULT = 620;
constexpr WORD CMD_QUERY_RESULT_EX = 129;
constexpr WORD CMD_MASTER_XML = 2001;
constexpr WORD CMD_PRODUCT_XML = 2002;
constexpr WORD CMD_UPDATE_URL = 2003;
constexpr WORD CMD_SETUP_URL = 2004;
constexpr WORD CMD_SETUP_EX_URL = 2006;

// Status values of a reply.
constexpr WORD CMD_SUB_REQUEST = 1;
constexpr WORD CMD_SUB_SUCCESS = 2;
constexpr WORD CMD_SUB_NOTHING = 4;
constexpr WORD CMD_SUB_INSTALLER = 5;
