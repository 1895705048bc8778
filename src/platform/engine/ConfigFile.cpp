/*
 * Loads a TOML file into a table and answers typed reads by dotted key. Load stops at the first
 * failed check (readable, size, text, syntax) and puts the reason in the caller's error string.
 * The getters share one template that returns the fallback and records the key when it cannot
 * serve it, so Problems() fills up as keys are read, not while loading.
 */
#include "platform/engine/ConfigFile.h"

#include "platform/engine/Files.h"

#include <toml++/toml.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace velkoda {

struct ConfigFile::Impl {
    toml::table table;
    std::string path;
    std::vector<std::string> problems;

    // The value at `key` when it has type T; else the fallback, and the
    // problem (file and key) is noted.
    template <class T> T Get(const std::string& key, T fallback, const char* kind) {
        const auto node = table.at_path(key);
        if (!node) {
            problems.push_back(path + ": \"" + key + "\" is missing; the default is used");
            return fallback;
        }
        // value_exact converts nothing: an integer 1 is refused as a bool, and 3.0 is refused as a
        // whole number.
        if (auto v = node.value_exact<T>()) return *v;
        problems.push_back(path + ": \"" + key + "\" must be " + kind + "; the default is used");
        return fallback;
    }
};

ConfigFile::ConfigFile() : impl_(new Impl) {}
ConfigFile::~ConfigFile() {
    delete impl_;
}
// The source gets a fresh empty Impl, so its impl_ is not null after the move and reads on it
// still return fallbacks.
ConfigFile::ConfigFile(ConfigFile&& o) noexcept : impl_(std::exchange(o.impl_, new Impl)) {}
ConfigFile& ConfigFile::operator=(ConfigFile&& o) noexcept {
    std::swap(impl_, o.impl_);
    return *this;
}

bool IsCleanUtf8Text(const std::string& s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            if (c == 0x7F) return false;
            ++i;
            continue;
        }
        std::size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Length 0 means a stray continuation byte such as 0x80 or an impossible lead byte; the
        // second test catches a sequence cut off by the end of the text.
        if (len == 0 || i + len > n) return false;
        // Keeps the payload bits of the lead byte; each following byte adds six more. E2 82 AC
        // gives 0x2, then 0x82, then 0x20AC.
        unsigned cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms (C0 80 would decode to 0), values above 0x10FFFF and the
        // surrogate range.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool ConfigFile::Load(const std::string& path, std::string& error) {
    auto text = ReadTextFile(path);
    if (!text) {
        error = "cannot read " + path;
        return false;
    }
    if (text->size() > 1024 * 1024) {
        error = path + " is larger than 1 MiB";
        return false;
    }
    if (!IsCleanUtf8Text(*text)) {
        error = path + " is not UTF-8 text";
        return false;
    }
    // The checks above return before this point, so a file they refuse leaves the earlier table,
    // path and problems as they were.
    impl_->path = path;
    impl_->problems.clear();
    try {
        impl_->table = toml::parse(*text, path);
    } catch (const toml::parse_error& e) {
        auto where = e.source().begin;
        error = path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
                std::string(e.description());
        return false;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    return true;
}

std::string ConfigFile::GetString(const std::string& key, const std::string& fallback) const {
    return impl_->Get<std::string>(key, fallback, "a text");
}

long long ConfigFile::GetInt(const std::string& key, long long fallback) const {
    return impl_->Get<int64_t>(key, fallback, "a whole number");
}

bool ConfigFile::GetBool(const std::string& key, bool fallback) const {
    return impl_->Get<bool>(key, fallback, "true or false");
}

const std::vector<std::string>& ConfigFile::Problems() const {
    return impl_->problems;
}

} // namespace velkoda
