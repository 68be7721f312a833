// Writes the header that holds the expected password's salted Argon2id
// verifier. The password comes from the environment variable
// ZUDEZUZ_PASSWORD, never from the command line, and is taken as UTF-8 and
// verified as its UTF-16 code units.
#include "zudezuz/verifier/Utf16.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>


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
