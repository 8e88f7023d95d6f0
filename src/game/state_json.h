// The JSON of state dumps: fields in the order written, and numbers that are floats in the
// game kept as floats, each written with the fewest digits that read back as the same float.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

using StateJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                       std::uint64_t, float>;
