/*
 * Brings scheduled tasks and run records from two legacy JSON texts into the database. Each text
 * is parsed strictly, read into legacy structs and stored row by row through the repository. Tasks
 * go first, because a run record finds its task's name and macro in the database. A malformed text
 * is rejected before any of its rows are stored, while a row that cannot be stored is logged and
 * the rest go on. Only a failed database initialisation is returned as an error; other failures
 * become lines of the returned log.
 */
#include "history/scheduler_import.hpp"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "core/json_text.hpp"

namespace velto::history::scheduler_import {

namespace {

using nlohmann::json;

// Carries a repeated key out of the parser callback, whose bool result can only keep or drop a
// value. It is not a json::exception, so it needs its own catch below.
struct DuplicateKey : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses the whole text; a key given twice within one object is an error (the JSON
// library alone would keep the last).
std::expected<json, std::string> parse_strict(std::string_view text) {
    // The depth is checked on the raw text, before a tree is built from it.
    if (auto deep = core::json_depth_error(text)) return std::unexpected(std::move(*deep));
    // One set of keys for each object still open, the innermost last. In {"id":1,"a":{"id":2}} the
    // two ids fall into different sets and are accepted; in {"id":1,"id":2} the second insert
    // fails.
    std::vector<std::set<std::string>> open_objects;
    auto cb = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: open_objects.emplace_back(); break;
            // Drops the keys of the finished object, so that the next one in an array may use the
            // same names again.
            case json::parse_event_t::object_end:
                if (!open_objects.empty()) open_objects.pop_back();
                break;
            case json::parse_event_t::key:
                // insert().second is false when the key is already in the set of the innermost
                // object.
                if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second)
                    throw DuplicateKey(fmt::format("duplicate field `{}`", parsed.get<std::string>()));
                break;
            default: break;
        }
        // Returning false would remove the value from the parsed result.
        return true;
    };
    try {
        // Text left over after the JSON value is a parse error as well.
        return json::parse(text, cb);
    } catch (const DuplicateKey& e) {
        return std::unexpected(std::string(e.what()));
    } catch (const json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

// Describes a value for error messages, such as "integer `3`" or "string "abc"". Floats are tested
// first because is_number() is true for them too. Null, booleans, arrays and objects give just
// their type name.
std::string kind_of(const json& v) {
    if (v.is_number_float()) return fmt::format("floating point `{}`", v.dump());
    if (v.is_number()) return fmt::format("integer `{}`", v.dump());
    if (v.is_string()) return fmt::format("string {}", v.dump());
    return v.type_name();
}

// Reads the members of one object; errors carry where they were met.
class Reader {
public:
    // Holds a reference to the object, which must outlive the reader. Callers check with
    // expect_object first; on a value of another kind each lookup would find nothing and report a
    // missing field.
    Reader(const json& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

    // A null counts as present here and then fails the type check, so its message says "invalid
    // type: null" and not "missing field".
    template <class T>
    std::expected<T, std::string> required(const char* key) const {
        auto it = obj_.find(key);
        if (it == obj_.end()) return std::unexpected(fmt::format("missing field `{}` at {}", key, where_));
        return read<T>(key, *it);
    }
    // A missing key and a null both give an empty optional, but a value of the wrong type is still
    // an error.
    template <class T>
    std::expected<std::optional<T>, std::string> optional(const char* key) const {
        auto it = obj_.find(key);
        if (it == obj_.end() || it->is_null()) return std::optional<T>{};
        auto r = read<T>(key, *it);
        if (!r) return std::unexpected(r.error());
        return std::optional<T>(std::move(*r));
    }

private:
    // Converts nothing between kinds: the number 1 is not taken for true, nor "3" for 3. T may be
    // a string, a bool or a 64-bit integer, and the static_assert stops other types at compile
    // time.
    template <class T>
    std::expected<T, std::string> read(const char* key, const json& v) const {
        // Builds the message with the place in it. A "count" of "3" in the third run record gives:
        // invalid type: string "3", expected i64 for field `count` at [2].
        auto fail = [&](const char* expected) {
            return std::unexpected(
                fmt::format("invalid type: {}, expected {} for field `{}` at {}", kind_of(v), expected, key, where_));
        };
        if constexpr (std::is_same_v<T, std::string>) {
            if (!v.is_string()) return fail("a string");
            return v.get<std::string>();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!v.is_boolean()) return fail("a boolean");
            return v.get<bool>();
        } else {
            static_assert(std::is_same_v<T, std::int64_t>);
            // The parser stores non-negative integers as unsigned, so an ordinary 5 comes this
            // way. This has to precede the signed test, which is true for unsigned values too:
            // 9223372036854775808 would pass it and turn negative, whereas here it is reported as
            // out of range.
            if (v.is_number_unsigned()) {
                if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return std::unexpected(fmt::format("invalid value: integer `{}`, expected i64 for field `{}` at {}",
                                                       v.dump(), key, where_));
                return static_cast<std::int64_t>(v.get<std::uint64_t>());
            }
            // Reached by negative integers. Floats fall through to the error, even a whole one
            // such as 5.0.
            if (v.is_number_integer()) return v.get<std::int64_t>();
            return fail("i64");
        }
    }

    const json& obj_;
    std::string where_;
};

// Stores a value in the field of a local variable that must be called out, or leaves the enclosing
// function with the error. The do/while makes it a single statement. Since the first error
// returns, the order of the uses decides which of several faults is reported.
#define VELTO_TRY(field, expr)                       \
    do {                                             \
        auto r_ = (expr);                            \
        if (!r_) return std::unexpected(r_.error()); \
        out.field = std::move(*r_);                  \
    } while (0)

std::expected<void, std::string> expect_object(const json& v, const std::string& where) {
    if (!v.is_object()) return std::unexpected(fmt::format("invalid type: {}, expected an object at {}", kind_of(v), where));
    return {};
}

// Once the object is there, its first five fields must be there too; only the interval, the count
// and the current repetition may be missing.
std::expected<LegacyAbsoluteSchedule, std::string> read_absolute(const json& v, const std::string& where) {
    if (auto o = expect_object(v, where); !o) return std::unexpected(o.error());
    Reader r(v, where);
    LegacyAbsoluteSchedule out;
    VELTO_TRY(time, r.required<std::string>("time"));
    VELTO_TRY(start_date, r.required<std::string>("startDate"));
    VELTO_TRY(repeat, r.required<bool>("repeat"));
    VELTO_TRY(repeat_value, r.required<std::int64_t>("repeatValue"));
    VELTO_TRY(repeat_unit, r.required<std::string>("repeatUnit"));
    VELTO_TRY(repeat_interval, r.optional<std::int64_t>("repeatInterval"));
    VELTO_TRY(repeat_count, r.optional<std::int64_t>("repeatCount"));
    VELTO_TRY(current_repetition, r.optional<std::int64_t>("currentRepetition"));
    return out;
}

// Only the delay and the repeat flag are mandatory.
std::expected<LegacyRelativeSchedule, std::string> read_relative(const json& v, const std::string& where) {
    if (auto o = expect_object(v, where); !o) return std::unexpected(o.error());
    Reader r(v, where);
    LegacyRelativeSchedule out;
    VELTO_TRY(delay, r.required<std::int64_t>("delay"));
    VELTO_TRY(repeat, r.required<bool>("repeat"));
    VELTO_TRY(repeat_interval, r.optional<std::int64_t>("repeatInterval"));
    VELTO_TRY(repeat_count, r.optional<std::int64_t>("repeatCount"));
    VELTO_TRY(current_repetition, r.optional<std::int64_t>("currentRepetition"));
    return out;
}

// Reads one element of the task list. Keys that are not asked for are ignored.
std::expected<LegacyScheduledTask, std::string> read_task(const json& v, const std::string& where) {
    if (auto o = expect_object(v, where); !o) return std::unexpected(o.error());
    Reader r(v, where);
    LegacyScheduledTask out;
    VELTO_TRY(id, r.required<std::string>("id"));
    VELTO_TRY(name, r.required<std::string>("name"));
    VELTO_TRY(macro_file_path, r.required<std::string>("macroFilePath"));
    VELTO_TRY(macro_name, r.required<std::string>("macroName"));
    VELTO_TRY(is_active, r.required<bool>("isActive"));
    VELTO_TRY(task_type, r.required<std::string>("taskType"));
    // A missing or null schedule leaves the member empty. The place is extended for the nested
    // object, so an error reads for instance "at tasks[3].absoluteSchedule". The two schedules are
    // read independently, and a task may have both.
    if (auto it = v.find("absoluteSchedule"); it != v.end() && !it->is_null()) {
        VELTO_TRY(absolute_schedule, read_absolute(*it, where + ".absoluteSchedule"));
    }
    if (auto it = v.find("relativeSchedule"); it != v.end() && !it->is_null()) {
        VELTO_TRY(relative_schedule, read_relative(*it, where + ".relativeSchedule"));
    }
    VELTO_TRY(last_execution, r.optional<std::int64_t>("lastExecution"));
    VELTO_TRY(next_execution, r.optional<std::int64_t>("nextExecution"));
    VELTO_TRY(execution_count, r.required<std::int64_t>("executionCount"));
    VELTO_TRY(failed_executions, r.optional<std::int64_t>("failedExecutions"));
    VELTO_TRY(created_at, r.required<std::int64_t>("createdAt"));
    VELTO_TRY(updated_at, r.required<std::int64_t>("updatedAt"));
    return out;
}

// All four fields are required; a record has no optional part.
std::expected<LegacyExecutionHistory, std::string> read_record(const json& v, const std::string& where) {
    if (auto o = expect_object(v, where); !o) return std::unexpected(o.error());
    Reader r(v, where);
    LegacyExecutionHistory out;
    VELTO_TRY(timestamp, r.required<std::int64_t>("timestamp"));
    VELTO_TRY(count, r.required<std::int64_t>("count"));
    VELTO_TRY(success, r.required<bool>("success"));
    VELTO_TRY(task_id, r.required<std::string>("taskId"));
    return out;
}

#undef VELTO_TRY

}  // namespace

// The result is all or nothing: the first bad task rejects the whole state, including the tasks
// already read.
std::expected<LegacySchedulerState, std::string> parse_scheduler_state(std::string_view text) {
    auto doc = parse_strict(text);
    if (!doc) return std::unexpected(doc.error());
    if (auto o = expect_object(*doc, "the top level"); !o) return std::unexpected(o.error());
    LegacySchedulerState state;
    auto tasks = doc->find("tasks");
    if (tasks == doc->end()) return std::unexpected(std::string("missing field `tasks` at the top level"));
    // An explicit null for tasks ends here as an invalid type, not as a missing field.
    if (!tasks->is_array())
        return std::unexpected(fmt::format("invalid type: {}, expected a sequence for field `tasks`", kind_of(*tasks)));
    for (std::size_t i = 0; i < tasks->size(); ++i) {
        auto t = read_task((*tasks)[i], fmt::format("tasks[{}]", i));
        if (!t) return std::unexpected(t.error());
        state.tasks.push_back(std::move(*t));
    }
    // Required even though the migration uses only the tasks, so a state without this flag is
    // rejected however good its tasks are.
    auto running = Reader(*doc, "the top level").required<bool>("isRunning");
    if (!running) return std::unexpected(running.error());
    state.is_running = *running;
    return state;
}

// Here the top level is the array itself, and places are written as "[0]", "[1]" and so on. An
// empty array is valid and gives an empty list; one bad record rejects them all.
std::expected<std::vector<LegacyExecutionHistory>, std::string> parse_execution_history(std::string_view text) {
    auto doc = parse_strict(text);
    if (!doc) return std::unexpected(doc.error());
    if (!doc->is_array())
        return std::unexpected(fmt::format("invalid type: {}, expected a sequence at the top level", kind_of(*doc)));
    std::vector<LegacyExecutionHistory> out;
    out.reserve(doc->size());
    for (std::size_t i = 0; i < doc->size(); ++i) {
        auto r = read_record((*doc)[i], fmt::format("[{}]", i));
        if (!r) return std::unexpected(r.error());
        out.push_back(std::move(*r));
    }
    return out;
}

// Flattens the two nested schedules into the abs_ and rel_ fields. The task is taken by value so
// that its strings can be moved out.
ScheduledTask convert_legacy_task_to_new(LegacyScheduledTask t) {
    ScheduledTask s;
    s.id = std::move(t.id);
    s.name = std::move(t.name);
    s.macro_file_path = std::move(t.macro_file_path);
    s.macro_name = std::move(t.macro_name);
    s.is_active = t.is_active;
    s.task_type = std::move(t.task_type);
    // Without this schedule the abs_ fields stay unset, which differs from a schedule that has
    // repeat set to false.
    if (t.absolute_schedule) {
        auto& a = *t.absolute_schedule;
        s.abs_time = std::move(a.time);
        s.abs_start_date = std::move(a.start_date);
        s.abs_repeat = a.repeat;
        s.abs_repeat_value = a.repeat_value;
        s.abs_repeat_unit = std::move(a.repeat_unit);
        s.abs_repeat_interval = a.repeat_interval;
        s.abs_repeat_count = a.repeat_count;
        s.abs_current_repetition = a.current_repetition;
    }
    if (t.relative_schedule) {
        auto& r = *t.relative_schedule;
        s.rel_delay = r.delay;
        s.rel_repeat = r.repeat;
        s.rel_repeat_interval = r.repeat_interval;
        s.rel_repeat_count = r.repeat_count;
        s.rel_current_repetition = r.current_repetition;
    }
    s.last_execution = t.last_execution;
    s.next_execution = t.next_execution;
    s.execution_count = t.execution_count;
    s.failed_executions = t.failed_executions;
    s.created_at = t.created_at;
    s.updated_at = t.updated_at;
    return s;
}

std::expected<std::string, std::string> migrate_scheduler_data(AppDatabase& database,
                                                               std::string_view legacy_scheduler_state,
                                                               std::string_view legacy_execution_history) {
    // Comes first because everything below reads or writes the database.
    if (auto init = storage::init_database(database); !init)
        return std::unexpected(fmt::format("Failed to initialize database: {}", init.error()));

    std::vector<std::string> log;
    // Emptiness is tested before parsing, since an empty text is not valid JSON and would be
    // logged as a parse failure.
    if (legacy_scheduler_state.empty()) {
        log.emplace_back("No legacy scheduler state found");
    } else if (auto state = parse_scheduler_state(legacy_scheduler_state); !state) {
        log.push_back(fmt::format("Failed to parse legacy scheduler state: {}", state.error()));
    } else {
        log.push_back(fmt::format("Found {} legacy tasks to migrate", state->tasks.size()));
        for (auto& legacy : state->tasks) {
            // Copied before the conversion moves the task's strings away, because the log line
            // below still needs the name.
            std::string name = legacy.name;
            // Each task is stored by a call of its own, so one failure costs that task alone and
            // the loop goes on.
            auto created = create_scheduled_task(database, convert_legacy_task_to_new(std::move(legacy)));
            if (created) log.push_back(fmt::format("Migrated task: {}", name));
            else log.push_back(fmt::format("Failed to migrate task {}: {}", name, created.error().message));
        }
    }

    // Runs whatever became of the tasks; records can then still match tasks that were in the
    // database before.
    if (legacy_execution_history.empty()) {
        log.emplace_back("No legacy execution history found");
    } else if (auto records = parse_execution_history(legacy_execution_history); !records) {
        log.push_back(fmt::format("Failed to parse legacy execution history: {}", records.error()));
    } else {
        log.push_back(fmt::format("Found {} legacy execution records to migrate", records->size()));
        for (const auto& record : *records) {
            NewExecutionHistory row;
            row.task_id = record.task_id;
            row.task_name = "Legacy Task";
            row.macro_file_path = "unknown.vtq";
            row.macro_name = "unknown";
            // A fresh read for each record, so the tasks imported above are found.
            if (auto tasks = get_all_scheduled_tasks(database); tasks) {
                for (const auto& t : *tasks) {
                    if (t.id == record.task_id) {
                        row.task_name = t.name;
                        row.macro_file_path = t.macro_file_path;
                        row.macro_name = t.macro_name;
                        break;
                    }
                }
            }
            // The error and failed-action fields stay unset, as the legacy record has nothing to
            // fill them with.
            row.timestamp = record.timestamp;
            row.success = record.success;
            row.execution_count = record.count;
            // Unlike tasks, records are logged only when they fail.
            if (auto saved = save_execution_history(database, row); !saved)
                log.push_back(fmt::format("Failed to migrate execution record: {}", saved.error().message));
        }
        // Marks the end of the loop; records that could not be stored have their own lines above
        // it.
        log.emplace_back("Execution history migration completed");
    }

    std::string out;
    // Newlines go between the entries only, with none at the end. Each of the two parts above adds
    // at least one line, so the text is never empty.
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += log[i];
    }
    return out;
}

}  // namespace velto::history::scheduler_import
