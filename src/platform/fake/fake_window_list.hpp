#pragma once
// A window list for unit tests: the windows, icons, executables and active window the test
// sets up, and a count of the icons read.

#include <map>
#include <mutex>

#include "platform/window_list.hpp"

namespace velto::platform::fake {

class FakeWindowList : public WindowList {
public:
    std::expected<std::vector<TopLevelWindow>, std::string> windows() override;
    std::optional<WindowIcon> icon(WindowId window) override;
    std::optional<ActiveWindow> active_window() override;
    std::optional<std::string> executable_path(std::uint32_t pid) override;

    void set_windows(std::vector<TopLevelWindow> windows);
    // The windows cannot be listed: windows() fails with this text.
    void refuse(std::string error);
    void set_icon(WindowId window, WindowIcon icon);
    void set_executable(std::uint32_t pid, std::string path);
    void set_active(std::optional<ActiveWindow> active);
    // How many times icon() was asked, whatever it answered.
    int icon_reads() const;

private:
    mutable std::mutex mutex_;
    std::vector<TopLevelWindow> windows_;
    std::optional<std::string> refusal_;
    std::map<WindowId, WindowIcon> icons_;
    std::map<std::uint32_t, std::string> executables_;
    std::optional<ActiveWindow> active_;
    int icon_reads_ = 0;
};

}  // namespace velto::platform::fake
