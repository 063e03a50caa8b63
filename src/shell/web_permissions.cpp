/*
 * Answers permission requests from the kind of request and the address of the page. The handler
 * reduces the request to a PermissionKind and leaves the choice to permission_allowed, which needs
 * no view. Notifications are also granted ahead, when the web context signals that it wants its
 * initial permissions.
 */
#include "shell/web_permissions.hpp"

#include <string>

namespace vantrel_orvane_lib::shell {

namespace {

constexpr std::string_view kOwnPages = "orvane://localhost/";

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::screen;
    // Tested before audio, so a request for camera and microphone together counts as camera and is
    // refused whole.
    if (webkit_user_media_permission_is_for_video_device(media)) return PermissionKind::camera;
    if (webkit_user_media_permission_is_for_audio_device(media)) return PermissionKind::microphone;
    return PermissionKind::other;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PermissionKind::device_info;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::notifications;
  return PermissionKind::other;
}

}  // namespace

bool permission_allowed(PermissionKind kind, std::string_view page_uri) {
  if (!page_uri.starts_with(kOwnPages)) return false;
  switch (kind) {
    case PermissionKind::microphone:
    case PermissionKind::device_info:
    case PermissionKind::notifications: return true;
    case PermissionKind::camera:
    case PermissionKind::screen:
    case PermissionKind::other: return false;
  }
  return false;
}

gboolean answer_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  // A view with no address yet gives "", which fails the prefix test and is denied.
  if (permission_allowed(kind_of(request), uri ? uri : ""))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

namespace {

void initialize_notification_permissions(WebKitWebContext* context, gpointer) {
  WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri(std::string(kOwnPages).c_str());
  GList* allowed = g_list_append(nullptr, own);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  // Frees the list cells only; the origin's own reference is dropped separately below.
  g_list_free(allowed);
  webkit_security_origin_unref(own);
}

}  // namespace

void grant_own_notifications(WebKitWebContext* context) {
  g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(initialize_notification_permissions),
                   nullptr);
}

}  // namespace vantrel_orvane_lib::shell
