/*
 * Keeps typed key-value settings in memory and mirrors them to one JSON file. The path constructor
 * loads the file once; setters change the map and raise the dirty flag, and Save turns the map
 * back into JSON and hands it to WriteFileAtomically. Each entry is stored as an object with its
 * kind under "t" and its value under "v", so a float that happens to be whole still comes back as
 * a float.
 */
#include "platform/engine/Settings.h"

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace velkoda {

// The temp file sits beside the target because a rename replaces a file atomically only within one
// file system. A failure up to and including the rename returns false and leaves the old target as
// it was.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* p = content.data();
    std::size_t left = content.size();
    // write may take fewer bytes than it was given, so the loop moves on by what was accepted: if
    // 4 of 10 bytes are taken, p advances by 4 and 6 are left.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data has to reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    bool ok = ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when fsync
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent path, so the current directory is opened instead. The
    // result of this sync is not checked, since the new content is already in place.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    NotifyFileWritten(path);
    return true;
}

Settings::Settings(std::string path) : path_(std::move(path)) {
    Load();
}

void Settings::Load() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A temp file left by a crash between write and rename is not the store:
    // the store file itself is still the last complete write.
    fs::remove(path_ + ".tmp", ec);
    if (!fs::exists(path_, ec)) return;
    const std::string text = ReadTextFile(path_).value_or("");
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not an object");
        for (auto& [key, entry] : j.items()) {
            if (!entry.is_object() || !entry.contains("t") || !entry.contains("v"))
                throw std::runtime_error("bad entry for key " + key);
            const std::string t = entry["t"].get<std::string>();
            if (t == "int")
                values_[key] = entry["v"].get<int>();
            else if (t == "float")
                values_[key] = entry["v"].get<float>();
            else if (t == "text")
                values_[key] = entry["v"].get<std::string>();
            else
                throw std::runtime_error("bad kind for key " + key);
        }
    } catch (const std::exception& e) {
        // Entries read before the bad one are dropped as well, so a partly read store is not used.
        values_.clear();
        std::string keep = path_ + ".corrupt";
        fs::rename(path_, keep, ec);
        Log::Engine(LogLevel::Warning, "stored settings at " + path_ + " could not be read (" + e.what() +
                                           "); starting empty, the unreadable file is kept as " + keep);
    }
}

int Settings::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // A key that holds another kind counts as absent: asking for an int where a float 2.0 is
    // stored gives the fallback, with no conversion.
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

float Settings::GetFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

std::optional<std::string> Settings::KindOf(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // The index follows the order of the alternatives in Value (int, float, string); reordering
    // them there would change the names given here.
    switch (it->second.index()) {
    case 0:
        return "int";
    case 1:
        return "float";
    default:
        return "text";
    }
}

void Settings::SetInt(const std::string& key, int v) {
    values_[key] = v;
    dirty_ = true;
}
void Settings::SetFloat(const std::string& key, float v) {
    values_[key] = v;
    dirty_ = true;
}
void Settings::SetString(const std::string& key, std::string v) {
    values_[key] = std::move(v);
    dirty_ = true;
}
void Settings::DeleteKey(const std::string& key) {
    // Deleting a key that is not there leaves the dirty flag alone, so it causes no write.
    if (values_.erase(key)) dirty_ = true;
}
void Settings::DeleteAll() {
    values_.clear();
    dirty_ = true;
}

bool Settings::Save() {
    // A store without a path lives in memory only: saving reports success and leaves the dirty
    // flag as it is.
    if (!dirty_ || path_.empty()) return true;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [key, v] : values_) {
        if (auto* i = std::get_if<int>(&v))
            j[key] = {{"t", "int"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&v))
            j[key] = {{"t", "float"}, {"v", *f}};
        else
            j[key] = {{"t", "text"}, {"v", std::get<std::string>(v)}};
    }
    // The replace handler swaps invalid UTF-8 in a text for a substitute character; the strict
    // default would throw out of Save.
    if (!WriteFileAtomically(path_,
                             j.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))) {
        Log::Engine(LogLevel::Warning, "stored settings could not be written to " + path_);
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace velkoda
