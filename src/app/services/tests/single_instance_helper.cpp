// A process for the single-instance tests.
//   single_instance_helper DIR --serve   become the running instance: print "READY", then one
//                                        JSON line per hand-off received, until stdin closes
//   single_instance_helper DIR ARGS...   hand over; exit 0 when handed over, 3 when it became
//                                        the running instance instead, 2 on an error
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/services/single_instance.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    bool serve = argc >= 3 && std::strcmp(argv[2], "--serve") == 0;
    auto instance = velto::app::services::SingleInstance::acquire(argv[1]);
    if (!instance) {
        std::fprintf(stderr, "%s\n", instance.error().message.c_str());
        return 2;
    }
    if (!instance->is_primary()) return 0;
    if (!serve) return 3;

    std::mutex out;
    instance->listen([&](std::vector<std::string> args, std::string cwd) {
        nlohmann::json line = {{"args", args}, {"cwd", cwd}};
        std::lock_guard lock(out);
        std::printf("%s\n", line.dump().c_str());
        std::fflush(stdout);
    });
    {
        std::lock_guard lock(out);
        std::printf("READY\n");
        std::fflush(stdout);
    }
    char buf[64];
    while (::read(0, buf, sizeof(buf)) > 0) {
    }
    return 0;
}
