// Writes the header that holds the expected password's salted Argon2id
// verifier. The password comes from the environment variable
// ZUDEZUZ_PASSWORD, never from the command line, and is taken as UTF-8 and
// verified as its UTF-16 code units.
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// UTF-8 to UTF-16 code units as little-endian bytes; false on malformed input.
bool utf16Bytes(const std::string& text, std::vector<unsigned char>& out)
{
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte < 0x80 ? 0 : (byte >> 5) == 6 ? 1 : (byte >> 4) == 14 ? 2 : (byte >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
            return false;
        char32_t point = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        auto put = [&](char16_t unit) {
            out.push_back(static_cast<unsigned char>(unit & 0xFF));
            out.push_back(static_cast<unsigned char>(unit >> 8));
        };
        if (point >= 0x10000) {
            point -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (point >> 10)));
            put(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            put(static_cast<char16_t>(point));
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ZUDEZUZ_PASSWORD=... mkverifier OUTPUT.h\n");
        return 2;
    }
    const char* password = std::getenv("ZUDEZUZ_PASSWORD");
    if (!password) {
        std::fprintf(stderr, "mkverifier: ZUDEZUZ_PASSWORD is not set\n");
        return 2;
    }
    std::vector<unsigned char> bytes;
    if (!utf16Bytes(password, bytes)) {
        std::fprintf(stderr, "mkverifier: ZUDEZUZ_PASSWORD is not valid UTF-8\n");
        return 2;
    }
    if (sodium_init() < 0)
        return 1;
    char verifier[crypto_pwhash_STRBYTES];
    static const char noText = 0; // an empty password still passes a valid pointer
    const char* data = bytes.empty() ? &noText : reinterpret_cast<const char*>(bytes.data());
    if (crypto_pwhash_str(verifier, data, bytes.size(),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        std::fprintf(stderr, "mkverifier: out of memory while hashing\n");
        return 1;
    }
    if (!bytes.empty())
        sodium_memzero(bytes.data(), bytes.size());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "#pragma once\n// Made at build time: the salted Argon2id verifier of the expected password.\n"
        << "namespace zudezuz {\ninline constexpr char passwordVerifier[] = \"" << verifier << "\";\n}\n";
    return out.good() ? 0 : 1;
}
