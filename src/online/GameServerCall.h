#pragma once
// One call to the game server: the HTTP request and, once it is done, the
// opened reply. A timed routine waits for it by checking IsDone() once per
// frame; the result changes only in NetService::Poll().
#include "platform/net/HttpRequest.h"
#include "protocol/Envelope.h"

#include <memory>
#include <optional>
#include <string>

namespace velkoda::online {

class GameServerCall {
  public:
    explicit GameServerCall(std::shared_ptr<net::HttpRequest> request, const Envelope& envelope);

    bool IsDone() const { return request_->IsDone(); }

    // The opened reply; empty for a failed request, a body without "~", or an
    // envelope that opens to "100". Only meaningful once IsDone().
    std::optional<std::string> Opened() const;

    // The raw reply body, for the log.
    const std::string& Body() const { return request_->Text(); }
    const net::HttpRequest& Request() const { return *request_; }

  private:
    std::shared_ptr<net::HttpRequest> request_;
    Envelope envelope_; // a copy: the call may outlive its client
};

} // namespace velkoda::online
