#pragma once
// Selection windows for unit tests: each selection answers what the test set up (a
// cancellation until then), or, when told to wait, nothing until it is stopped.

#include <mutex>
#include <variant>

#include "platform/selection.hpp"

namespace velto::platform::fake {

class FakeSelection : public Selection {
public:
    std::variant<SelectedArea, SelectionCancelled> select_area(std::stop_token stop) override;
    std::variant<ScreenPoint, SelectionCancelled> select_point(std::stop_token stop) override;

    void answer_area(SelectedArea area);
    void answer_point(ScreenPoint point);
    void answer_cancel();
    // The user never finishes: a selection blocks until it is stopped.
    void answer_never();

    int selections() const;  // calls so far
    int stopped() const;     // calls that ended because they were stopped

private:
    struct Never {};
    using Answer = std::variant<SelectionCancelled, SelectedArea, ScreenPoint, Never>;
    // Waits out a Never answer; false when the answer is to be given.
    bool wait_for_stop(std::stop_token& stop);

    mutable std::mutex mutex_;
    Answer answer_ = SelectionCancelled{"Escape"};
    int selections_ = 0;
    int stopped_ = 0;
};

}  // namespace velto::platform::fake
