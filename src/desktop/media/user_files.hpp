#pragma once
// Sound and picture files in the user's own Downloads, Desktop and Documents folders.

#include <filesystem>
#include <string>
#include <vector>

namespace velto::desktop::media {

// At most this many entries of each folder are looked at.
inline constexpr std::size_t kEntriesPerFolder = 50;

// The full paths of the entries whose lower-cased name contains "mp3", "wav", "jpg",
// "png", "jpeg" or "gif", in the order found. Only folders of `home` are read: a home
// that is not the current user's gives nothing, and a folder or entry whose link leads
// out of it is left out. Unreadable folders only shorten the list.
std::vector<std::string> find_user_files(const std::filesystem::path& home);

// The current user's home ($HOME, else the password database); empty when unknown.
std::filesystem::path current_user_home();

}  // namespace velto::desktop::media
