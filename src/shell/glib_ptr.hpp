#pragma once

#include <glib.h>

#include <memory>

namespace vantrel_orvane_lib::shell {

template <class T>
struct GFree {
  void operator()(T* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, GFree<char>>;

struct GVariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
// Holds a strong reference: a floating value is sunk when taken (`adopt_variant`).
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;
inline GVariantPtr adopt_variant(GVariant* v) { return GVariantPtr(g_variant_ref_sink(v)); }

}  // namespace vantrel_orvane_lib::shell
