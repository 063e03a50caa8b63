#pragma once

// Edits in other applications: the text of the focused field, finding proposed edits again in
// it, planning and writing them, and reading the text around the caret.

#include "deep_text/apply/apply.hpp"
#include "deep_text/caret.hpp"
#include "deep_text/commands.hpp"
#include "deep_text/edits/edits.hpp"
#include "deep_text/field.hpp"
#include "deep_text/fuzzy/fuzzy.hpp"
#include "deep_text/text.hpp"
