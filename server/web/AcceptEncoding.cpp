/*
 * Turns an Accept-Encoding header into one weight for each coding the server can send.
 * ParseAcceptEncoding cuts the header at commas, lower-cases each coding name and has Weight read
 * its q parameter; a repeated coding keeps its last weight. Defaults are settled after the whole
 * list is read, since "*" may stand before names that are given their own weight.
 */
#include "server/web/AcceptEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace velkoda::server::web {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// "q=0.5" -> 0.5; a malformed weight counts as a refusal.
double Weight(std::string_view params) {
    double q = 1;
    while (!params.empty()) {
        const auto semi = params.find(';');
        const std::string_view p = Trim(params.substr(0, semi));
        params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
        // Parameters other than q are skipped; the size check comes first so that p[0] and p[1]
        // exist.
        if (p.size() < 2 || (p[0] != 'q' && p[0] != 'Q') || p[1] != '=') continue;
        const std::string value(p.substr(2));
        char* end = nullptr;
        q = std::strtod(value.c_str(), &end);
        // The range test is a negation so that NaN, which strtod accepts, is refused as well; text
        // after the number, as in "0.5x", is refused too.
        if (value.empty() || end != value.c_str() + value.size() || !(q >= 0 && q <= 1)) return 0;
    }
    return q;
}

} // namespace

AcceptedEncodings ParseAcceptEncoding(std::string_view header) {
    AcceptedEncodings out;
    std::optional<double> br, gz, id, any;
    while (!header.empty()) {
        const auto comma = header.find(',');
        const std::string_view item = Trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const auto semi = item.find(';');
        const std::string coding = Lower(Trim(item.substr(0, semi)));
        const double q = Weight(semi == std::string_view::npos ? std::string_view() : item.substr(semi + 1));
        if (coding == "br")
            br = q;
        else if (coding == "gzip" || coding == "x-gzip")
            gz = q;
        else if (coding == "identity")
            id = q;
        else if (coding == "*")
            any = q;
    }
    // For "gzip, *;q=0" this gives brotli 0, gzip 1 and identity 0; for "*;q=0.5" both codings get
    // 0.5 and identity stays 1.
    out.brotli = br.value_or(any.value_or(0));
    out.gzip = gz.value_or(any.value_or(0));
    out.identity = id.value_or(any && *any == 0 ? 0 : 1);
    return out;
}

} // namespace velkoda::server::web
