/*
 * Finds a word on the screen with Tesseract and clicks its centre, shifted by the caller's offset.
 * A screenshot is taken, masked, written as a temporary PNG and recognised; the first matching row
 * of Tesseract's table gives a point within the picture. The screenshot's origin travels with the
 * image, because only their sum is a position on the desktop. Each step before the pointer moves
 * returns its error without having touched the mouse.
 */
#include "vision/ocr_click/ocr_click.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <charconv>
#include <limits>
#include <vector>

#include "core/logging.hpp"
#include "core/numbers.hpp"
#include "platform/input.hpp"
#include "vision/ocr/ocr.hpp"
#include "vision/screenshots/png.hpp"

namespace velto::vision::ocr_click {

namespace {

using core::json_read::FieldCursor;

// Takes integers as well as fractions. The value passes through double and is then rounded to the
// nearest float.
core::json_read::Read<float> read_f32(const nlohmann::json& v) {
    if (!v.is_number()) return std::unexpected(core::json_read::invalid_type(v, "f32"));
    return static_cast<float>(v.get<double>());
}

// Lowercases by Unicode rules, so "É" and "é" compare equal. The length is passed because a view
// need not end in a zero byte. GLib expects valid UTF-8 here and returns a string that must be
// freed.
std::string lower(std::string_view text) {
    gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(down);
    g_free(down);
    return out;
}

// A signed 32-bit decimal with an optional sign; anything else reads as 0.
std::int32_t column_int(std::string_view text) {
    // from_chars reads a leading "-" but not a "+", so the plus sign is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end is compared too, because from_chars stops at the first foreign character without an
    // error: "12px" would otherwise read as 12. A number beyond 32 bits is reported in `ec` and
    // gives 0 as well.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return value;
}

// The screenshot to read and where its top-left pixel lies on the desktop.
struct Shot {
    platform::ScreenImage image;
    Point origin;
};

std::expected<Shot, core::AppError> take_screenshot(const ConditionalClickParameters& p,
                                                    const screenshots::ScreenSource& screen) {
    // Absent capture fields count as 0, so a request without a size falls through to the primary
    // monitor below.
    Area rect{p.capture_x.value_or(0), p.capture_y.value_or(0), p.capture_width.value_or(0), p.capture_height.value_or(0)};
    // A search area replaces the capture rectangle as a whole; the two are not combined.
    if (p.search_area) rect = p.search_area->area;
    // Only a search area can ask for the whole desktop: {0, 0, 1920, 1080} takes the picture of
    // all monitors, while a width of 1919 or a capture rectangle of the same numbers is captured
    // as a plain area. The height plays no part.
    if (p.search_area && rect.x == 0 && rect.y == 0 && rect.width >= 1920) {
        // The virtual screen's picture starts at its own corner, which is left of or above
        // (0, 0) when a monitor lies there: the corner is added back so the click lands on
        // the word.
        auto bounds = screenshots::virtual_bounds(screen);
        if (!bounds) return std::unexpected(std::move(bounds.error()));
        auto image = screenshots::virtual_image(screen);
        if (!image) return std::unexpected(std::move(image.error()));
        return Shot{std::move(*image), {bounds->x, bounds->y}};
    }
    // Reached with a zero or negative size on either side. The position asked for is dropped then,
    // and the origin is the primary monitor's own corner.
    if (rect.width < 1 || rect.height < 1) {
        auto primary = screenshots::primary_monitor(screen);
        if (!primary) return std::unexpected(std::move(primary.error()));
        auto image = screenshots::primary_image(screen);
        if (!image) return std::unexpected(std::move(image.error()));
        return Shot{std::move(*image), {primary->bounds.x, primary->bounds.y}};
    }
    // A rectangle at (0, 0) is captured like any other: nothing is read from files that
    // others could leave in the temporary folder.
    auto image = screenshots::area_image(screen, rect.x, rect.y, rect.width, rect.height);
    if (!image) return std::unexpected(std::move(image.error()));
    return Shot{std::move(*image), {rect.x, rect.y}};
}

}  // namespace

std::expected<ConditionalClickParameters, std::string> read_conditional_click_parameters(const nlohmann::json& value) {
    ConditionalClickParameters p;
    // 13 is the number of fields read below.
    FieldCursor c(value, "ConditionalClickParameters", 13);
    c.required("advanced_type", p.advanced_type);
    c.required("search_text", p.search_text);
    c.required("x", p.x);
    c.required("y", p.y);
    c.optional("language", p.language);
    c.optional("confidence_threshold", p.confidence_threshold, &read_f32);
    c.optional("capture_mode", p.capture_mode);
    c.optional("capture_type", p.capture_type);
    c.optional("capture_x", p.capture_x);
    c.optional("capture_y", p.capture_y);
    c.optional("capture_width", p.capture_width);
    c.optional("capture_height", p.capture_height);
    c.optional("search_area", p.search_area, &read_search_area);
    // The reads above are not checked one by one. The cursor holds the failure, which is asked for
    // once here, so a partly filled `p` is never returned.
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

// Returns the centre of the first matching word in table order, in pixels of the picture. Case is
// ignored and a part of a word is enough: "save" finds "Saved". Rows are compared one at a time,
// so a search text that spans two words has no match, and an empty one matches the first word that
// has text.
std::optional<Point> find_text_in_table(std::string_view tsv, std::string_view search_text) {
    const std::string wanted = lower(search_text);
    while (!tsv.empty()) {
        const auto newline = tsv.find('\n');
        std::string_view line = tsv.substr(0, newline);
        // The rest is cut off before the line is examined, so each `continue` below still
        // advances. A last line without a newline leaves an empty view, which ends the loop.
        tsv = newline == std::string_view::npos ? std::string_view() : tsv.substr(newline + 1);
        // The text is the last column, so a carriage return would stay attached to it and make an
        // empty word look filled.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> columns;
        for (std::size_t start = 0;;) {
            const auto tab = line.find('\t', start);
            columns.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        // In Tesseract's table level 5 marks a word; the lower levels are pages, blocks,
        // paragraphs and lines. Columns 6 to 9 are left, top, width and height, and column 11 is
        // the text. The heading row drops out too, as its first column is not "5".
        if (columns.size() < 12 || columns[0] != "5" || columns[11].empty()) continue;
        if (lower(columns[11]).find(wanted) == std::string::npos) continue;
        const std::int32_t left = column_int(columns[6]);
        const std::int32_t top = column_int(columns[7]);
        const std::int32_t width = column_int(columns[8]);
        const std::int32_t height = column_int(columns[9]);
        // For left 100, top 40, width 51 and height 20 this is (125, 50); the halves are rounded
        // down.
        return Point{core::wrapping_add(left, width / 2), core::wrapping_add(top, height / 2)};
    }
    return std::nullopt;
}

std::expected<core::CommandResponse, core::AppError> execute_conditional_click(const ConditionalClickParameters& parameters,
                                                                               const TextClickSetup& setup,
                                                                               const input::mouse::Hands& hands) {
    const std::string language = parameters.language.value_or("eng");
    // The language names a file: nothing but a plain code gets that far.
    if (!ocr::is_language_code(language)) {
        return std::unexpected(
            core::AppError::invalid_parameter("language", language, "must hold ASCII letters, digits and '_' only"));
    }
    auto shot = take_screenshot(parameters, setup.screen);
    if (!shot) return std::unexpected(std::move(shot.error()));
    // Must come before encoding, so that the masked parts never reach Tesseract and text in them
    // cannot be matched. The origin goes along because the picture's first pixel need not be (0,
    // 0) of the desktop.
    if (setup.masked) area::mask_areas(shot->image, shot->origin.x, shot->origin.y, setup.masked());

    if (setup.ocr.program.empty()) return std::unexpected(core::AppError::input_init("Tesseract non trouvé."));
    const auto folder = ocr::folder_of_language(setup.ocr, language);
    if (!folder) {
        return std::unexpected(
            core::AppError::invalid_parameter("language", language, fmt::format("Language model {} not found", language)));
    }
    auto png = screenshots::encode_png(shot->image);
    if (!png)
        return std::unexpected(core::AppError::input_init(fmt::format("Failed to encode the screenshot: {}", png.error())));
    std::optional<Point> found;
    {
        // The inner block limits the image file's life to the recognition. run_tesseract returns
        // only after the child has ended, so the file is there for as long as it is read, and
        // `file` is gone before the click.
        auto file = ocr::TempImage::write(setup.temp_dir, "png", *png);
        if (!file) return std::unexpected(std::move(file.error()));
        // The word "stdout" in place of an output name sends the result to standard output, and
        // tessedit_create_tsv=1 makes it the table with positions instead of plain text. "--oem 1"
        // selects the LSTM engine.
        auto out = ocr::run_tesseract({setup.ocr.program.string(), "--tessdata-dir", folder->string(), file->path().string(),
                                       "stdout", "-l", language, "-c", "tessedit_create_tsv=1", "--oem", "1"},
                                      setup.ocr.time_limit, "Failed to execute tesseract for coordinates");
        if (!out) return std::unexpected(std::move(out.error()));
        // Invalid bytes are replaced first, since the lowercasing needs valid UTF-8. The result
        // holds numbers only, so it may outlive the decoded text.
        found = find_text_in_table(ocr::utf8_lossy(*out), parameters.search_text);
    }
    if (!found) {
        return std::unexpected(
            core::AppError::input_init(fmt::format("Texte '{}' non trouvé sur l'écran", parameters.search_text)));
    }
    // From picture to desktop, then the caller's offset: a word at 500 in a picture that starts at
    // -1920, with an offset of 10, is clicked at -1410. Sums beyond 32 bits wrap around instead of
    // being undefined.
    const std::int32_t x = core::wrapping_add(core::wrapping_add(found->x, shot->origin.x), parameters.x);
    const std::int32_t y = core::wrapping_add(core::wrapping_add(found->y, shot->origin.y), parameters.y);
    // Checked only now, so a text that is not found is reported as such even on a display without
    // a pointer.
    if (hands.pointer == nullptr) {
        return std::unexpected(core::with_context("The input system could not be opened for the conditional click",
                                                  "no pointer on this display"));
    }
    auto mouse_error = [&](std::string reason) {
        return core::AppError(core::InputError{core::input_error::Mouse{x, y, std::move(reason)}});
    };
    // The click carries no position of its own, so it must follow a successful move; otherwise it
    // would land wherever the pointer was.
    if (auto moved = hands.pointer->move_to(x, y); !moved) return std::unexpected(mouse_error(moved.error()));
    if (auto clicked = hands.pointer->click(platform::MouseButton::Left); !clicked) {
        // Lets go of a button that the failed click may have left pressed, before the error is
        // returned.
        hands.pointer->release_held();
        return std::unexpected(mouse_error(clicked.error()));
    }
    core::MouseAction{"OCR Search: " + parameters.search_text, x, y}.log_success("Linux");
    return core::CommandResponse::make_success(
        core::ActionType::MouseClick,
        fmt::format("Linux conditional click successful - found '{}' at ({}, {})", parameters.search_text, x, y),
        core::action_metadata::Mouse{x, y, core::ButtonType::Left});
}

}  // namespace velto::vision::ocr_click
