// Refresh tokens rotate on use, a reused one ends its user, the registry
// survives a restart, and sign-ups are limited per address.
#include "TempDir.h"
#include "auth/AuthService.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace velkoda {
namespace {

using testing::ReadAll;
using testing::TempDir;

using nlohmann::json;

const std::string kSecret(32, 'k');
constexpr std::int64_t kNow = 1'800'000'000'000;

json SignUp(auth::AuthService& svc, std::string_view peer = "10.0.0.1", std::int64_t now = kNow) {
    auto a = svc.Handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp", "{}", now, peer);
    auto j = json::parse(a.body);
    j["status"] = a.status;
    return j;
}

json Refresh(auth::AuthService& svc, const std::string& token, std::int64_t now = kNow + 1000) {
    auto a = svc.Handle("POST", "/securetoken.googleapis.com/v1/token",
                        "grant_type=refresh_token&refresh_token=" + token, now, "10.0.0.1");
    auto j = json::parse(a.body);
    j["status"] = a.status;
    return j;
}

std::string ErrorOf(const json& j) {
    return j.contains("error") ? j["error"]["message"].get<std::string>() : "";
}

TEST(RefreshRotation, TheOldTokenStopsWorkingAndReuseEndsTheUser) {
    TempDir dir;
    auth::AuthOptions options{dir.path / auth::RefreshRegistry::kFileName, 30};
    std::string first, second, uid;
    {
        auth::AuthService svc(kSecret, "demo", options);
        auto up = SignUp(svc);
        uid = up["localId"];
        first = up["refreshToken"];
        auto r = Refresh(svc, first);
        ASSERT_EQ(r["status"], 200);
        second = r["refresh_token"];
        EXPECT_NE(second, first);
    }
    // After a restart the newest token is the live one and the first is not.
    auth::AuthService svc(kSecret, "demo", options);
    auto r = Refresh(svc, second);
    ASSERT_EQ(r["status"], 200) << r.dump();
    const std::string third = r["refresh_token"];
    // Someone replays an older token, past the grace a lost answer gets:
    // both holders are out, and the database is told to refuse the user's ID tokens.
    EXPECT_EQ(
        ErrorOf(Refresh(svc, second, kNow + 1000 + (auth::AuthService::kRefreshGraceSeconds + 1) * 1000)),
        "TOKEN_EXPIRED");
    EXPECT_TRUE(svc.IsRevoked(uid));
    EXPECT_EQ(ErrorOf(Refresh(svc, third)), "USER_DISABLED");
    EXPECT_EQ(svc.Refusals().Get("refresh_reused"), 1u);
    EXPECT_EQ(svc.Refusals().Get("refresh_revoked"), 1u);
    auth::AuthService again(kSecret, "demo", options);
    EXPECT_TRUE(again.IsRevoked(uid));
}

TEST(RefreshRotation, ALostAnswerRetriedWithinTheGraceGetsTheSamePair) {
    TempDir dir;
    auth::AuthService svc(kSecret, "demo", {dir.path / auth::RefreshRegistry::kFileName, 30});
    const auto up = SignUp(svc);
    const std::string first = up["refreshToken"];
    const auto answered = Refresh(svc, first, kNow + 1000);
    ASSERT_EQ(answered["status"], 200);
    // The answer never reached the phone; it sends the same token again.
    const auto retried = Refresh(svc, first, kNow + 6000);
    ASSERT_EQ(retried["status"], 200) << retried.dump();
    EXPECT_EQ(retried["refresh_token"], answered["refresh_token"]) << "the same new pair";
    EXPECT_EQ(retried["id_token"], answered["id_token"]);
    EXPECT_FALSE(svc.IsRevoked(up["localId"]));
    const auto next = Refresh(svc, retried["refresh_token"], kNow + 8000);
    ASSERT_EQ(next["status"], 200) << "the pair works";
    // Past the grace, the token it replaced is a copy again.
    EXPECT_EQ(ErrorOf(Refresh(svc, retried["refresh_token"],
                              kNow + 8000 + (auth::AuthService::kRefreshGraceSeconds + 1) * 1000)),
              "TOKEN_EXPIRED");
    EXPECT_TRUE(svc.IsRevoked(up["localId"]));
}

TEST(RefreshRotation, OperatorRevocationAndTokensFromBeforeRotation) {
    TempDir dir;
    auth::AuthService svc(kSecret, "demo", {dir.path / auth::RefreshRegistry::kFileName, 30});
    auto up = SignUp(svc);
    ASSERT_TRUE(svc.Revoke(up["localId"]));
    EXPECT_EQ(ErrorOf(Refresh(svc, up["refreshToken"])), "USER_DISABLED");
    // Its ID token, not yet expired, is refused by the look-up too.
    const auto lookup = svc.Handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:lookup",
                                   json{{"idToken", up["idToken"]}}.dump(), kNow, "10.0.0.1");
    EXPECT_EQ(lookup.status, 400);
    EXPECT_EQ(ErrorOf(json::parse(lookup.body)), "USER_DISABLED");

    // A refresh token as the server made them before they rotated (no
    // generation) starts a chain once; after that it is an old token.
    unsigned char key[32];
    unsigned int keyLen = 0;
    const std::string label = "velkoda refresh token";
    HMAC(EVP_sha256(), kSecret.data(), static_cast<int>(kSecret.size()),
         reinterpret_cast<const unsigned char*>(label.data()), label.size(), key, &keyLen);
    const std::string old = auth::TokenSigner(std::string(reinterpret_cast<char*>(key), keyLen))
                                .Sign({{"sub", "olduser"}, {"auth_time", 1}, {"exp", kNow / 1000 + 3600}});
    auto r = Refresh(svc, old);
    ASSERT_EQ(r["status"], 200) << r.dump();
    EXPECT_EQ(Refresh(svc, r["refresh_token"])["status"], 200);
    EXPECT_EQ(ErrorOf(Refresh(svc, old)), "TOKEN_EXPIRED");

    // A token with a generation this registry never issued is not taken.
    auth::AuthService elsewhere(kSecret, "demo");
    EXPECT_EQ(ErrorOf(Refresh(svc, SignUp(elsewhere)["refreshToken"])), "INVALID_REFRESH_TOKEN");
    EXPECT_EQ(ErrorOf(Refresh(svc, "not.a.token")), "INVALID_REFRESH_TOKEN");
    EXPECT_EQ(svc.Refusals().Get("refresh_invalid"), 2u);
}

TEST(RefreshRotation, TheRegistryFileStaysSmallAcrossManyRefreshes) {
    TempDir dir;
    const auto file = dir.path / auth::RefreshRegistry::kFileName;
    std::string token;
    {
        auth::AuthService svc(kSecret, "demo", {file, 30});
        token = SignUp(svc)["refreshToken"];
        for (int i = 0; i < 1100; ++i) { // past the first rewrite
            auto r = Refresh(svc, token);
            ASSERT_EQ(r["status"], 200) << i;
            token = r["refresh_token"];
        }
    }
    std::ifstream in(file);
    const auto lines = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    EXPECT_LT(lines, 1000); // 1101 lines without the rewrite
    auth::AuthService again(kSecret, "demo", {file, 30});
    EXPECT_EQ(Refresh(again, token)["status"], 200); // the newest token survived the rewrites
}

TEST(SignUpLimit, PerAddressPerMinute) {
    auth::AuthService svc(kSecret, "demo", {{}, 3});
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(SignUp(svc, "10.0.0.1")["status"], 200);
    auto refused = SignUp(svc, "10.0.0.1");
    EXPECT_EQ(refused["status"], 429);
    EXPECT_EQ(ErrorOf(refused), "TOO_MANY_ATTEMPTS_TRY_LATER");
    EXPECT_EQ(SignUp(svc, "10.0.0.2")["status"], 200);                // another address is not affected
    EXPECT_EQ(SignUp(svc, "10.0.0.1", kNow + 60'000)["status"], 200); // the next minute
    EXPECT_EQ(svc.Refusals().Get("sign_up_rate"), 1u);
}

} // namespace
} // namespace velkoda
