/*
 * Turns an ordinary typed function into a Body and says why one does not fit its row. At
 * registration `signature` takes the function's type apart and `mismatch` compares it with the
 * table; `bind` then wraps the function. On each call `run` reads the arguments through
 * `read_param`, and `outcome` calls the function and converts what it returns with `result_json`
 * or `error_json`. `mismatch` has to find nothing before a bound body is called, because `run`
 * indexes the table's arguments by parameter position without checking their number.
 */
#pragma once
// Typed command bodies: a function of the context and of the command's sent arguments as
// their own types, in table order,
//     [](CommandContext& ctx, const std::string& key, std::optional<bool> focus) { … }
// answering its result and, by the command's error type,
//     Command: std::expected<T, CommandError>  → the {"category", "message"} object
//     App:     std::expected<T, AppError>      → the externally tagged AppError object
//     Text:    std::expected<T, std::string>   → a JSON string
//     None:    T
// T is anything an ordered_json can be made from, std::optional of it (none is null) or
// void (null). The adapter reads the arguments under the table's keys before the function
// runs and answers the first failure; the registry checks that the parameter types and the
// error type are the table's.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "dispatch/args.hpp"
#include "dispatch/command_table.hpp"
#include "dispatch/context.hpp"

namespace velto::dispatch::typed {

// A lambda is looked up through the type of its call operator, which the specialisations below
// take apart. A generic lambda has no single call operator to point to, so it does not compile
// here.
template <class F>
struct signature : signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct signature<R (C::*)(A...) const> {
    using result = R;
    using params = std::tuple<A...>;
};
template <class C, class R, class... A>
struct signature<R (C::*)(A...)> : signature<R (C::*)(A...) const> {};
// For a plain function, which std::decay_t has turned into a pointer before the lookup.
template <class R, class... A>
struct signature<R (*)(A...)> {
    using result = R;
    using params = std::tuple<A...>;
};

// `inner` is T itself when T is not optional, so `param` can use it without asking first.
template <class T>
struct is_optional : std::false_type {
    using inner = T;
};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {
    using inner = T;
};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

// The table's argument type a parameter type reads as.
template <class T>
constexpr ArgType arg_type() {
    // The order matters for lists: vectors of text and of int64 are picked out before the general
    // vector test, which takes other vectors as record lists. A double reaches the last branch and
    // stops the build, while a struct passes as a record.
    if constexpr (std::is_same_v<T, std::string>) return ArgType::Text;
    else if constexpr (std::is_same_v<T, bool>) return ArgType::Bool;
    else if constexpr (std::is_same_v<T, std::int32_t>) return ArgType::Int32;
    else if constexpr (std::is_same_v<T, std::int64_t>) return ArgType::Int64;
    else if constexpr (std::is_same_v<T, std::uint64_t>) return ArgType::UInt64;
    else if constexpr (std::is_same_v<T, std::vector<std::string>>) return ArgType::TextList;
    else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) return ArgType::Int64List;
    else if constexpr (is_vector<T>::value) return ArgType::RecordList;
    else {
        static_assert(std::is_class_v<T>, "a command argument is text, bool, an integer, a list or a record");
        return ArgType::Record;
    }
}

// For example, `const std::optional<bool>&` gives the value type std::optional<bool>, optional
// true, read_as bool and the type Bool.
template <class T>
struct param {
    using value = std::remove_cvref_t<T>;
    static constexpr bool optional = is_optional<value>::value;
    using read_as = typename is_optional<value>::inner;
    static constexpr ArgType type = arg_type<read_as>();
};

template <class R>
constexpr ErrorType error_type() {
    // A result that is no std::expected means the command cannot fail. The assertion at the end
    // depends on R so that it fires only for an error type none of the branches knows.
    if constexpr (!is_expected<R>::value) return ErrorType::None;
    else if constexpr (std::is_same_v<typename R::error_type, core::CommandError>) return ErrorType::Command;
    else if constexpr (std::is_same_v<typename R::error_type, core::AppError>) return ErrorType::App;
    else if constexpr (std::is_same_v<typename R::error_type, std::string>) return ErrorType::Text;
    else static_assert(sizeof(R) == 0, "a body fails with a CommandError, an AppError or a text");
}

std::string_view error_type_name(ErrorType type);
std::string arg_type_name(ArgType type, bool optional);

template <class Params, std::size_t... I>
std::optional<std::string> params_mismatch(const CommandSpec& spec, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    // Compared first, because the check below indexes spec.args and the I + 1 lookups must pair
    // with its entries. The context at position 0 is not counted: a body of context and key has n
    // = 1.
    if (n != spec.args.size())
        return "takes " + std::to_string(n) + " arguments, the table lists " + std::to_string(spec.args.size());
    std::optional<std::string> why;
    // Marked as possibly unused because the fold below is empty for a command without arguments.
    [[maybe_unused]] auto check = [&](std::size_t i, ArgType type, bool optional) {
        // Once a reason is found the later arguments are skipped, so the message names the first
        // mismatch in table order.
        if (why || (spec.args[i].type == type && spec.args[i].optional == optional)) return;
        why = "reads `" + std::string(spec.args[i].key) + "` as " + arg_type_name(type, optional) + ", the table says " +
              arg_type_name(spec.args[i].type, spec.args[i].optional);
    };
    (check(I, param<std::tuple_element_t<I + 1, Params>>::type, param<std::tuple_element_t<I + 1, Params>>::optional), ...);
    return why;
}

// Why a typed body does not fit its row of the table, or nothing.
template <class F>
std::optional<std::string> mismatch(const CommandSpec& spec) {
    using S = signature<std::decay_t<F>>;
    using Params = typename S::params;
    static_assert(std::tuple_size_v<Params> >= 1 && std::is_same_v<std::tuple_element_t<0, Params>, CommandContext&>,
                  "a typed body takes CommandContext& first");
    constexpr ErrorType error = error_type<typename S::result>();
    // Tested before the arguments, so a body that is wrong in both ways is reported for its error
    // type.
    if (error != spec.error)
        return "fails with " + std::string(error_type_name(error)) + ", the table says " +
               std::string(error_type_name(spec.error));
    return params_mismatch<Params>(spec, std::make_index_sequence<std::tuple_size_v<Params> - 1>{});
}

template <class T>
nlohmann::ordered_json result_json(T&& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (is_optional<V>::value) {
        if (!value) return nullptr;
        // Calls itself so that an optional inside an optional is unwrapped too. The value is moved
        // out, so callers must pass a result they no longer need.
        return result_json(std::move(*value));
    } else {
        // Parentheses on purpose: braces could wrap the value in a one-element array.
        return nlohmann::ordered_json(std::forward<T>(value));
    }
}

inline nlohmann::ordered_json error_json(const core::CommandError& e) { return nlohmann::ordered_json(e.to_json()); }
inline nlohmann::ordered_json error_json(const core::AppError& e) { return nlohmann::ordered_json(e.to_json()); }
inline nlohmann::ordered_json error_json(const std::string& e) { return nlohmann::ordered_json(e); }

template <class F, class... A>
Reply outcome(const F& f, CommandContext& context, A&&... args) {
    using R = std::invoke_result_t<const F&, CommandContext&, A...>;
    // A void call has no result to store or convert, so it needs a branch of its own; the same
    // holds for std::expected<void, E> further down.
    if constexpr (std::is_void_v<R>) {
        f(context, std::forward<A>(args)...);
        return nullptr;
    } else if constexpr (!is_expected<R>::value) {
        return result_json(f(context, std::forward<A>(args)...));
    } else {
        R r = f(context, std::forward<A>(args)...);
        // Overload resolution on the error type picks the JSON shape, so the shape follows from
        // the function's signature.
        if (!r) return std::unexpected(error_json(r.error()));
        if constexpr (std::is_void_v<typename R::value_type>) return nullptr;
        else return result_json(std::move(*r));
    }
}

template <class P>
auto read_param(const Args& args, std::string_view key) {
    // The two calls return different types, which one `auto` function can do only because the
    // branch not chosen is discarded at compile time.
    if constexpr (param<P>::optional) return args.template opt<typename param<P>::read_as>(key);
    else return args.template get<typename param<P>::read_as>(key);
}

template <class Params, class F, std::size_t... I>
Reply run(const F& f, const CommandSpec& spec, const Args& args, CommandContext& context, std::index_sequence<I...>) {
    // Each value waits in an outer optional, so a type without a default constructor can stay
    // empty until it is read. An optional parameter is thus wrapped twice: a missing `focus` fills
    // the outer one with an empty inner one.
    std::tuple<std::optional<typename param<std::tuple_element_t<I + 1, Params>>::value>...> values;
    std::optional<std::string> failure;
    // The position arrives as a type because std::get and std::tuple_element need it at compile
    // time.
    [[maybe_unused]] auto read = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
        // The fold runs from left to right, so this keeps the first failure in table order. For
        // set_setting with {"value":1}, the missing `key` is stored and `value` is never read.
        if (failure) return;
        auto r = read_param<std::tuple_element_t<K + 1, Params>>(args, spec.args[K].key);
        if (!r) failure = std::move(r.error());
        else std::get<K>(values).emplace(std::move(*r));
    };
    (read(std::integral_constant<std::size_t, I>{}), ...);
    if (failure) return std::unexpected(nlohmann::ordered_json(std::move(*failure)));
    // Without a failure each slot has been filled, so each may be dereferenced; the values are
    // moved into the call and used once.
    return outcome(f, context, std::move(*std::get<I>(values))...);
}

// The function is moved into the Body, but the row is held by reference, so `spec` must live as
// long as the Body does.
template <class F>
Body bind(F f, const CommandSpec& spec) {
    using Params = typename signature<std::decay_t<F>>::params;
    return [f = std::move(f), &spec](const Args& args, CommandContext& context) -> Reply {
        return run<Params>(f, spec, args, context, std::make_index_sequence<std::tuple_size_v<Params> - 1>{});
    };
}

}  // namespace velto::dispatch::typed

namespace velto::dispatch {

// The success value of a result passed through f (std::expected::transform, which g++ 12 lacks).
template <class T, class E, class F>
auto map_result(std::expected<T, E> result, F&& f) -> std::expected<std::invoke_result_t<F, T&&>, E> {
    // An error is passed on and f is not called. T cannot be void, since f is handed the value.
    if (!result) return std::unexpected(std::move(result.error()));
    return std::forward<F>(f)(std::move(*result));
}

}  // namespace velto::dispatch
