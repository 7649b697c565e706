/*
 * Supplies the program's web addresses, letting an environment variable replace the site root if
 * accepted_site_root approves it. The result is built on the first call to site and kept, so later
 * changes to the variable have no effect.
 */
#include "host/site.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

constexpr std::string_view DEFAULT_ROOT = "https://sonavell.app";
constexpr std::string_view DONATE_URL = "https://sonavell.app/donate.html";
constexpr std::string_view DOMAIN = "sonavell.app";
constexpr std::string_view SUPPORT_EMAIL = "support@sonavell.app";

// The prefix must be given in lower case, since only the text is folded.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != prefix[i]) return false;
  }
  return true;
}

// The host part of an authority: "[::1]" stays bracketed, a port is cut off.
std::string_view host_of(std::string_view authority) {
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  // "localhost:8080" gives "localhost"; without a colon, find returns npos and the whole text is
  // kept.
  return authority.substr(0, authority.find(':'));
}

bool is_loopback(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  int dots = 0;
  for (const char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

}  // namespace

std::optional<std::string> accepted_site_root(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  const bool secure = starts_with_ignoring_case(url, "https://");
  if (!secure && !starts_with_ignoring_case(url, "http://")) return std::nullopt;
  const std::string_view rest = url.substr(secure ? 8 : 7);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  if (!secure && !is_loopback(host_of(authority))) return std::nullopt;
  return std::string(url);
}

const Site& site() {
  static const Site value = [] {
    Site s{std::string(DEFAULT_ROOT), std::string(DONATE_URL), std::string(DOMAIN),
           std::string(SUPPORT_EMAIL)};
    // An empty variable counts as unset and brings no message.
    if (const char* override_url = std::getenv("SONAVELL_SITE_URL");
        override_url != nullptr && override_url[0] != '\0') {
      if (auto root = accepted_site_root(override_url)) {
        s.root = *root;
      } else {
        std::fprintf(stderr,
                     "SONAVELL_SITE_URL is left out: it must be https, or http on a loopback "
                     "address\n");
      }
    }
    return s;
  }();
  return value;
}

}  // namespace host
