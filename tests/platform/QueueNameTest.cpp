// The one queue-name mapping: which names map to which POSIX queue, and which are refused.
#include "platform/QueueName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MappedName {
  const char* name;
  const char* posixName;
};

TEST(MapQueueName, PathAndFormatNamesMapToTheLocalQueue) {
  const MappedName cases[] = {
      {".\\private$\\Orders", "/private$.orders"},
      {"host\\private$\\Orders", "/private$.orders"},
      {"GW-HOST_2.site\\PRIVATE$\\ORDERS", "/private$.orders"},
      {"host\\Orders", "/orders"},
      {"DIRECT=OS:host\\private$\\Orders", "/private$.orders"},
      {"direct=os:host\\private$\\orders", "/private$.orders"},
      {"DIRECT=TCP:10.1.2.3\\private$\\Orders", "/private$.orders"},
      {"Direct=Tcp:10.1.2.3\\Orders", "/orders"},
      {"DIRECT=OS:.\\private$\\Q.1$x", "/private$.q.1$x"},
      {"PUBLIC=1A2B3C4D-0000-1111-2222-333344445555", "/public=1a2b3c4d-0000-1111-2222-333344445555"},
      {"public=1a2b3c4d", "/public=1a2b3c4d"},
      {"PRIVATE=ABCD-1234\\0000000A", "/private=0000000a"},
      {"private=abcd-1234\\0000000a", "/private=0000000a"},
  };
  for (const MappedName& entry : cases) {
    const auto mapped = MapQueueName(entry.name);
    ASSERT_TRUE(mapped.has_value()) << entry.name;
    EXPECT_EQ(*mapped, entry.posixName) << entry.name;
  }
}

TEST(MapQueueName, NamesThatCannotMapAreRefused) {
  const char* cases[] = {
      "",
      "orders",                               // no machine
      "\\private$\\orders",                   // empty machine
      ".\\private$\\",                        // empty queue name
      ".\\",                                  //
      ".\\private$\\a\\b",                    // one separator too many
      ".\\sub\\orders",                       //
      ".\\private$\\a/b",                     // a POSIX separator
      ".\\private$\\a\tb",                    // a control character
      "host:1\\orders",                       // not a machine name
      "some=thing\\orders",                   //
      "DIRECT=HTTP://host/msmq/private$/x",   // not a local protocol
      "DIRECT=SPX:1:2\\orders",               //
      "DIRECT=OS:\\private$\\orders",         // no machine
      "DIRECT=OS:orders",                     //
      "PUBLIC=",                              // no id
      "PUBLIC=a\\b",                          //
      "PRIVATE=machine",                      // no queue number
      "PRIVATE=\\0000000a",                   // no machine id
      "PRIVATE=machine\\",                    //
  };
  for (const char* name : cases) {
    EXPECT_FALSE(MapQueueName(name).has_value()) << '"' << name << '"';
  }
}

// A name beyond the buffer is refused whole; one that fits maps without losing a
// character.
TEST(MapQueueName, OverLongNamesAreRefusedNeverCut) {
  const std::string prefix = ".\\private$\\";
  const std::string longest = prefix + std::string(kQueuePathMaxLength - prefix.size(), 'q');
  const auto mapped = MapQueueName(longest);
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(*mapped, "/private$." + std::string(kQueuePathMaxLength - prefix.size(), 'q'));

  EXPECT_FALSE(MapQueueName(longest + "q").has_value());
  EXPECT_FALSE(MapQueueName(".\\private$\\abcdef", 16).has_value());
  EXPECT_TRUE(MapQueueName(".\\private$\\abcdef", 17).has_value());
}

}  // namespace
