/*
 * Gathers the build-time constants into one context value and gives start-up either that value or
 * an error text. build_app_context_on_context_thread keeps a job on its own stack and starts a
 * thread on it; build_on_thread calls build_app_context and stores the context or the failure text
 * in the job. The caller joins the thread before it reads the job, so the two need no lock. The
 * comparisons go by content, so contexts built separately can be equal.
 */
#include "startup/app_context.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "security.hpp"

namespace vantrel_orvane_lib {

namespace {

// 8 << 20 is 8,388,608 bytes, or 8 MiB. The thread creation error below spells this size out, so
// the two change together.
constexpr std::size_t kContextStack = std::size_t{8} << 20;

// std::span has no operator== of its own. Elements are compared by value, and spans of different
// lengths are unequal.
template <class T>
bool equal_spans(std::span<const T> a, std::span<const T> b) {
  return std::ranges::equal(a, b);
}

struct ContextJob {
  assets::AssetTable assets;
  std::optional<AppContext> context;
  std::string failure;
};

// An exception that left a thread's start function would end the process, so both handlers turn it
// into text for the waiting caller.
void* build_on_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context = build_app_context(job->assets);
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

Json Configuration::plugin_settings() const {
  const std::string endpoint = "https://" + std::string(updater.release_host) + std::string(updater.manifest_path);
  return Json{{"updater", Json{{"endpoints", Json::array({endpoint})}, {"pubkey", updater.public_key}}}};
}

bool Configuration::operator==(const Configuration& o) const {
  return product_name == o.product_name && version == o.version && identifier == o.identifier &&
         equal_spans(windows, o.windows) && content_security_policy == o.content_security_policy && build == o.build &&
         equal_spans(bundle_properties, o.bundle_properties) && equal_spans(bundle_icons, o.bundle_icons) &&
         minimum_system_version == o.minimum_system_version && switches == o.switches &&
         equal_spans(plugins, o.plugins) && updater == o.updater;
}

// The authority is compared by presence alone, because each build allocates a new one and the
// pointers would differ.
bool AppContext::operator==(const AppContext& o) const {
  return config == o.config && package == o.package && assets == o.assets &&
         default_window_icon == o.default_window_icon && app_icon == o.app_icon && tray_icon == o.tray_icon &&
         (permissions == nullptr) == (o.permissions == nullptr);
}

AppContext build_app_context(assets::AssetTable assets) {
  AppContext context;
  context.config = Configuration{
      .product_name = config::kProductName,
      .version = config::kVersion,
      .identifier = config::kIdentifier,
      .windows = config::kWindows,
      .content_security_policy = config::kContentSecurityPolicy,
      .build = config::kBuild,
      .bundle_properties = config::kBundleProperties,
      .bundle_icons = config::kBundleIcons,
      .minimum_system_version = config::kMinimumSystemVersion,
      .switches = config::kShellSwitches,
      .plugins = config::kPlugins,
      .updater = config::kUpdater,
  };
  context.assets = assets;
  context.package = PackageInfo{config::kProductName, config::kSemanticVersion, config::kAuthors, config::kDescription,
                                config::kPackageName};
  context.default_window_icon = config::default_window_icon();
  context.permissions = std::make_shared<const plugins::PermissionAuthority>();
  return context;
}

Result<AppContext> build_app_context_on_context_thread(assets::AssetTable assets) {
  ContextJob job{assets, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread{};
  // Skipped when the stack size was refused, so rc keeps the first error for the message.
  if (rc == 0) rc = pthread_create(&thread, &attributes, build_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return Error{"unable to create thread with 8MiB stack: " + std::string(std::strerror(rc))};
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  // An empty context means that the build threw, and failure then holds the reason.
  if (!job.context) return Error{"the application context failed during its creation: " + job.failure};
  return std::move(*job.context);
}

}  // namespace vantrel_orvane_lib
