// The envelope opener on arbitrary text: it must never crash and must answer
// either "100" or 7-bit ASCII; and sealing any text must open to its ASCII form.
#include "platform/crypto/Crypto.h"
#include "protocol/Envelope.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velkoda::online::Envelope envelope("Q7kLm2pX9vRt4wZb8nHc3dJ");
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string opened = envelope.Open(text);
    for (char c : opened)
        if (static_cast<unsigned char>(c) > 0x7F) __builtin_trap();

    // Whatever the Base64 reader accepts decodes to three bytes per four characters at most.
    if (const auto bytes = velkoda::crypto::Base64Decode(text))
        if (bytes->size() > text.size() / 4 * 3) __builtin_trap();

    const std::string ascii = velkoda::online::Envelope::ToAscii(text);
    if (envelope.Open(envelope.Seal(text)) != ascii) __builtin_trap();
    return 0;
}
