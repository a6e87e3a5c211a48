// The check of a configuration text that names something: a file, a data source, a
// database, a user, a server, an address, a queue. Cut to its field such a text
// would name something else, so one that does not fit is refused instead; display
// texts are cut as before. Pure function; any thread.
#pragma once

#include <cstddef>
#include <string_view>

// Raises ConfigError("<entry> is longer than <maxLength> characters") when `text`
// holds more than `maxLength` characters.
void CheckNameFits(std::string_view entry, std::string_view text, std::size_t maxLength);
