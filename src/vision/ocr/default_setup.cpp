/*
 * Builds the default language folder's path under GLib's user data folder, without creating it.
 */
#include <glib.h>

#include "vision/ocr/tesseract.hpp"

namespace velto::vision::ocr {

std::filesystem::path default_download_dir() {
    return std::filesystem::path(g_get_user_data_dir()) / "com.velto.app" / "tessdata";
}

}  // namespace velto::vision::ocr
