// The browser build's HttpClient until it talks to the network: every post
// ends in the next frame with no answer (status 0), as an unreachable server
// would, so callers take their usual offline path.
#include "platform/net/HttpClient.h"

namespace velkoda::net {

struct HttpClient::Impl {
    NetService* service = nullptr;
};

HttpClient::HttpClient(NetService& service, HttpClientOptions) : impl_(std::make_shared<Impl>()) {
    impl_->service = &service;
}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string&, std::string, std::string, HeaderFields) {
    auto handle = std::make_shared<HttpRequest>();
    impl_->service->Complete([handle] { handle->Finish(0, {}, "this build has no network"); });
    return handle;
}

} // namespace velkoda::net
