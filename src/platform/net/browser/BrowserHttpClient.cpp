// HttpClient in the browser: the page's fetch through emscripten_fetch.
// TLS and certificates are the browser's; the page's own site needs no CORS.
// Implements: POST with a content type, one timeout for the whole exchange
// (connect + read), the cap on the reply size, the body of non-2xx answers.
// Does not implement: caFile and verifyPeer (the browser's trust store decides).
#include "platform/net/HttpClient.h"

#include "platform/net/Url.h"
#include "platform/net/detail/NetServiceImpl.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

namespace velkoda::net {

struct HttpClient::Impl {
    NetService& service;
    HttpClientOptions options;
};

namespace {

// What one fetch needs until the browser has answered.
struct FetchState {
    std::shared_ptr<HttpClient::Impl> keep;
    std::shared_ptr<HttpRequest> handle;
    std::string contentType, body;
    HeaderFields headers;
};

void Finished(emscripten_fetch_t* fetch, bool ok) {
    std::unique_ptr<FetchState> state(static_cast<FetchState*>(fetch->userData));
    int status = fetch->status;
    std::string text, error;
    if (fetch->numBytes > state->keep->options.maxReplyBytes) {
        status = 0;
        error = "the answer is over the size limit";
    } else {
        text.assign(fetch->data ? fetch->data : "", static_cast<std::size_t>(fetch->numBytes));
        if (!ok && status == 0) error = "no answer (refused, timed out or blocked by the browser)";
    }
    emscripten_fetch_close(fetch);
    auto handle = std::move(state->handle);
    state->keep->service.Complete(
        [handle, status, text = std::move(text), error = std::move(error)]() mutable {
            handle->Finish(status, std::move(text), std::move(error));
        });
}

} // namespace

HttpClient::HttpClient(NetService& service, HttpClientOptions options)
    : impl_(std::make_shared<Impl>(Impl{service, std::move(options)})) {}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string contentType,
                                              std::string body, HeaderFields headers) {
    auto handle = std::make_shared<HttpRequest>();
    if (!Url::Parse(url)) {
        impl_->service.Complete([handle] { handle->Finish(0, {}, "not an http:// or https:// URL"); });
        return handle;
    }
    auto state = std::make_unique<FetchState>(
        FetchState{impl_, handle, std::move(contentType), std::move(body), std::move(headers)});
    // Name, value, ..., nullptr: read by the browser while the request starts.
    std::vector<const char*> headerList{"Content-Type", state->contentType.c_str()};
    for (const auto& [name, value] : state->headers) {
        headerList.push_back(name.c_str());
        headerList.push_back(value.c_str());
    }
    headerList.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = headerList.data();
    attr.requestData = state->body.data();
    attr.requestDataSize = state->body.size();
    attr.timeoutMSecs =
        static_cast<unsigned long>((impl_->options.connectTimeout + impl_->options.readTimeout).count());
    attr.onsuccess = [](emscripten_fetch_t* f) { Finished(f, true); };
    attr.onerror = [](emscripten_fetch_t* f) { Finished(f, false); };
    attr.userData = state.release(); // back in Finished
    emscripten_fetch(&attr, url.c_str());
    return handle;
}

} // namespace velkoda::net
