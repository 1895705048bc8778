// The form posts of HttpClient, shared by every backend of the net module:
// they only encode the fields and hand the body to Post.
#include "platform/net/HttpClient.h"

#include <cctype>
#include <utility>

namespace velkoda::net {

std::string HttpClient::EncodeForm(const FormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, const std::string& s) {
        for (char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
            }
        }
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        encode(body, name);
        body += '=';
        encode(body, value);
    }
    return body;
}

std::shared_ptr<HttpRequest> HttpClient::PostForm(const std::string& url, const FormFields& fields,
                                                  HeaderFields headers) {
    return Post(url, "application/x-www-form-urlencoded", EncodeForm(fields), std::move(headers));
}

} // namespace velkoda::net
