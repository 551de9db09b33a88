#pragma once
// The progress lines of the notification and media commands and of the sound player:
// standard output only, each line written whole beside the logger's, never into the log file.

#include <cstdio>
#include <string>
#include <string_view>

namespace velto::desktop {

inline void trace(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    flockfile(stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

}  // namespace velto::desktop
