// Keeps the header that holds the expected password's salted Argon2id
// verifier. The password comes from the environment variable
// ZUDEZUZ_PASSWORD, never from the command line, and is taken as UTF-8 and
// verified as its UTF-16 code units. A header whose verifier still verifies
// the setting is left as it is, untouched, so that nothing is rebuilt; so the
// build tree needs no record of the setting besides the verifier itself.
#include "zudezuz/verifier/Utf16.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::string_view verifierStart = "passwordVerifier[] = \"";

// The verifier that an existing header holds; nullopt without one.
std::optional<std::string> verifierIn(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    std::string header = text.str();
    std::size_t start = header.find(verifierStart);
    if (start == std::string::npos)
        return std::nullopt;
    start += verifierStart.size();
    std::size_t end = header.find('"', start);
    if (end == std::string::npos || end - start >= crypto_pwhash_STRBYTES)
        return std::nullopt;
    return header.substr(start, end - start);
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
    if (!zudezuz::utf16Bytes(password, bytes)) {
        std::fprintf(stderr, "mkverifier: ZUDEZUZ_PASSWORD is not valid UTF-8\n");
        return 2;
    }
    if (sodium_init() < 0)
        return 1;
    static const char noText = 0; // an empty password still passes a valid pointer
    const char* data = bytes.empty() ? &noText : reinterpret_cast<const char*>(bytes.data());
    std::optional<std::string> existing = verifierIn(argv[1]);
    bool stillVerifies = existing && crypto_pwhash_str_verify(existing->c_str(), data, bytes.size()) == 0;
    char verifier[crypto_pwhash_STRBYTES];
    bool made = stillVerifies
        || crypto_pwhash_str(verifier, data, bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
            == 0;
    if (!bytes.empty())
        sodium_memzero(bytes.data(), bytes.size());
    if (!made) {
        std::fprintf(stderr, "mkverifier: out of memory while hashing\n");
        return 1;
    }
    if (stillVerifies)
        return 0;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "#pragma once\n// Made at build time: the salted Argon2id verifier of the expected password.\n"
        << "namespace zudezuz {\ninline constexpr char passwordVerifier[] = \"" << verifier << "\";\n}\n";
    return out.good() ? 0 : 1;
}
