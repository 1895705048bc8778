/*
 * Writes each room record as a JSON object by joining keys and values in a fixed order. The ToJson
 * overloads send their keys and texts through JsonQuote, so escaping is decided in one place,
 * while integers are written bare.
 */
#include "protocol/RecordJson.h"

#include <cstdio>

namespace velkoda::online {

namespace {
std::string Key(std::string_view name) {
    return JsonQuote(name) + ":";
}
} // namespace

std::string JsonQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Without the cast, bytes from 0x80 up would be negative where char is signed, pass
            // this test and be escaped; they have to go out unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string ToJson(const Encryptor& r) {
    return "{" + Key("EncString") + JsonQuote(r.EncString) + "}";
}
std::string ToJson(const N1Class& r) {
    return "{" + Key("n1") + JsonQuote(r.n1) + "}";
}
std::string ToJson(const N2Class& r) {
    return "{" + Key("n2") + JsonQuote(r.n2) + "}";
}
std::string ToJson(const DataHandler& r) {
    return "{" + Key("ss") + JsonQuote(r.ss) + "}";
}

// The key spellings are part of the format: ReadOnlineRecord recognises a throw by "NumbeToSend"
// and reads both turn and number by these names.
std::string ToJson(const DataSender& r) {
    return "{" + Key("CurrentTurn") + std::to_string(r.CurrentTurn) + "," + Key("NumbeToSend") +
           std::to_string(r.NumbeToSend) + "," + Key("Random") + std::to_string(r.Random) + "}";
}

std::string ToJson(const Loader& r) {
    return "{" + Key("CurrentTurn") + std::to_string(r.CurrentTurn) + "," + Key("randomo") +
           std::to_string(r.randomo) + "}";
}

std::string ToJson(const Status& r) {
    return "{" + Key("p1") + JsonQuote(r.p1) + "," + Key("p2") + JsonQuote(r.p2) + "}";
}

} // namespace velkoda::online
