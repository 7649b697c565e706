// The product's addresses on the web, in one place: the site root (with its manual page and
// update file), the donation page, the domain named in messages and the support e-mail.
// SONAVELL_SITE_URL replaces the root, so that a test can answer with a local server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

struct Site {
  std::string root;  // no final "/"
  std::string donate_url;
  std::string domain;
  std::string support_email;

  std::string home_page() const { return root + "/"; }
  std::string manual_page() const { return root + "/manual.html"; }
};

// The site root an override names: https anywhere, plain http only on a loopback address;
// none for anything else. A final "/" is dropped.
std::optional<std::string> accepted_site_root(std::string_view url);

// The program's site, read once; an override that is not accepted is reported on stderr and
// left out.
const Site& site();

}  // namespace host
