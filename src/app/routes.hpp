#pragma once
#include <vector>

#include "app/wiring.hpp"
#include "http/rate_limiter.hpp"
#include "http/router.hpp"

namespace app {

// The API route table: method, path, guards and handler of every /api route.
std::vector<http::Route> apiRoutes(Wiring& w, http::IPRateLimiter& limiter);

}  // namespace app
