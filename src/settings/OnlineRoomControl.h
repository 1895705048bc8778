#pragma once
// What the settings panel's back control needs from the online table: a way
// to end the room for both phones. The online table's controller implements
// it; the panel finds it among the components of its own object, and does
// nothing when there is none.
namespace velkoda {

class OnlineRoomControl {
  public:
    virtual ~OnlineRoomControl() = default;
    virtual void CloseRoom() = 0;
};

} // namespace velkoda
