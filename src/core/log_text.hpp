#pragma once
// Text made safe to write into the log and to show from it: a log line is read in terminals
// and pasted from the support report, where a control character would act instead of show.

#include <string>
#include <string_view>

namespace velto::core::logging {

// The text with every control character that could act on a terminal written out instead:
// "\r" for a carriage return, "\u00XX" for the other C0 characters, DEL and the C1
// characters (U+0080 to U+009F). Line feeds and tabs stay as they are; any other byte,
// invalid UTF-8 included, is kept. The log's line texts escape their message with it.
std::string escape_control_characters(std::string_view text);

}  // namespace velto::core::logging
