#pragma once
// HTTP and HTTPS posts on the NetService's I/O thread.
//
//   auto request = client.PostForm("https://host/Velkoda/default.php", {{"gsko68gju", envelope}});
//   ... frame loop: service.Poll(); ... request->IsDone(), Ok(), Text()
//
// HTTPS verifies the server's certificate and host name against the system's
// trust store; options may add a CA file (a test's self-signed certificate).
// Connecting (with the TLS handshake) and the whole exchange after it each
// have a timeout. One connection per request, closed afterwards.
#include "platform/net/HttpRequest.h"
#include "platform/net/NetService.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkoda::net {

struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds readTimeout{std::chrono::seconds(15)};
    std::string caFile;     // added to the system store when set
    bool verifyPeer = true; // off only for a deliberately insecure test set-up
    std::size_t maxReplyBytes = 1 << 20;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
  public:
    explicit HttpClient(NetService& service, HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // POST an application/x-www-form-urlencoded body made of fields (names and
    // values percent-encoded, so "+", "/" and "=" arrive as they are).
    // headers go out beside Host, User-Agent and Content-Type (e.g. Authorization).
    std::shared_ptr<HttpRequest> PostForm(const std::string& url, const FormFields& fields,
                                          HeaderFields headers = {});

    std::shared_ptr<HttpRequest> Post(const std::string& url, std::string contentType, std::string body,
                                      HeaderFields headers = {});

    // "a=1&b=x%2By"
    static std::string EncodeForm(const FormFields& fields);

    struct Impl; // Beast and OpenSSL inside, in desktop/HttpClient.cpp

  private:
    std::shared_ptr<Impl> impl_;
};

} // namespace velkoda::net
