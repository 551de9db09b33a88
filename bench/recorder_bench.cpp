// The recorder's cost. Capture: one input from the moment the capture thread holds it to the
// moment it is part of the recording: the check against the program's own synthetic input,
// the key's text and base keysym from an xkbcommon keymap, the mapping to the recorder's
// input, and its interpretation into the recording's state (the X server's share, reading
// the event off the connection, is left out). Ten minutes: a recording of ten minutes with
// pointer movements at 125 Hz, a click every 2 s and a word typed every 10 s, built through
// the same interpretation; its heap (counter heap_MB) and the conversion into actions (the
// timed part).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xkbcommon/xkbcommon.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/linux/x11/injected_input.hpp"
#include "recorder/converter.hpp"
#include "recorder/interpreter.hpp"
#include "recorder/recorder.hpp"

namespace {

using namespace velto;
using platform::CapturedInput;
using Clock = std::chrono::steady_clock;

struct FakeTime {
    Clock::time_point now{std::chrono::seconds(1)};
};

struct UsKeymap {
    UsKeymap() {
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap == nullptr) throw std::runtime_error("no us keymap");
        state = xkb_state_new(keymap);
    }
    ~UsKeymap() {
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
    // What the capture thread does for a key: its text, its first level, the state's step.
    CapturedInput key(unsigned code, bool down) {
        CapturedInput in;
        in.kind = down ? CapturedInput::Kind::KeyDown : CapturedInput::Kind::KeyUp;
        in.code = code;
        char text[64] = {};
        xkb_state_key_get_utf8(state, code, text, sizeof text);
        in.text = text;
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, xkb_state_key_get_layout(state, code), 0, &syms) > 0)
            in.base_keysym = syms[0];
        xkb_state_update_key(state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        return in;
    }
    xkb_context* context;
    xkb_keymap* keymap;
    xkb_state* state;
};

// A minute of ordinary use, as (time in ms, input) pairs.
void feed(recorder::RecorderState& state, FakeTime& time, const CapturedInput& in, std::uint64_t at_ms) {
    time.now = Clock::time_point(std::chrono::seconds(1)) + std::chrono::milliseconds(at_ms);
    using platform::linux::x11::InjectedKind;
    (void)platform::linux::x11::take_injected(InjectedKind::Motion, 0);
    if (auto e = recorder::to_input_event(in)) recorder::process_event(state, *e, nullptr);
}

void BM_CaptureOneInput(benchmark::State& bench) {
    UsKeymap keys;
    FakeTime time;
    recorder::RecorderState state([&] { return time.now; });
    state.start(true);
    const unsigned word[] = {43, 26, 46, 46, 32};  // h e l l o
    std::uint64_t at = 0;
    std::size_t i = 0;
    for (auto _ : bench) {
        CapturedInput in;
        switch (i % 4) {
            case 0:
                in.kind = CapturedInput::Kind::Motion;
                in.x = static_cast<double>(i % 1280);
                in.y = static_cast<double>(i % 800);
                break;
            case 1: in = keys.key(word[(i / 4) % 5], true); break;
            case 2: in = keys.key(word[(i / 4) % 5], false); break;
            default: in.kind = (i / 4) % 2 ? CapturedInput::Kind::ButtonUp : CapturedInput::Kind::ButtonDown; in.code = 1;
        }
        at += 8;
        feed(state, time, in, at);
        ++i;
        if (state.events.size() > 100000) {
            bench.PauseTiming();
            state.start(true);
            at = 0;
            bench.ResumeTiming();
        }
    }
    bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations()));
}
BENCHMARK(BM_CaptureOneInput);

void BM_TenMinuteRecording(benchmark::State& bench) {
    UsKeymap keys;
    const unsigned letters[] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58, 57, 32, 33, 24, 27, 39, 28};
    double heap_mb = 0;
    std::size_t actions = 0, events = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        // The inputs in time order: moves at 125 Hz, a click every 2 s, a word of eight
        // letters every 10 s (a different word each time, 60 ms between keys).
        struct Timed {
            std::uint64_t at;
            CapturedInput in;
        };
        std::vector<Timed> script;
        const std::uint64_t minutes10 = 10 * 60 * 1000;
        for (std::uint64_t at = 0; at < minutes10; at += 8) {
            CapturedInput move;
            move.kind = CapturedInput::Kind::Motion;
            move.x = static_cast<double>((at / 8) % 1280);
            move.y = static_cast<double>((at / 16) % 800);
            script.push_back({at, move});
            if (at % 2000 == 0) {
                CapturedInput b;
                b.kind = CapturedInput::Kind::ButtonDown;
                b.code = 1;
                script.push_back({at + 1, b});
                b.kind = CapturedInput::Kind::ButtonUp;
                script.push_back({at + 2, b});
            }
            if (at % 10000 == 4000) {
                const std::uint64_t word = at / 10000;
                for (std::uint64_t k = 0; k < 8; ++k) {
                    CapturedInput down, up;
                    down.kind = CapturedInput::Kind::KeyDown;
                    up.kind = CapturedInput::Kind::KeyUp;
                    down.code = up.code = letters[(word * 7 + k * 3) % std::size(letters)];
                    script.push_back({at + 3 + k * 60, down});
                    script.push_back({at + 33 + k * 60, up});
                }
            }
        }
        std::ranges::stable_sort(script, {}, &Timed::at);

        FakeTime time;
        const std::size_t before = mallinfo2().uordblks;
        auto state = std::make_unique<recorder::RecorderState>([&] { return time.now; });
        state->start(true);
        std::uint64_t next_tick = 100;
        for (Timed& t : script) {
            if (t.in.kind == CapturedInput::Kind::KeyDown || t.in.kind == CapturedInput::Kind::KeyUp)
                t.in = keys.key(t.in.code, t.in.kind == CapturedInput::Kind::KeyDown);
            // The flush timer's ticks between inputs.
            for (; next_tick <= t.at; next_tick += 100) {
                time.now = Clock::time_point(std::chrono::seconds(1)) + std::chrono::milliseconds(next_tick);
                if (auto [flush, ts] = recorder::should_flush_text_buffer(*state); flush)
                    recorder::flush_text_buffer(*state, ts, nullptr);
            }
            feed(*state, time, t.in, t.at);
        }
        recorder::flush_remaining_text_buffer(*state);
        heap_mb = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        std::vector<recorder::CapturedEvent> captured = std::move(state->events);
        state.reset();
        events = captured.size();
        bench.ResumeTiming();
        auto rows = recorder::convert_events_to_actions(std::move(captured), true);
        benchmark::DoNotOptimize(rows.data());
        actions = rows.size();
    }
    bench.counters["heap_MB"] = heap_mb;
    bench.counters["events"] = static_cast<double>(events);
    bench.counters["actions"] = static_cast<double>(actions);
}
BENCHMARK(BM_TenMinuteRecording)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
