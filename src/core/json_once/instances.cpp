// The one instantiation of the two JSON types (see nlohmann/json.hpp beside this file).
#include <nlohmann/json.hpp>

template class nlohmann::basic_json<>;
template class nlohmann::basic_json<nlohmann::ordered_map>;
