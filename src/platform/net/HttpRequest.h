#pragma once
// The handle of one HTTP request. Its result is set on the main thread by
// NetService::Poll(), so a timed routine can wait for it by checking IsDone()
// once per frame (the engine's awaitable for "a pending web request").
#include <string>

namespace velkoda::net {

class HttpRequest {
  public:
    bool IsDone() const { return done_; }
    // Done with an HTTP answer whose status is 2xx.
    bool Ok() const { return done_ && status_ >= 200 && status_ < 300; }
    // The HTTP status; 0 while running and when no answer came (refused, timed out, TLS failure).
    int Status() const { return status_; }
    // The answer's body (also for a non-2xx status).
    const std::string& Text() const { return text_; }
    // Why there was no answer, for the log; empty otherwise.
    const std::string& Error() const { return error_; }

    // Called by the net module on the main thread when the request ends.
    void Finish(int status, std::string text, std::string error) {
        status_ = status;
        text_ = std::move(text);
        error_ = std::move(error);
        done_ = true;
    }

  private:
    bool done_ = false;
    int status_ = 0;
    std::string text_;
    std::string error_;
};

} // namespace velkoda::net
