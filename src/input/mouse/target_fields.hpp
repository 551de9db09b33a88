#pragma once
// The fields a click and a movement record both carry, in the order both read them: the
// target point and the random offset around it.

#include "core/json_read.hpp"

namespace velto::input::mouse {

template <class Record>
void read_target_fields(core::json_read::FieldCursor& c, Record& p) {
    c.required("x", p.x);
    c.required("y", p.y);
    c.required("enable_random_offset", p.enable_random_offset);
    c.required("random_offset_min_x", p.random_offset_min_x);
    c.required("random_offset_max_x", p.random_offset_max_x);
    c.required("random_offset_min_y", p.random_offset_min_y);
    c.required("random_offset_max_y", p.random_offset_max_y);
}

}  // namespace velto::input::mouse
