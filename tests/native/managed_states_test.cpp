/*
 * Checks that the state container keeps one instance per type, returns the same pointer to it each
 * time and lists the types in registration order.
 */
#include "core/managed_states.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel_orvane_lib::shell {
namespace {

struct First {
  int value = 1;
};
struct Second {
  explicit Second(std::string t) : text(std::move(t)) {}
  std::string text;
};

TEST(ManagedStates, OneInstancePerTypeInRegistrationOrder) {
  ManagedStates states;
  EXPECT_EQ(states.get<First>(), nullptr);
  ASSERT_TRUE(states.manage<Second>("a"));
  ASSERT_TRUE(states.manage<First>());
  // The refused duplicate does not replace the instance: the text read below is still "a".
  EXPECT_FALSE(states.manage<Second>("b"));

  Second* second = states.get<Second>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text, "a");
  EXPECT_EQ(states.get<Second>(), second);
  EXPECT_EQ(states.get<First>()->value, 1);
  EXPECT_EQ(states.types(), (std::vector<std::type_index>{typeid(Second), typeid(First)}));
}

}  // namespace
}  // namespace vantrel_orvane_lib::shell
