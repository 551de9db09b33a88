#include "startup/app_context.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

#include "core/panic.hpp"
#include "desktop/icon.hpp"
#include "desktop/windows.hpp"

namespace velto::shell {

AppContext app_context(const AssetTable& assets) {
    AppContext context;
    context.assets = &assets;
    context.windows.push_back(main_window_spec());
    context.default_icon = quill_icon_rgba();
    return context;
}

namespace {

struct ContextJob {
    const AssetTable* assets;
    std::optional<AppContext> result;
    std::string error;
};

void* build_on_thread(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->result = app_context(*job->assets);
    } catch (...) {
        job->error = diagnostics::report_panic(std::current_exception());
    }
    return nullptr;
}

}  // namespace

std::expected<AppContext, std::string> build_app_context(const AssetTable& assets) {
    ContextJob job{&assets, std::nullopt, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextThreadStack);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, build_on_thread, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)));
    pthread_setname_np(thread, "velto-context");
    pthread_join(thread, nullptr);
    if (!job.result) return std::unexpected(job.error.empty() ? std::string("unknown failure") : job.error);
    return std::move(*job.result);
}

}  // namespace velto::shell
