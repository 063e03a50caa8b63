/*
 * Checks the exact strings that the identity and platform commands return, with Linux expected.
 */
#include "commands.hpp"

#include <gtest/gtest.h>

namespace vantrel_orvane_lib::commands {

TEST(CoreCommands, AnswerTheBuiltInIdentityAndPlatform) {
  EXPECT_EQ(get_app_info(), "Vantrel Orvane v0.3.0");
  EXPECT_EQ(get_platform(), "linux");
}

}  // namespace vantrel_orvane_lib::commands
