#pragma once
// The server's own view of one HTTP exchange. Route handlers see these plain
// types, so modules that only answer requests never include Beast.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkoda::server {

struct HttpRequest {
    std::string method; // "GET", "POST", ...
    std::string target; // path and query as sent
    std::string path;   // target without the query
    std::string query;  // after "?", without it
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remote; // peer address and port, for log lines
    std::string peer;   // peer address alone, for limits per client

    // First header of that name (case-insensitive), or empty.
    std::string_view Header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    static HttpResponse Text(int status, std::string body);
    static HttpResponse Json(int status, std::string body);
};

} // namespace velkoda::server
