#pragma once
// What a request's Accept-Encoding allows: a weight from 0 (refused) to 1 for
// each coding the server has files in. A missing header allows only the file
// as it is; "*" stands for every coding not named; the file as it is
// ("identity") is allowed unless refused by name or by "*;q=0".
#include <string_view>

namespace velkoda::server::web {

enum class Encoding { Identity, Brotli, Gzip };

struct AcceptedEncodings {
    double brotli = 0;
    double gzip = 0;
    double identity = 1;

    double Weight(Encoding e) const {
        return e == Encoding::Brotli ? brotli : e == Encoding::Gzip ? gzip : identity;
    }
};

AcceptedEncodings ParseAcceptEncoding(std::string_view header);

} // namespace velkoda::server::web
