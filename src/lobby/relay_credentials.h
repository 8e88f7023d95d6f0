// Credentials of the shared-secret scheme that coturn's use-auth-secret checks: the user name
// carries its own expiry, and the password is the secret's HMAC-SHA1 of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct RelayLogin {
    std::string User;      // "EXPIRY:NAME", EXPIRY in seconds since 1970
    std::string Password;  // base64(HMAC-SHA1(secret, User))
};

RelayLogin MakeRelayLogin(std::string_view secret, std::string_view name, int64_t expiresUnix);
