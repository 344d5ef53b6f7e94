#pragma once
// The global middleware: panic recovery, CORS and security headers.
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace http {

// A handler failure (exception) is logged and answered 500 with an empty body. As the
// outermost of the three it also puts the headers preset by the others on the answer.
Response recoverMiddleware(Request& r, const Handler& next);

// Cross-origin headers on every request; OPTIONS is answered 204 here and goes no
// further.
Response corsMiddleware(Request& r, const Handler& next);

// nosniff, frame and referrer policy, XSS header; HSTS when the request came over
// TLS or says X-Forwarded-Proto: https.
Response securityHeadersMiddleware(Request& r, const Handler& next);

// Origins that may call the API with credentials: the desktop shell, this machine,
// and addresses of the private networks (http only).
bool originAllowed(std::string_view origin);

// The request target with the value of any `token` query parameter hidden, for logs.
std::string redactTarget(std::string_view target);

// True when the request came over TLS or says X-Forwarded-Proto: https (exactly).
bool isSecureRequest(const Request& r);

}  // namespace http
