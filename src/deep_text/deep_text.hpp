#pragma once

// Edits in other applications: the text of the focused field, finding proposed edits again in
// it, and planning their writes.

#include "deep_text/edits/edits.hpp"
#include "deep_text/fuzzy/fuzzy.hpp"
#include "deep_text/text.hpp"
