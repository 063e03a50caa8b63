#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace vantrel_orvane_lib::shell {

// What a page asks the engine for, as far as the answer depends on it.
enum class PermissionKind { microphone, camera, screen, device_info, notifications, other };

// Our own pages may record the microphone, list devices and show notifications; nothing else
// is granted, and nothing at all to a page of another origin.
bool permission_allowed(PermissionKind kind, std::string_view page_uri);

// The "permission-request" handler of every web view: answers at once (the engine refuses a
// request nobody answers).
gboolean answer_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer);

// Our own pages start with notifications granted: the engine asks only from a user gesture,
// and a notification of a finished consultation comes without one.
void grant_own_notifications(WebKitWebContext* context);

}  // namespace vantrel_orvane_lib::shell
