/*
 * Looks up request headers without regard to case and fills in plain-text and JSON responses on
 * top of the defaults set in the struct.
 */
#include "server/core/HttpMessage.h"

#include <algorithm>
#include <cctype>

namespace velkoda::server {

namespace {
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower takes only unsigned char values or EOF, and a plain char may be negative.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

// The view points into headers, so it lasts only while the request is alive and its headers
// unchanged. A missing header and one with an empty value look the same.
std::string_view HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return value;
    return {};
}

HttpResponse HttpResponse::Text(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::Json(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = std::move(body);
    return r;
}

} // namespace velkoda::server
