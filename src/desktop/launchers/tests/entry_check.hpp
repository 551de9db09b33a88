#pragma once
// Reading written Desktop Entry files back the way desktops do (GLib's desktop-entry
// reader, then its argument splitting and field-code expansion), checking them with
// desktop-file-validate, and a stand-in program that records the arguments it is started
// with. Link glib-2.0 and gio-unix-2.0.

#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velto::test::entries {

inline std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The command line as GLib's desktop-entry reader gives it, or the reason it refused the file.
struct ReadBack {
    std::optional<std::vector<std::string>> argv;  // after splitting and "%%" expansion
    std::string error;
};

inline ReadBack read_back_exec(const std::filesystem::path& file) {
    ReadBack out;
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    if (info == nullptr) {
        out.error = "GLib refused " + file.string() + ":\n" + slurp(file);
        return out;
    }
    const char* line = g_app_info_get_commandline(G_APP_INFO(info));
    gchar** argv = nullptr;
    GError* error = nullptr;
    if (line == nullptr || !g_shell_parse_argv(line, nullptr, &argv, &error)) {
        out.error = error != nullptr ? error->message : "no command line";
        if (error != nullptr) g_error_free(error);
        g_object_unref(info);
        return out;
    }
    std::vector<std::string> args;
    for (gchar** a = argv; *a != nullptr; ++a) {
        // What GLib does to each argument before starting it: "%%" is one "%".
        std::string arg;
        for (const char* p = *a; *p != '\0'; ++p) {
            arg += *p;
            if (p[0] == '%' && p[1] == '%') ++p;
        }
        args.push_back(std::move(arg));
    }
    g_strfreev(argv);
    g_object_unref(info);
    out.argv = std::move(args);
    return out;
}

// desktop-file-validate's verdict: none when the program is not installed.
struct Verdict {
    bool ok = false;
    std::string output;
};
inline std::optional<Verdict> validate(const std::filesystem::path& file) {
    gchar* tool = g_find_program_in_path("desktop-file-validate");
    if (tool == nullptr) return std::nullopt;
    const gchar* argv[] = {tool, file.c_str(), nullptr};
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    Verdict v;
    if (g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status,
                     nullptr)) {
        v.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        v.output = std::string(out != nullptr ? out : "") + (err != nullptr ? err : "");
    }
    g_free(out);
    g_free(err);
    g_free(tool);
    return v;
}

// A program at `path` that writes the arguments it gets, each ended by a NUL byte, to
// `record`.
inline void write_recording_program(const std::filesystem::path& path, const std::filesystem::path& record) {
    std::filesystem::create_directories(path.parent_path());
    std::string quoted_record = "'";
    for (char c : record.string()) quoted_record += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted_record += "'";
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " << quoted_record << ".part && mv "
                        << quoted_record << ".part " << quoted_record << "\n";
    ::chmod(path.c_str(), 0755);
}

// The arguments recorded by such a program, waiting until they are there (5 s at most).
inline std::optional<std::vector<std::string>> recorded_arguments(const std::filesystem::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(record)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string bytes = slurp(record);
    std::vector<std::string> args;
    std::string current;
    for (char c : bytes) {
        if (c == '\0') {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

}  // namespace velto::test::entries
