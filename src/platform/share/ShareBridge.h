#pragma once
// The bridge to the phone's platform classes that sharing needs: the list of
// installed packages and the share intent. On Android it calls the package
// manager and starts a chooser from the current activity
// (android/AndroidShareBridge.cpp, built into Android builds only); the desktop
// bridge reports no packages, so the game says the messaging app is missing.
// A browser without a share sheet copies to the clipboard instead.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkoda::share {

struct ShareIntent {
    std::string action = "android.intent.action.SEND";
    std::string type = "text/plain";
    std::string subject; // EXTRA_SUBJECT
    std::string text;    // EXTRA_TEXT
    std::string package; // the one app it goes to
    std::string chooserTitle;
};

class ShareBridge {
  public:
    virtual ~ShareBridge() = default;
    // The names of the installed packages (getInstalledPackages with flag 1).
    virtual std::vector<std::string> InstalledPackages() = 0;
    // Wraps the intent in a chooser and starts it from the current activity.
    virtual void StartChooser(const ShareIntent& intent) = 0;
    // True on an Android device; the intent is only sent there.
    virtual bool OnDevice() const = 0;

    // The clipboard, where the platform has one to offer in place of the
    // share intent. Copy starts a copy; CopyResult says how it went: nothing
    // while the platform has not answered yet, then whether the text is there.
    virtual bool CanCopy() const { return false; }
    virtual void Copy(const std::string& /*text*/) {}
    virtual std::optional<bool> CopyResult() { return false; }
};

// The bridge of this build: the Android one in an Android build, else the
// desktop one (no packages, nothing is sent).
std::unique_ptr<ShareBridge> CreatePlatformShareBridge();

class DesktopShareBridge : public ShareBridge {
  public:
    std::vector<std::string> InstalledPackages() override { return {}; }
    void StartChooser(const ShareIntent&) override {}
    bool OnDevice() const override { return false; }
};

} // namespace velkoda::share
