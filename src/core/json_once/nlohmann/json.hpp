#pragma once
// The JSON library's own header, seen first by every source of the project that includes
// <nlohmann/json.hpp>, followed by the declaration that the two JSON types the project uses
// are instantiated once, in instances.cpp, rather than in every source that uses them. Their
// member functions are then compiled once, which saves about a third of the compile time of
// a source that handles JSON (the library's member templates are still instantiated where
// they are used).
#include_next <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
