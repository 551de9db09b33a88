#pragma once
// The CLIPBOARD selection of an X display. X keeps no clipboard content of its own: the
// program that set the text must answer every paste itself, long after set_text returned.
// So the clipboard has its own connection, an invisible window and a thread that serves
// UTF8_STRING, STRING, TEXT, text/plain;charset=utf-8, TARGETS and TIMESTAMP (or, for an
// image, image/png, TARGETS and TIMESTAMP) until another program takes the selection or the
// clipboard goes. Reads while this process owns the
// selection answer from memory; otherwise they ask the owner and wait about 1 s.
//
// A text or image larger than one property change of the display (16 MiB with BIG-REQUESTS) is
// refused rather than sent in increments; large texts from other programs (INCR) are
// reported as unreadable.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/input.hpp"

namespace velto::platform::linux::x11 {

class X11Clipboard final : public Clipboard {
public:
    // `display` empty: $DISPLAY.
    static std::expected<std::unique_ptr<X11Clipboard>, std::string> open(std::string_view display = {});
    ~X11Clipboard() override;

    InputResult set_text(const std::string& utf8) override;
    std::expected<std::string, std::string> text() override;
    InputResult set_png(std::string png) override;

    struct Impl;

private:
    explicit X11Clipboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The clipboard of $DISPLAY, or null (with the reason logged) when it cannot be opened.
std::unique_ptr<Clipboard> make_clipboard();

}  // namespace velto::platform::linux::x11
