/*
 * Answers area and point selections from one stored answer. Both kinds first pass through
 * wait_for_stop(), which counts the call and blocks only while the answer is Never. The answer is
 * not used up, so repeated selections get the same one.
 */
#include "platform/fake/fake_selection.hpp"

#include <condition_variable>

namespace velto::platform::fake {

bool FakeSelection::wait_for_stop(std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    ++selections_;
    if (!std::holds_alternative<Never>(answer_)) return false;
    std::condition_variable_any cv;
    // The predicate is always false, so only a stop request ends the wait, at once if it was
    // already made. The mutex is released meanwhile, so selections() can be read, but setting
    // another answer does not wake the waiter.
    cv.wait(lock, stop, [] { return false; });
    ++stopped_;
    return true;
}

std::variant<SelectedArea, SelectionCancelled> FakeSelection::select_area(std::stop_token stop) {
    if (wait_for_stop(stop)) return SelectionCancelled{"stopped"};
    // wait_for_stop() has released the mutex by now, so it can be locked again here.
    std::lock_guard lock(mutex_);
    if (const auto* area = std::get_if<SelectedArea>(&answer_)) return *area;
    if (const auto* cancelled = std::get_if<SelectionCancelled>(&answer_)) return *cancelled;
    // Reached when the stored answer is of the other kind, such as a point set up before an area
    // is selected.
    return SelectionCancelled{"no area was set up"};
}

std::variant<ScreenPoint, SelectionCancelled> FakeSelection::select_point(std::stop_token stop) {
    if (wait_for_stop(stop)) return SelectionCancelled{"stopped"};
    std::lock_guard lock(mutex_);
    if (const auto* point = std::get_if<ScreenPoint>(&answer_)) return *point;
    if (const auto* cancelled = std::get_if<SelectionCancelled>(&answer_)) return *cancelled;
    return SelectionCancelled{"no point was set up"};
}

void FakeSelection::answer_area(SelectedArea area) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(area);
}
void FakeSelection::answer_point(ScreenPoint point) {
    std::lock_guard lock(mutex_);
    answer_ = point;
}
void FakeSelection::answer_cancel() {
    std::lock_guard lock(mutex_);
    answer_ = SelectionCancelled{"Escape"};
}
void FakeSelection::answer_never() {
    std::lock_guard lock(mutex_);
    answer_ = Never{};
}
int FakeSelection::selections() const {
    std::lock_guard lock(mutex_);
    return selections_;
}
int FakeSelection::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace velto::platform::fake
