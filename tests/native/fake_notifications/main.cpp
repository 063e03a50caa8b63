// A notification server for the desktop tests: owns org.freedesktop.Notifications on the
// session bus and accepts every notification, so that the program's calls reach the bus as
// they would on a desktop. Prints "ready" once the name is owned; runs until killed.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// GDBus checks incoming arguments and outgoing replies against these signatures, so a change here
// must be matched by the values built in on_call. on_bus takes the first interface of the node,
// which is the only one declared.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// Incremented before use, so the first notification gets 1. No lock is needed, as GDBus delivers
// the calls on the thread that runs the main loop.
guint32 next_id = 0;

// Every branch must answer exactly once: returning a value consumes the invocation, and a call
// left unanswered would keep its sender waiting until a timeout.
void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
             GDBusMethodInvocation* invocation, gpointer) {
  const std::string_view name(method);
  if (name == "GetCapabilities") {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "orvane", "1", "1.2"));
  } else if (name == "Notify") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++next_id));
  } else {
    // CloseNotification ends up here; it has no output arguments, and a null value stands for the
    // empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// GIO calls this once connected but before it asks for the name, so the object is already in place
// when a client first sees the name owned.
void on_bus(GDBusConnection* connection, const gchar*, gpointer info) {
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  auto* node = static_cast<GDBusNodeInfo*>(info);
  g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::puts("ready");
  // Output to a pipe is buffered in full, so without the flush a parent process would not see the
  // line.
  std::fflush(stdout);
}

// GIO also calls this when no bus connection can be made or another process holds the name;
// exiting with 1 keeps the program from idling in its loop.
void on_lost(GDBusConnection*, const gchar*, gpointer) {
  std::fputs("name lost\n", stderr);
  std::exit(1);
}

}  // namespace

int main() {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                 on_lost, node, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
