#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tdsfuzz {

// Feeds one input to the client's decoders as a server would send it:
//   framing   raw wire bytes (packet headers included), read in chunks the first byte picks;
//   login     a login answer's payload, cut into packets at sizes the first bytes pick;
//   query     a query answer's payload, cut the same way;
//   typeinfo  TYPE_INFO and value pairs, decoded until the input ends.
// Client errors (MssqlError) are the expected ends; anything else escapes.
void run(std::string_view target, const std::uint8_t* data, std::size_t size);

}  // namespace tdsfuzz
