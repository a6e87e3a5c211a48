// The wrapper's calls that nothing in the running system makes: the channel status
// follows the link, and a de-initialise closes it and forgets the initialise
// request, so a later connect needs a new one.
#include <gtest/gtest.h>

#include <string>

#include "core/AgentRecords.h"
#include "core/CTCPConnectWrapper.h"
#include "engine/Corvelle.h"
#include "tests/core/AgentListener.h"

namespace {

TEST(CTCPConnectWrapper, DeinitializeClosesTheChannelAndForgetsTheInitialise) {
  CTCPConnectWrapper wrapper;
  ::DeinitializeHost(nullptr, 0);
  AgentListener agent;
  AgentInitializeRequest initialize = MakeAgentInitializeRequest(kAgentApplicationName);
  AgentConnectRequest connect = MakeAgentConnectRequest("127.0.0.1", agent.Port());
  char* connectBytes = reinterpret_cast<char*>(&connect);
  EXPECT_EQ(wrapper.GetChannelStatus(), 0);
  ASSERT_EQ(wrapper.InitializeHost(reinterpret_cast<char*>(&initialize), sizeof initialize), 1);
  ASSERT_EQ(wrapper.ConnectToHost(connectBytes, sizeof connect), 1);
  ASSERT_TRUE(agent.Accept());
  ASSERT_TRUE(agent.ReadFrame());
  ASSERT_TRUE(agent.ReadFrame());
  EXPECT_EQ(wrapper.GetChannelStatus(), 1);

  EXPECT_EQ(wrapper.DeinitializeHost(connectBytes, sizeof connect), 1);
  EXPECT_EQ(wrapper.GetChannelStatus(), 0);
  char text[] = "after";
  EXPECT_EQ(wrapper.SendToHost(text, 5), -1);
  // The agent sees the link end, with nothing sent after the two opening frames.
  EXPECT_FALSE(agent.ReadFrame(500));
  EXPECT_EQ(wrapper.ConnectToHost(connectBytes, sizeof connect), -1);
  EXPECT_EQ(wrapper.GetChannelStatus(), 0);
}

}  // namespace
