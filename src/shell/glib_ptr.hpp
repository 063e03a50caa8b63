#pragma once

#include <glib.h>

#include <memory>

namespace vantrel_orvane_lib::shell {

template <class T>
struct GFree {
  void operator()(T* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, GFree<char>>;

}  // namespace vantrel_orvane_lib::shell
