#pragma once
// What a guide on the table hears of the player: the shake detector tells it
// of a shake, the view control of a switch to the top view. A guide (the
// tutorial) implements it on the table's object; the table finds it among
// the components of its own object, and does nothing when there is none.
namespace velkoda {

class TableGuide {
  public:
    virtual ~TableGuide() = default;
    virtual void OnShake() = 0;
    virtual void OnTopView() = 0;
};

} // namespace velkoda
