#pragma once
#include <string>
#include <string_view>

#include "app/config.hpp"
#include "http/server.hpp"
#include "util/error.hpp"

namespace app {

// Opens the listeners of the server: BIND_HOST:PORT, and in a production build also
// BIND_HOST:3000 (unless PORT is 3000 already). A busy port 3000 is only noted; a main
// listener that cannot be opened is an error.
Result<void> openListeners(http::Server& server, const Config& cfg, std::string_view appEnv,
                           const std::string& secondPort = "3000");

}  // namespace app
