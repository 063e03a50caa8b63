// Build-time resolver of the permission list. Reads the manifests and the capabilities (JSON),
// checks them, resolves every granted permission to its commands and writes the compiled-in
// tables as C++ source.
//
//   orvane_permissions_gen <output.cpp> --capabilities <file>... --manifests <file>...

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

struct Permission {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct Manifest {
  std::string file;
  std::string description;
  std::vector<std::string> members;
  std::map<std::string, Permission> permissions;  // byte order of the identifier
};

struct Capability {
  std::string file;
  bool local = true;
  std::vector<std::string> windows;  // byte order, each once
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;
};

struct GrantRef {
  std::size_t capability;
};

[[noreturn]] void fail(const std::string& where, const std::string& message) {
  std::cerr << "permissions: " << where << ": " << message << '\n';
  std::exit(1);
}

json read_json(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail(path, "cannot be read");
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    fail(path, e.what());
  }
}

std::vector<std::string> strings(const json& value, const std::string& where) {
  if (!value.is_array()) fail(where, "expected an array of strings");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) fail(where, "expected an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string hyphenated(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

// Every command has exactly an allow- and a deny-permission, each covering that command alone.
void check_naming_rule(const std::string& name, const Manifest& m) {
  std::set<std::string> allowed, denied;
  for (const auto& [id, p] : m.permissions) {
    const bool is_allow = p.allow.size() == 1 && p.deny.empty();
    const bool is_deny = p.deny.size() == 1 && p.allow.empty();
    if (!is_allow && !is_deny) fail(m.file, id + " must cover exactly one command");
    const std::string& command = is_allow ? p.allow[0] : p.deny[0];
    const std::string expected = (is_allow ? "allow-" : "deny-") + hyphenated(command);
    if (id != expected) fail(m.file, id + " should be named " + expected);
    (is_allow ? allowed : denied).insert(command);
  }
  if (allowed != denied) fail(m.file, "every command needs both an allow- and a deny-permission");
  if (name.empty()) fail(m.file, "a manifest needs a name");
}

Manifest load_manifest(const std::string& path, std::string& name) {
  const json doc = read_json(path);
  Manifest m;
  m.file = path;
  if (!doc.contains("name") || !doc["name"].is_string()) fail(path, "missing \"name\"");
  name = doc["name"].get<std::string>();
  if (!doc.contains("default") || !doc["default"].is_object()) fail(path, "missing \"default\" set");
  m.description = doc["default"].value("description", "");
  m.members = strings(doc["default"].value("permissions", json::array()), path + " default");
  for (const auto& entry : doc.value("permissions", json::array())) {
    const std::string id = entry.value("identifier", "");
    if (id.empty()) fail(path, "a permission without identifier");
    const json commands = entry.value("commands", json::object());
    Permission p{strings(commands.value("allow", json::array()), path + " " + id),
                 strings(commands.value("deny", json::array()), path + " " + id)};
    if (!m.permissions.emplace(id, std::move(p)).second) fail(path, "duplicate permission " + id);
  }
  check_naming_rule(name, m);
  return m;
}

Capability load_capability(const std::string& path) {
  const json doc = read_json(path);
  Capability c;
  c.file = path;
  c.local = doc.value("local", true);
  c.windows = strings(doc.value("windows", json::array()), path + " windows");
  c.webviews = strings(doc.value("webviews", json::array()), path + " webviews");
  c.permissions = strings(doc.value("permissions", json::array()), path + " permissions");
  for (auto* list : {&c.windows, &c.webviews}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  if (c.windows.empty() && c.webviews.empty()) fail(path, "a capability needs windows or webviews");
  return c;
}

class Resolver {
 public:
  explicit Resolver(const std::map<std::string, Manifest>& manifests) : manifests_(manifests) {}

  struct Command {
    std::string manifest;
    std::string name;
  };

  // "<manifest>:<identifier>"; the manifest name may itself hold colons (core:window).
  void resolve_qualified(const std::string& ref, const std::string& where, std::vector<Command>& allowed,
                         std::vector<Command>& denied, int depth = 0) {
    const auto colon = ref.rfind(':');
    if (colon == std::string::npos) fail(where, "unqualified permission " + ref);
    resolve(ref.substr(0, colon), ref.substr(colon + 1), where, allowed, denied, depth);
  }

  void resolve(const std::string& manifest, const std::string& id, const std::string& where,
               std::vector<Command>& allowed, std::vector<Command>& denied, int depth) {
    if (depth > 8) fail(where, "permission sets nest too deep at " + manifest + ":" + id);
    const auto m = manifests_.find(manifest);
    if (m == manifests_.end()) fail(where, "unknown manifest " + manifest);
    if (id == "default") {
      for (const auto& member : m->second.members) {
        if (member.find(':') == std::string::npos) {
          resolve(manifest, member, m->second.file, allowed, denied, depth + 1);
        } else {
          resolve_qualified(member, m->second.file, allowed, denied, depth + 1);
        }
      }
      return;
    }
    const auto p = m->second.permissions.find(id);
    if (p == m->second.permissions.end()) fail(where, "unknown permission " + manifest + ":" + id);
    for (const auto& c : p->second.allow) allowed.push_back({manifest, c});
    for (const auto& c : p->second.deny) denied.push_back({manifest, c});
  }

 private:
  const std::map<std::string, Manifest>& manifests_;
};

std::string command_key(const std::string& manifest, const std::string& command) {
  const std::string module = manifest.rfind("core:", 0) == 0 ? manifest.substr(5) : manifest;
  return "plugin:" + module + "|" + command;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class Writer {
 public:
  // A named constant array of texts; identical lists share one array.
  std::string texts(const std::vector<std::string>& items) {
    if (items.empty()) return "{}";
    auto [it, inserted] = text_arrays_.emplace(items, "t" + std::to_string(text_arrays_.size()));
    if (inserted) {
      out_ << "constexpr std::string_view " << it->second << "[] = {";
      for (std::size_t i = 0; i < items.size(); ++i) out_ << (i ? ", " : "") << quoted(items[i]);
      out_ << "};\n";
    }
    return it->second;
  }

  std::ostringstream& out() { return out_; }

 private:
  std::map<std::vector<std::string>, std::string> text_arrays_;
  std::ostringstream out_;
};

void write_table(Writer& w, const std::string& name, const std::map<std::string, std::vector<GrantRef>>& table,
                 const std::vector<Capability>& caps) {
  std::vector<std::string> grant_arrays;
  std::size_t index = 0;
  for (const auto& [key, grants] : table) {
    std::ostringstream row;
    for (std::size_t g = 0; g < grants.size(); ++g) {
      const Capability& c = caps[grants[g].capability];
      row << (g ? ", " : "") << "Grant{ExecutionContext::" << (c.local ? "local" : "remote") << ", "
          << w.texts(c.windows) << ", " << w.texts(c.webviews) << "}";
    }
    const std::string array = name + "_g" + std::to_string(index++);
    w.out() << "constexpr Grant " << array << "[] = {" << row.str() << "};\n";
    grant_arrays.push_back(array);
  }
  if (table.empty()) return;
  w.out() << "constexpr CommandGrants " << name << "[] = {\n";
  index = 0;
  for (const auto& entry : table) w.out() << "    {" << quoted(entry.first) << ", " << grant_arrays[index++] << "},\n";
  w.out() << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("usage", "orvane_permissions_gen <output.cpp> --capabilities <file>... --manifests <file>...");
  const std::string output = argv[1];
  std::vector<std::string> capability_files, manifest_files;
  std::vector<std::string>* list = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--capabilities")
      list = &capability_files;
    else if (arg == "--manifests")
      list = &manifest_files;
    else if (list)
      list->push_back(arg);
    else
      fail("usage", "unexpected argument " + arg);
  }

  std::map<std::string, Manifest> manifests;
  for (const auto& file : manifest_files) {
    std::string name;
    Manifest m = load_manifest(file, name);
    if (!manifests.emplace(name, std::move(m)).second) fail(file, "duplicate manifest " + name);
  }
  Resolver resolver(manifests);
  // Every default set must resolve; a module's own set holds only its allow-permissions.
  for (const auto& [name, m] : manifests) {
    std::vector<Resolver::Command> allowed, denied;
    resolver.resolve(name, "default", m.file, allowed, denied, 0);
    if (!denied.empty()) fail(m.file, "a default set may not deny");
  }

  std::vector<Capability> caps;
  std::map<std::string, std::vector<GrantRef>> granted, refused;
  for (const auto& file : capability_files) {
    caps.push_back(load_capability(file));
    for (const auto& ref : caps.back().permissions) {
      std::vector<Resolver::Command> allowed, denied;
      resolver.resolve_qualified(ref, file, allowed, denied);
      for (const auto& c : allowed) granted[command_key(c.manifest, c.name)].push_back({caps.size() - 1});
      for (const auto& c : denied) refused[command_key(c.manifest, c.name)].push_back({caps.size() - 1});
    }
  }

  Writer w;
  w.out() << "// Generated by orvane_permissions_gen from config/permissions; do not edit.\n"
          << "#include \"permissions/permissions.hpp\"\n\n"
          << "namespace vantrel_orvane_lib::permissions {\nnamespace {\n\n";
  std::size_t mi = 0;
  std::vector<std::string> manifest_rows;
  for (const auto& [name, m] : manifests) {
    std::ostringstream perms;
    for (const auto& [id, p] : m.permissions) {
      perms << "    {" << quoted(id) << ", " << w.texts(p.allow) << ", " << w.texts(p.deny) << "},\n";
    }
    const std::string perm_array = "m" + std::to_string(mi) + "_permissions";
    if (!m.permissions.empty()) w.out() << "constexpr Permission " << perm_array << "[] = {\n" << perms.str() << "};\n";
    manifest_rows.push_back("    {" + quoted(name) + ", {\"default\", " + quoted(m.description) + ", " +
                            w.texts(m.members) + "}, " + (m.permissions.empty() ? "{}" : perm_array) + "},\n");
    ++mi;
  }
  w.out() << "constexpr Manifest kManifests[] = {\n";
  for (const auto& row : manifest_rows) w.out() << row;
  w.out() << "};\n\n";
  write_table(w, "kGranted", granted, caps);
  write_table(w, "kDenied", refused, caps);
  w.out() << "\n}  // namespace\n\n"
          << "std::span<const Manifest> manifests() { return kManifests; }\n"
          << "std::span<const CommandGrants> granted_commands() { return " << (granted.empty() ? "{}" : "kGranted")
          << "; }\n"
          << "std::span<const CommandGrants> denied_commands() { return " << (refused.empty() ? "{}" : "kDenied")
          << "; }\n\n}  // namespace vantrel_orvane_lib::permissions\n";

  const std::string text = w.out().str();
  std::ofstream out(output, std::ios::trunc);
  out << text;
  if (!out) fail(output, "cannot be written");
  return 0;
}
