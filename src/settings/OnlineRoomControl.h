#pragma once
// What the settings panel's back control and the back key need from the
// online table: a way to end the room for both phones, after asking. The
// online table's controller implements it; the panel finds it among the
// components of its own object, and does nothing when there is none.
namespace velkoda {

class OnlineRoomControl {
  public:
    virtual ~OnlineRoomControl() = default;
    // The back control: asks the player, and the room closes for both once
    // they say so.
    virtual void CloseRoom() = 0;
    // The back key: true when it asked the player (the key did its work);
    // false when the question is already up, or the room is gone already.
    virtual bool AskBeforeLeaving() = 0;
    // The question is up; "stay" takes it away (a browser's back does).
    virtual bool AskingToLeave() const { return false; }
    virtual void StayAtTable() {}
};

} // namespace velkoda
