#pragma once
// Keeps what libraries print on stderr while a device is being probed (the
// sound system's lines about missing sound cards, a display library's
// complaints) from reaching the player; the game then says in one line of
// its own what it found. Only on desktop Unix; elsewhere it does nothing.

namespace velkoda::gfx {

class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr(); // stderr is back
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

} // namespace velkoda::gfx
