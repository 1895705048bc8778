// The share bridge of the browser build: the system share sheet of the Web
// Share API (navigator.share), which offers the messaging app among the
// others when the phone has it. A browser without it (most desktops, some
// webviews, pages that are not secure) lists no packages and offers the
// clipboard instead: the asynchronous Clipboard API where the page may use
// it, else a selected text copied the old way. Built into browser builds only.
#include "platform/share/ShareBridge.h"

#include <emscripten/emscripten.h>

namespace velkoda::share {

namespace {

// clang-format off
EM_JS(int, BrowserCanShare, (), {
    var secure = typeof window == "undefined" || window.isSecureContext;
    return (typeof navigator != "undefined" && typeof navigator.share == "function" && secure) ? 1 : 0;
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

EM_JS(int, BrowserCanCopy, (), {
    if (typeof document == "undefined") return 0;
    var modern = typeof navigator != "undefined" && navigator.clipboard && navigator.clipboard.writeText;
    var old = typeof document.queryCommandSupported == "function" && document.queryCommandSupported("copy");
    return (modern || old) ? 1 : 0;
});

// Called within the tap's user activation; the answer comes later
// (BrowserCopyResult: -1 pending, 0 failed, 1 copied).
EM_JS(void, BrowserCopy, (const char* text), {
    var t = UTF8ToString(text);
    var state = {done: false, ok: false};
    Module.velkodaCopy = state;
    function selected() {
        var a = document.createElement("textarea");
        a.value = t;
        a.setAttribute("readonly", "");
        a.style.cssText = "position:fixed;left:-1000px;top:0;opacity:0";
        document.body.appendChild(a);
        a.select();
        var ok = false;
        try {
            ok = document.execCommand("copy");
        } catch (e) {
        }
        a.remove();
        return ok;
    }
    function finish(ok) {
        state.ok = ok;
        state.done = true;
    }
    if (navigator.clipboard && navigator.clipboard.writeText && window.isSecureContext) {
        navigator.clipboard.writeText(t).then(function() { finish(true); }, function() { finish(selected()); });
    } else {
        finish(selected());
    }
});

EM_JS(int, BrowserCopyResult, (), {
    var s = Module.velkodaCopy;
    return !s ? 0 : !s.done ? -1 : s.ok ? 1 : 0;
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
    bool CanCopy() const override { return BrowserCanCopy() != 0; }
    void Copy(const std::string& text) override { BrowserCopy(text.c_str()); }
    std::optional<bool> CopyResult() override {
        const int r = BrowserCopyResult();
        if (r < 0) return std::nullopt;
        return r == 1;
    }

  private:
    std::string package_;
};

} // namespace

std::unique_ptr<ShareBridge> CreatePlatformShareBridge() {
    // The sheet stands for the messaging app the game asks for.
    return std::make_unique<WebShareBridge>("com.whatsapp");
}

} // namespace velkoda::share
