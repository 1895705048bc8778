#pragma once
// A WebSocket peer on loopback that the test scripts frame by frame: it
// records what the client sends and sends what the test says, so a test can
// play the service's side of cases the real server never produces (an answer
// with no value pushed, segmented pushes, a shutdown, silence).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace velkoda::testing {

class FakeDbServer {
  public:
    FakeDbServer();
    ~FakeDbServer();
    std::uint16_t Port() const;

    // The next frame a client sent (connections in order; "<closed>" marks the
    // end of one), or "" when none came within `limit`.
    std::string NextFrame(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // Skips frames until one contains `needle`; "" on timeout.
    std::string WaitFor(const std::string& needle,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // Waits until `count` connections were accepted.
    bool WaitForConnections(int count, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    void Send(const std::string& frame); // to the newest connection
    void Drop();                         // closes the newest connection
    int Connections() const;
    std::string LastTarget() const; // the upgrade's path and query

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

} // namespace velkoda::testing
