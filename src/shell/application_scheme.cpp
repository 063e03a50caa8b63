// The orvane:// scheme: our own host only, answered from the asset table.
#include <libsoup/soup.h>

#include "shell/application.hpp"

namespace vantrel_orvane_lib::shell {

void Application::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* app = static_cast<Application*>(self);
  // Relaxed: a stray "%" (a route such as "/documents/50%", a query) must not fail the parse;
  // the path stays encoded and the asset lookup decodes it.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request),
                          GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  const bool ours = uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0 && g_uri_get_port(uri) == -1 &&
                    g_uri_get_userinfo(uri) == nullptr;
  // The path belongs to the parsed URI, so it is copied before the unref. It carries no query:
  // "/a?x=1" gives "/a".
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);

  std::optional<assets::AssetResponse> found;
  if (ours) found = assets::resolve_request(*app->context_.assets, path);
  // A foreign or unparsable address and an asset that does not exist end in the same not-found
  // error.
  if (!found) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "ressource introuvable");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap so that the GBytes can wrap it without copying. The free function
  // deletes the vector when the last reference to the bytes goes, which may be well after this
  // method returns.
  auto* body = new std::vector<std::uint8_t>(std::move(found->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, found->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", found->mime_type.c_str());
  if (found->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", found->content_security_policy->c_str());
  }
  // The response takes ownership of the headers, so they are not unreferenced below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only the local references: the stream keeps the bytes alive, and the response keeps
  // the stream, for as long as the engine still reads them.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace vantrel_orvane_lib::shell
