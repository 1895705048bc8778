/*
 * Turns TOML text into a ServerConfig, or throws a ConfigError that names the source and the
 * offending setting. LoadServerConfig reads a file and hands its text to ParseServerConfig, which
 * checks size and encoding before toml++ sees it, then goes table by table: unknown keys are
 * refused first, then typed getters apply defaults and ranges. The small parsers for addresses,
 * Redis URLs and versions only report failure, and their caller words the error.
 */
#include "server/ServerConfig.h"

#include <toml++/toml.h>

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace velkoda::server {

namespace {

// 1 MiB. Checked on the file's size before reading and again on the text, because
// ParseServerConfig can be called without a file.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// Plain UTF-8 text: well-formed sequences, no NUL and no control characters
// other than tab, CR and LF. toml++ misbehaves on some malformed bytes, so it
// only ever sees text that passed this.
std::optional<std::size_t> FirstBadByte(std::string_view s) {
    // The offset returned is that of a sequence's first byte, even when a later byte of it is the
    // wrong one.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return i;
            ++i;
            continue;
        }
        // The lead byte gives the length and the top bits of the code point. For C3 A9, len is 2
        // and cp starts at 3; the second byte adds 0x29, giving 0xE9. A stray continuation byte
        // (80 to BF) or F8 and above matches no pattern and is refused.
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        else
            return i;
        // A sequence cut off by the end of the text; this check also keeps s[i + k] below in
        // range.
        if (i + len > s.size()) return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Each length has a smallest code point it may encode. C0 AF decodes to 0x2F, which fits
        // in one byte, so it is overlong. F4 90 80 80 has a valid pattern but gives 0x110000, past
        // the Unicode limit, and D800 to DFFF are surrogates, which UTF-8 may not carry.
        const bool overlong =
            (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::nullopt;
}

// Being noreturn lets the getters below end in a call to it without a return statement.
[[noreturn]] void Fail(const std::string& source, const std::string& message) {
    throw ConfigError(source + ": " + message);
}

std::string GetString(const toml::table& t, std::string_view table, std::string_view key,
                      const std::string& source, std::string fallback) {
    // Only a missing key gets the fallback; a value of the wrong type is an error. An empty text
    // counts as present and is returned as it is, so callers decide what "" means.
    const toml::node* node = t.get(key);
    if (!node) return fallback;
    if (const auto* s = node->as_string()) return s->get();
    Fail(source, "[" + std::string(table) + "] " + std::string(key) + " must be a quoted text");
}

std::int64_t GetInteger(const toml::table& t, std::string_view table, std::string_view key,
                        const std::string& source, std::int64_t fallback, std::int64_t lo, std::int64_t hi) {
    // Both bounds are inclusive. A float such as 3.0 is not a TOML integer and is refused. Callers
    // pick lo and hi so that the result fits the type they cast it to.
    const toml::node* node = t.get(key);
    if (!node) return fallback;
    const auto* i = node->as_integer();
    if (!i || i->get() < lo || i->get() > hi)
        Fail(source, "[" + std::string(table) + "] " + std::string(key) + " must be a whole number from " +
                         std::to_string(lo) + " to " + std::to_string(hi));
    return i->get();
}

bool GetBool(const toml::table& t, std::string_view table, std::string_view key, const std::string& source,
             bool fallback) {
    const toml::node* node = t.get(key);
    if (!node) return fallback;
    if (const auto* b = node->as_boolean()) return b->get();
    Fail(source, "[" + std::string(table) + "] " + std::string(key) + " must be true or false");
}

void CheckKeys(const toml::table& t, std::string_view table, std::initializer_list<std::string_view> known,
               const std::string& source) {
    // Without this a misspelt key would be ignored and its setting would quietly keep the default.
    // Names must match exactly, including case.
    for (const auto& [key, value] : t) {
        bool ok = false;
        for (auto k : known)
            ok = ok || key.str() == k;
        if (!ok) Fail(source, "unknown key [" + std::string(table) + "] " + std::string(key.str()));
    }
}

} // namespace

std::optional<StoreChoice> ParseStoreChoice(std::string_view value) {
    // The two plain words carry no address; anything else has to be a complete Redis URL.
    if (value == "journal" || value == "memory") return StoreChoice{std::string(value), std::nullopt};
    if (auto redis = ParseRedisUrl(value)) return StoreChoice{"redis", std::move(redis)};
    return std::nullopt;
}

std::optional<RedisAddress> ParseRedisUrl(std::string_view url) {
    constexpr std::string_view kScheme = "redis://";
    if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    url.remove_prefix(kScheme.size());
    RedisAddress a;
    const auto slash = url.find('/');
    std::string_view hostPort = url.substr(0, slash);
    if (slash != std::string_view::npos) {
        const auto db = url.substr(slash + 1);
        if (!db.empty()) {
            // The whole rest must be consumed, so "2?x=1" and "1/2" fail instead of being read as
            // 2 and 1.
            const auto [end, ec] = std::from_chars(db.data(), db.data() + db.size(), a.db);
            if (ec != std::errc{} || end != db.data() + db.size() || a.db < 0 || a.db > 15)
                return std::nullopt;
        }
    }
    // Splits at the last colon. Any earlier one stays in the host part and is refused by the
    // character check below, which also rules out IPv6 addresses and user:password@ forms.
    const auto colon = hostPort.rfind(':');
    if (colon != std::string_view::npos) {
        const auto port = hostPort.substr(colon + 1);
        // Read into a wider type so that 70000 is refused rather than wrapped to 4464. An empty
        // port, as in "cache:", fails in from_chars.
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535)
            return std::nullopt;
        a.port = static_cast<std::uint16_t>(value);
        hostPort = hostPort.substr(0, colon);
    }
    // A host name or an IPv4 address; no user, password or query in the URL.
    if (hostPort.empty() || hostPort.size() > 253) return std::nullopt;
    // The cast is needed because isalnum is undefined for a negative char other than EOF.
    for (char c : hostPort)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return std::nullopt;
    a.host = std::string(hostPort);
    return a;
}

bool IsDecimalVersion(std::string_view text) {
    // Accepts "1" and "1.0", with one to nine digits on each side. "1." and ".5" fail on an empty
    // part, and "1.0.2" fails because its second part, "0.2", contains a dot.
    const auto dot = text.find('.');
    auto digits = [](std::string_view d) {
        if (d.empty() || d.size() > 9) return false;
        for (char c : d)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (dot == std::string_view::npos) return digits(text);
    return digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

std::optional<std::pair<std::string, std::uint16_t>> ParseListenAddress(std::string_view text) {
    std::string_view host;
    std::string_view port;
    // IPv6 needs brackets to set its colons apart from the port's. In "[::1]:8765" the closing
    // bracket is at 4, so the host is the 3 characters from 1 and the port starts at 6. The
    // brackets are not part of the returned host.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // Refuses an unbracketed IPv6 address: in "::1:80" it is unclear whether 80 is the port or
        // part of the address.
        if (host.find(':') != std::string_view::npos) return std::nullopt;
    }
    if (host.empty() || port.empty()) return std::nullopt;
    // The server listens on an address, not a name: "0.0.0.0", "127.0.0.1", "::1".
    unsigned char probe[sizeof(in6_addr)];
    // inet_pton needs a terminated string, which a view into the text does not give. The probe
    // buffer has the IPv6 size, so it holds either kind of address; its content is not used.
    const std::string hostText(host);
    if (inet_pton(AF_INET, hostText.c_str(), probe) != 1 && inet_pton(AF_INET6, hostText.c_str(), probe) != 1)
        return std::nullopt;
    // Unlike in a Redis URL, port 0 is allowed here: the server then binds a free port.
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc{} || end != port.data() + port.size() || value > 65535) return std::nullopt;
    return std::make_pair(std::string(host), static_cast<std::uint16_t>(value));
}

ServerConfig ParseServerConfig(std::string_view text, const std::string& source) {
    if (text.size() > kMaxConfigBytes) Fail(source, "file is larger than 1 MiB; not a config file");
    if (const auto bad = FirstBadByte(text))
        Fail(source, "not UTF-8 text (bad byte at offset " + std::to_string(*bad) + ")");

    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        // toml++'s position is put into the message, because ConfigError takes only text.
        std::ostringstream msg;
        msg << "line " << e.source().begin.line << ", column " << e.source().begin.column << ": "
            << e.description();
        Fail(source, msg.str());
    }

    // A table that is absent leaves ServerConfig's own defaults. When the table is there but a key
    // is not, the fallback passed below applies, so literal fallbacks must be kept in step with
    // the struct.
    ServerConfig config;
    if (const toml::node* node = root.get("server")) {
        const auto* t = node->as_table();
        if (!t) Fail(source, "[server] must be a table");
        CheckKeys(*t, "server",
                  {"listen", "data_dir", "threads", "max_body_bytes", "header_timeout_seconds",
                   "read_timeout_seconds", "max_connections", "max_connections_per_peer", "tls_cert",
                   "tls_key", "client_memory_mib"},
                  source);
        const std::string listen = GetString(*t, "server", "listen", source, "");
        if (!listen.empty()) {
            const auto address = ParseListenAddress(listen);
            if (!address)
                Fail(source,
                     "[server] listen must be IP:PORT (e.g. \"127.0.0.1:8765\"), got \"" + listen + "\"");
            config.host = address->first;
            config.port = address->second;
        }
        config.dataDir = GetString(*t, "server", "data_dir", source, config.dataDir);
        config.tls.certFile = GetString(*t, "server", "tls_cert", source, "");
        config.tls.keyFile = GetString(*t, "server", "tls_key", source, "");
        // Both or neither; an empty text counts as not set.
        if (config.tls.certFile.empty() != config.tls.keyFile.empty())
            Fail(source, "[server] tls_cert and tls_key go together");
        config.http.threads = static_cast<unsigned>(GetInteger(*t, "server", "threads", source, 0, 0, 64));
        config.http.maxBodyBytes = static_cast<std::size_t>(
            GetInteger(*t, "server", "max_body_bytes", source, 64 * 1024, 1024, 64 * 1024 * 1024));
        config.http.headerTimeout =
            std::chrono::seconds(GetInteger(*t, "server", "header_timeout_seconds", source, 5, 1, 300));
        config.http.readTimeout =
            std::chrono::seconds(GetInteger(*t, "server", "read_timeout_seconds", source, 30, 1, 3600));
        config.http.maxConnections =
            static_cast<std::size_t>(GetInteger(*t, "server", "max_connections", source, 0, 0, 10000000));
        config.http.maxPerPeer = static_cast<std::size_t>(
            GetInteger(*t, "server", "max_connections_per_peer", source, 256, 1, 10000000));
        // From 16 MiB up to 1 TiB, counted in MiB.
        config.clientMemoryMiB =
            static_cast<std::size_t>(GetInteger(*t, "server", "client_memory_mib", source, 256, 16, 1 << 20));
    }
    if (const toml::node* node = root.get("game")) {
        const auto* t = node->as_table();
        if (!t) Fail(source, "[game] must be a table");
        CheckKeys(*t, "game",
                  {"password", "latest_version", "max_rooms", "turn_store", "room_idle_seconds",
                   "allow_unsigned", "take_turn_after_seconds"},
                  source);
        config.game.password = GetString(*t, "game", "password", source, config.game.password);
        // Reached when the file says password = "", since the getter returns an empty text rather
        // than the fallback.
        if (config.game.password.empty()) Fail(source, "[game] password must not be empty");
        for (char c : config.game.password)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                Fail(source, "[game] password must be printable ASCII (phones hash it as ASCII)");
        config.game.latestVersion =
            GetString(*t, "game", "latest_version", source, config.game.latestVersion);
        if (!IsDecimalVersion(config.game.latestVersion))
            Fail(source, "[game] latest_version must be a decimal number such as \"1.0\", got \"" +
                             config.game.latestVersion + "\"");
        config.game.maxRooms =
            static_cast<std::size_t>(GetInteger(*t, "game", "max_rooms", source, 100000, 1, 100000000));
        // "memory" leaves redis unset, and Server::Start then makes its own store if none was set.
        // An empty text is not taken as the default here; it fails as a bad URL.
        const std::string turnStore = GetString(*t, "game", "turn_store", source, "memory");
        if (turnStore != "memory") {
            config.game.redis = ParseRedisUrl(turnStore);
            if (!config.game.redis)
                // The value is not echoed: a URL may carry a password.
                Fail(source, "[game] turn_store must be \"memory\" or \"redis://HOST:PORT/DB\" (DB 0 to 15, "
                             "no user or password in it)");
        }
        // The idle time may be one minute to 30 days; the default is one day.
        config.game.roomIdle =
            std::chrono::seconds(GetInteger(*t, "game", "room_idle_seconds", source, 86400, 60, 30 * 86400));
        config.game.allowUnsigned = GetBool(*t, "game", "allow_unsigned", source, false);
        config.game.takeTurnAfter =
            std::chrono::seconds(GetInteger(*t, "game", "take_turn_after_seconds", source, 10, 1, 3600));
    }
    if (const toml::node* node = root.get("database")) {
        const auto* t = node->as_table();
        if (!t) Fail(source, "[database] must be a table");
        CheckKeys(*t, "database", {"store"}, source);
        const std::string store = GetString(*t, "database", "store", source, "");
        // Here an empty text means the same as a missing key and keeps the default store.
        if (!store.empty()) {
            auto choice = ParseStoreChoice(store);
            // The value is not echoed: a URL may carry a password.
            if (!choice) Fail(source, "[database] store must be " + std::string(kStoreChoices));
            // The kind and the address are set together, so "journal" or "memory" also clears any
            // address.
            config.database.store = choice->kind;
            config.database.redis = std::move(choice->redis);
        }
    }
    if (const toml::node* node = root.get("web")) {
        const auto* t = node->as_table();
        if (!t) Fail(source, "[web] must be a table");
        CheckKeys(*t, "web", {"root"}, source);
        config.webRoot = GetString(*t, "web", "root", source, config.webRoot);
    }
    return config;
}

ServerConfig LoadServerConfig(const std::filesystem::path& file) {
    const std::string source = file.string();
    std::error_code ec;
    // Asked before opening, so an oversized file is refused without being read into memory. The
    // error_code form lets a missing file end in a ConfigError like other failures.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) Fail(source, "cannot read: " + ec.message());
    if (size > kMaxConfigBytes) Fail(source, "file is larger than 1 MiB; not a config file");
    // Binary mode keeps the bytes unchanged, so a reported bad-byte offset matches the file.
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(source, "cannot open");
    // The extra parentheses around the first argument stop this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseServerConfig(text, source);
}

} // namespace velkoda::server
