// A session driven from its own upcalls, below the handle API (which must not be
// called from a callback).
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <boost/asio/write.hpp>

#include "net/tidewire/NetConnection.h"
#include "platform/Sync.h"
#include "testing/LoopbackPeer.h"

namespace {

// An upcall may end its own session, as a loss found by the reader does: Disconnect and
// StopDispatch called on the dispatch thread return without waiting for that thread,
// report nothing, close the link, and the session is still destroyed cleanly outside.
TEST(TidewireSession, AnUpcallMayDisconnectItsOwnSessionAndStopItsDispatch)
{
    struct EndingSink final : CTidewire_transport {
        void OnReceive(const wchar_t*, int, const char*, int) override
        {
            ++received;
            session->Disconnect();
            session->StopDispatch();
            ended.Set();
        }
        void OnConnectRefused() override {}
        void OnClose() override { ++closed; }
        tidewire::ISessionEx* session = nullptr;
        std::atomic<int> received{0};
        std::atomic<int> closed{0};
        platform::Event ended{true, false};
    };
    LoopbackPeer peer;
    EndingSink sink;
    {
        tidewire::CNetConnection connection(0, "");
        ASSERT_TRUE(connection.Open("127.0.0.1", "127.0.0.1", peer.Port(), &sink));
        sink.session = connection.Session();
        ASSERT_TRUE(peer.Accept());
        peer.Write("x");
        ASSERT_TRUE(sink.ended.Wait(5000)) << "the upcall waited for its own thread";
        EXPECT_EQ(peer.ReadToEnd(), "") << "the link stayed open";
        EXPECT_FALSE(connection.Session()->IsConnected());
        boost::system::error_code ignored;
        boost::asio::write(peer.Socket(), boost::asio::buffer("more", 4), ignored);
    }
    EXPECT_EQ(sink.received, 1);
    EXPECT_EQ(sink.closed, 0);
}

}  // namespace
