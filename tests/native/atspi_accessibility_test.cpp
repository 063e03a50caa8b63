/*
 * Runs one GError for each table row through still_starting and checks its answer: true for a code
 * that a later try may get past, false for one that is final. A null error goes in last, outside
 * the table.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/linux/atspi_accessibility.hpp"

using vantrel_orvane_lib::platform::linux_impl::still_starting;

namespace {

TEST(AtspiFirstConnection, RetriesOnlyWhatAStartingBusOrRegistryAnswers) {
  struct Case {
    // Both error enums count from zero, so a code has meaning only beside its domain.
    GQuark domain;
    int code;
    bool again;
  };
  const Case cases[] = {
      {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, true},
      {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, true},
      {G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, true},
      {G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, true},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, true},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true},
      // Refusals and faults that waiting does not mend.
      {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, false},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, false},
      {G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, false},
  };
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "x");
    EXPECT_EQ(still_starting(error), c.again) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  // No error is not a reason to try again: null gives false and is not dereferenced.
  EXPECT_FALSE(still_starting(nullptr));
}

}  // namespace
