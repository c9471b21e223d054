// Parsing JSON text that comes from outside (content, catalogues, animation
// controllers) with a nesting limit.
//
// The parser itself does not recurse, but everything that walks a value
// afterwards does (copying, comparing, printing, the content loader's object
// tree), so a file of 100,000 nested brackets would overflow the stack long
// after it was read. The text is measured before it is parsed, and anything
// nested deeper than kMaxJsonNesting is refused with its line and column.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace Engine {

// Arrays and objects inside each other; content needs a few dozen at most.
inline constexpr int kMaxJsonNesting = 256;

// Parses `text` into `out`. On failure returns false with `error` such as
// "malformed JSON at line 3, column 14: syntax error ..." or "JSON nested
// deeper than 256 levels at line 1, column 257" (no file name: the caller
// adds it). `allowComments`: /* */ and // comments are skipped.
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& error, bool allowComments = false);

}  // namespace Engine
