/*
 * Reads one JSON object and keeps its top-level members as key, kind and text. Nested objects and
 * arrays are checked for syntax, but only their kind is kept. Parse drives Parser, a cursor whose
 * methods move past what they accept and return false on bad input, which gives up the whole
 * parse. The getters look a key up through Find and convert its text only when asked, so a number
 * stays as it was written until GetInt reads it.
 */
#include "protocol/FlatJson.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velkoda::online {

namespace {

// Bounds the recursion between Value and Container, so deep nesting cannot use up the call stack.
// The outermost object counts as level 1, and a 33rd level fails the parse.
constexpr int kMaxDepth = 32;

struct Parser {
    std::string_view s;
    // The next unread character; it never passes s.size(), which keeps the substr calls from
    // throwing.
    std::size_t i = 0;

    void Blank() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    // Blanks are skipped even when `c` does not follow, so a caller can try one character and then
    // another.
    bool Eat(char c) {
        Blank();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Does not look at what follows the word: "truex" passes here and fails in the caller, which
    // then wants a comma or a closing bracket.
    bool Literal(std::string_view word) {
        if (s.substr(i, word.size()) != word) return false;
        i += word.size();
        return true;
    }
    // Spreads the code point over one to four bytes, six bits in each following byte: U+20AC
    // becomes E2 82 AC.
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Digits read before a bad one stay consumed, so a caller that wants to go on must restore `i`
    // itself.
    bool Hex4(std::uint32_t& out) {
        if (i + 4 > s.size()) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // At the opening quote.
    bool String(std::string& out) {
        // Text is appended to `out`, so callers pass an empty string.
        if (i >= s.size() || s[i] != '"') return false;
        ++i;
        while (i < s.size()) {
            const char c = s[i++];
            if (c == '"') return true;
            // JSON wants control characters escaped. Without the cast, bytes from 0x80 up would
            // count as negative where char is signed, and UTF-8 text would be refused.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) return false;
            const char e = s[i++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!Hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && s.substr(i, 2) == "\\u") {
                    const std::size_t save = i;
                    i += 2;
                    std::uint32_t low = 0;
                    if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        i = save;
                    }
                }
                // A lone surrogate cannot be UTF-8; keep its place with "?".
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    out += '?';
                else
                    AppendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        // Reached only when the closing quote is missing.
        return false;
    }
    // Checks the number's form and keeps its text, without computing a value.
    bool Number(std::string& out) {
        const std::size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        auto digits = [&] {
            const std::size_t d = i;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
            return i - d;
        };
        // A leading zero stands alone. Of "01" only the 0 is taken, and the 1 left over makes the
        // caller fail.
        if (i < s.size() && s[i] == '0')
            ++i;
        else if (digits() == 0)
            return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (digits() == 0) return false;
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (digits() == 0) return false;
        }
        out.assign(s.substr(start, i - start));
        return true;
    }
    // Any value; kind and text only matter at the top level.
    bool Value(int depth, FlatJson::Kind& kind, std::string& out) {
        Blank();
        if (i >= s.size()) return false;
        const char c = s[i];
        if (c == '"') {
            kind = FlatJson::Kind::String;
            return String(out);
        }
        if (c == '{' || c == '[') {
            kind = FlatJson::Kind::Nested;
            // The depth is tested before descending. `out` stays untouched, so a nested member has
            // an empty value.
            return depth < kMaxDepth && Container(depth + 1);
        }
        if (Literal("true")) {
            kind = FlatJson::Kind::Bool;
            out = "true";
            return true;
        }
        if (Literal("false")) {
            kind = FlatJson::Kind::Bool;
            out = "false";
            return true;
        }
        if (Literal("null")) {
            kind = FlatJson::Kind::Null;
            return true;
        }
        // Whatever is left has to be a number; Number refuses any other character.
        kind = FlatJson::Kind::Number;
        return Number(out);
    }
    // Called with the cursor on the opening bracket. Keys and values are parsed only to check them
    // and to find the matching end.
    bool Container(int depth) {
        const char open = s[i++];
        const char close = open == '{' ? '}' : ']';
        // Only here may the closing bracket come without a value before it; after a comma a value
        // is required, so "[1,]" fails.
        if (Eat(close)) return true;
        for (;;) {
            std::string ignored;
            FlatJson::Kind kind;
            if (open == '{') {
                Blank();
                if (!String(ignored) || !Eat(':')) return false;
                // The key's text must go, since a string value would be appended to it.
                ignored.clear();
            }
            if (!Value(depth, kind, ignored)) return false;
            if (Eat(close)) return true;
            if (!Eat(',')) return false;
        }
    }
};

} // namespace

std::optional<FlatJson> FlatJson::Parse(std::string_view text) {
    Parser p{text};
    FlatJson out;
    if (!p.Eat('{')) return std::nullopt;
    if (!p.Eat('}')) {
        for (;;) {
            Member m;
            p.Blank();
            if (!p.String(m.key) || !p.Eat(':')) return std::nullopt;
            if (!p.Value(1, m.kind, m.value)) return std::nullopt;
            out.members_.push_back(std::move(m));
            if (p.Eat('}')) break;
            if (!p.Eat(',')) return std::nullopt;
        }
    }
    p.Blank();
    // Anything but blanks after the closing brace makes the whole text invalid.
    if (p.i != text.size()) return std::nullopt;
    return out;
}

const FlatJson::Member* FlatJson::Find(std::string_view key) const {
    // The last of duplicate keys wins, as with common JSON readers.
    for (auto it = members_.rbegin(); it != members_.rend(); ++it)
        if (it->key == key) return &*it;
    return nullptr;
}

bool FlatJson::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

std::optional<std::string> FlatJson::GetString(std::string_view key) const {
    const Member* m = Find(key);
    // No conversion: a number or a bool gives nullopt, as a missing key does.
    if (!m || m->kind != Kind::String) return std::nullopt;
    return m->value;
}

int FlatJson::GetInt(std::string_view key) const {
    const Member* m = Find(key);
    // Numbers sent as strings count too, so 12 and "12" both give 12. The answer 0 can also mean a
    // missing or unusable value; Has tells whether the key is there.
    if (!m || (m->kind != Kind::Number && m->kind != Kind::String)) return 0;
    double v = 0;
    const char* b = m->value.data();
    const char* e = b + m->value.size();
    const auto [end, ec] = std::from_chars(b, e, v);
    // The whole text must be a number: "12a" and " 12" give 0, and so does 1e999, which is out of
    // range for a double.
    if (ec != std::errc{} || end != e || !std::isfinite(v)) return 0;
    // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
    v = std::trunc(v);
    // Tested before the cast, because converting a double that does not fit an int is undefined
    // behaviour.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(v);
}

} // namespace velkoda::online
