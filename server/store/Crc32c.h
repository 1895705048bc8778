#pragma once
// CRC-32C (Castagnoli), the check value of journal records and snapshots.
#include <cstdint>
#include <string_view>

namespace velkoda::store {

std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc = 0);

} // namespace velkoda::store
