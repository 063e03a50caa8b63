// orvane-test-window [--fields=text|none|password] [--title=TITLE]
//
// text (the default): an entry above a text view; none: a label only, nothing reads the
// clipboard; password: a password entry above the text view. Every line on stdout is one JSON
// object: {"event":"ready"} once it has the keyboard focus, {"event":"focus","widget":"entry"} when a field takes
// the focus, {"event":"changed","widget":"entry","text":"..."} after each change,
// {"event":"click","x":X,"y":Y} (root coordinates) for each button press that reaches it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

void say(nlohmann::ordered_json line) {
  std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

gboolean on_focus(GtkWidget*, GdkEvent*, gpointer name) {
  say({{"event", "focus"}, {"widget", static_cast<const char*>(name)}});
  return FALSE;
}

void on_entry_changed(GtkEditable* editable, gpointer name) {
  say({{"event", "changed"},
       {"widget", static_cast<const char*>(name)},
       {"text", gtk_entry_get_text(GTK_ENTRY(editable))}});
}

void on_buffer_changed(GtkTextBuffer* buffer, gpointer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  say({{"event", "changed"}, {"widget", "view"}, {"text", text}});
  g_free(text);
}

gboolean on_mapped(GtkWidget* window, GdkEvent*, gpointer focus) {
  if (focus != nullptr) gtk_widget_grab_focus(GTK_WIDGET(focus));
  gtk_window_present(GTK_WINDOW(window));
  return FALSE;
}

// Ready once the window has the keyboard focus: keys sent sooner would go elsewhere.
gboolean on_window_focus(GtkWidget*, GdkEvent*, gpointer) {
  static bool said = false;
  if (!said) say({{"event", "ready"}});
  said = true;
  return FALSE;
}

// Seen before any widget handles the press: a click reaches the window wherever it lands in it.
void on_any_event(GdkEvent* event, gpointer) {
  if (event->type == GDK_BUTTON_PRESS) {
    say({{"event", "click"},
         {"x", static_cast<int>(event->button.x_root)},
         {"y", static_cast<int>(event->button.y_root)}});
  }
  gtk_main_do_event(event);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::string fields = "text";
  std::string title = "Orvane test window";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--fields=")) {
      fields = arg.substr(9);
    } else if (arg.starts_with("--title=")) {
      title = arg.substr(8);
    } else {
      std::fprintf(stderr, "orvane-test-window: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (fields != "text" && fields != "none" && fields != "password") {
    std::fprintf(stderr, "orvane-test-window: --fields is text, none or password\n");
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 320);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_add(GTK_CONTAINER(window), box);

  GtkWidget* first = nullptr;
  if (fields == "none") {
    first = gtk_label_new("Aucun champ de texte");
    gtk_widget_set_can_focus(first, TRUE);
    gtk_box_pack_start(GTK_BOX(box), first, TRUE, TRUE, 0);
  } else {
    GtkWidget* entry = gtk_entry_new();
    const char* name = fields == "password" ? "password" : "entry";
    if (fields == "password") gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    g_signal_connect(entry, "changed", G_CALLBACK(on_entry_changed), const_cast<char*>(name));
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(on_focus), const_cast<char*>(name));
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
    GtkWidget* view = gtk_text_view_new();
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(on_buffer_changed), nullptr);
    g_signal_connect(view, "focus-in-event", G_CALLBACK(on_focus), const_cast<char*>("view"));
    gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
    first = entry;
  }
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), first);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_window_focus), nullptr);
  gdk_event_handler_set(on_any_event, nullptr, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
