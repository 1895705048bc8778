/*
 * Turns one OnlineSettings into the options of the HTTP client, the database and the sign-in, then
 * builds these parts on a shared NetService and joins them with callbacks. A refused token travels
 * from the database to the sign-in as a request to refresh; the announcement of a token, and then
 * the token itself, travel the other way.
 */
#include "platform/net/OnlineStack.h"

namespace velkoda::net {

namespace {

HttpClientOptions HttpOptions(const OnlineSettings& s) {
    HttpClientOptions o;
    o.caFile = s.caFile;
    return o;
}

RealtimeDatabaseOptions DatabaseOptions(const OnlineSettings& s, RealtimeDatabaseOptions o) {
    o.url = s.databaseUrl;
    // A CA file already given in the database options wins over the one from the settings.
    if (o.socket.caFile.empty()) o.socket.caFile = s.caFile;
    // What the system says about its network (the browser's navigator.onLine)
    // makes the database check its link at once when the network goes away;
    // a forced reachability says nothing about the link.
    const auto mode = SystemReachability::ParseMode(s.reachability).value_or(SystemReachability::Mode::Auto);
    // Unknown text counts as Auto here just as in the constructor, so this probe and the
    // reachability report follow the same mode. A networkPresent supplied by the caller is kept.
    if (!o.networkPresent && mode == SystemReachability::Mode::Auto)
        o.networkPresent = [] { return SystemReachability::SystemHasNetwork(); };
    return o;
}

AuthClientOptions SignInOptions(const OnlineSettings& s, const std::string& dataDir) {
    AuthClientOptions o;
    o.signInUrl = s.signInUrl;
    o.apiKey = s.signInKey;
    if (!dataDir.empty()) o.userFile = dataDir + "/" + OnlineStack::kUserFile;
    o.warn = s.warn;
    return o;
}

} // namespace

OnlineStack::OnlineStack(const OnlineSettings& settings, const std::string& dataDir,
                         RealtimeDatabaseOptions databaseOptions)
    : http_(service_, HttpOptions(settings)),
      database_(service_, DatabaseOptions(settings, std::move(databaseOptions))),
      auth_(service_, http_, SignInOptions(settings, dataDir)),
      reachability_(
          SystemReachability::ParseMode(settings.reachability).value_or(SystemReachability::Mode::Auto)) {
    // The handlers capture this, whose address holds because the stack can be neither copied nor
    // moved.
    database_.SetTokenRejectedHandler([this] { auth_.RefreshNow(); });
    auth_.SetTokenComingListener([this] { database_.ExpectToken(); });
    auth_.SetTokenListener(
        [this](std::optional<std::string> token) { database_.SetAuthToken(std::move(token)); });
}

OnlineStack::~OnlineStack() = default;

std::unique_ptr<OnlineStack> CreateOnlineStack(const OnlineSettings& settings, const std::string& dataDir) {
    return std::make_unique<OnlineStack>(settings, dataDir);
}

} // namespace velkoda::net
