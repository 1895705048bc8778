// The share bridge of the browser build: the system share sheet of the Web
// Share API (navigator.share), which offers the messaging app among the
// others when the phone has it. A browser without it (most desktops, pages
// that are not secure) lists no packages, so the game says the app is
// missing, as on the desktop. Built into browser builds only.
#include "platform/share/ShareBridge.h"

#include <emscripten/emscripten.h>

namespace velkoda::share {

namespace {

// clang-format off
EM_JS(int, BrowserCanShare, (), {
    var secure = typeof window == 'undefined' || window.isSecureContext;
    return (typeof navigator != 'undefined' && typeof navigator.share == 'function' && secure) ? 1 : 0;
});

// Called from the press of the share button, within the tap's user gesture.
// A dismissed sheet is not an error for the game.
EM_JS(void, BrowserShare, (const char* title, const char* text), {
    var data = {title: UTF8ToString(title), text: UTF8ToString(text)};
    try {
        navigator.share(data).catch(function() {});
    } catch (e) {
    }
});
// clang-format on

class WebShareBridge : public ShareBridge {
  public:
    explicit WebShareBridge(std::string package) : package_(std::move(package)) {}
    std::vector<std::string> InstalledPackages() override {
        if (!BrowserCanShare()) return {};
        return {package_};
    }
    void StartChooser(const ShareIntent& intent) override {
        BrowserShare(intent.subject.c_str(), intent.text.c_str());
    }
    bool OnDevice() const override { return true; }

  private:
    std::string package_;
};

} // namespace

std::unique_ptr<ShareBridge> CreatePlatformShareBridge() {
    // The sheet stands for the messaging app the game asks for.
    return std::make_unique<WebShareBridge>("com.whatsapp");
}

} // namespace velkoda::share
