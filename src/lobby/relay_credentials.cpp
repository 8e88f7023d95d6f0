/*
 * Builds a relay login from a shared secret, signing the expiry and name with HMAC-SHA1; a failed
 * HMAC gives an empty login.
 */
#include "lobby/relay_credentials.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

RelayLogin MakeRelayLogin(std::string_view secret, std::string_view name, int64_t expiresUnix) {
    RelayLogin login;
    login.User = std::to_string(expiresUnix) + ":" + std::string(name);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macBytes = 0;
    if (!HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(login.User.data()), login.User.size(), mac, &macBytes))
        return {};
    // Base64 makes 4 characters of 3 bytes, so SHA-1's 20 give 28; n leaves out the final NUL.
    unsigned char text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(text, mac, static_cast<int>(macBytes));
    login.Password.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
    return login;
}
