// What the browser tells the net module: whether it is online
// (navigator.onLine, which the online and offline events keep current), the
// page's own site, and whether the page is secure.
#include "platform/net/PageSite.h"
#include "platform/net/SystemReachability.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace velkoda::net {

namespace {

// clang-format off
EM_JS(int, BrowserIsOnline, (), {
    return (typeof navigator == 'undefined' || navigator.onLine != false) ? 1 : 0;
});

// whole != 0: the address with its query, else the site alone.
EM_JS(char*, BrowserPageAddress, (int whole), {
    var web = typeof location != 'undefined' && (location.protocol == 'http:' || location.protocol == 'https:');
    var address = web ? (whole ? location.href : location.origin) : "";
    var size = lengthBytesUTF8(address) + 1;
    var text = _malloc(size);
    stringToUTF8(address, text, size);
    return text;
});

// Browsers give device motion and the share sheet only to secure pages
// (https://, or this machine itself). A page from another host over plain
// http:// says so at the top, once; a tap on the note hides it.
EM_JS(void, BrowserWarnIfInsecure, (), {
    if (typeof window == 'undefined' || window.isSecureContext || typeof document == 'undefined') return;
    if (document.getElementById('velkoda-insecure')) return;
    var note = document.createElement('div');
    note.id = 'velkoda-insecure';
    note.setAttribute('role', 'status');
    note.textContent = 'Shaking the phone and sharing the room code need a secure address: open this game with https://';
    note.style.cssText = 'position:fixed;left:0;right:0;top:0;z-index:10;padding:8px 12px;' +
                         'font:14px sans-serif;background:#7a2e1c;color:#fff;text-align:center';
    note.onclick = function() { note.remove(); };
    document.body.appendChild(note);
});
// clang-format on

std::string PageAddress(bool whole) {
    char* text = BrowserPageAddress(whole ? 1 : 0);
    std::string address = text ? text : "";
    std::free(text);
    return address;
}

} // namespace

bool SystemReachability::SystemHasNetwork() {
    return BrowserIsOnline() != 0;
}

std::string PageSite() {
    return PageAddress(false);
}

std::string PageLink() {
    return PageAddress(true);
}

void WarnIfInsecurePage() {
    BrowserWarnIfInsecure();
}

} // namespace velkoda::net
