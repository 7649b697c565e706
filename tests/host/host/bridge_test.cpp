// The transport gate: only the page's own origin with the per-run key reaches a command.
#include "host/bridge.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr const char* ORIGIN = "sonavell://app";

// What one serve call left behind. A refused request must leave `requests` empty, while `reply` is
// filled whether or not a command was reached.
struct Reached {
  std::vector<Request> requests;
  std::optional<BridgeReply> reply;
};

// A bridge whose handler records what reached it and answers with `outcome`; names starting
// with "unknown" are not handled.
BridgeReply serve(Reached& reached, BridgeRequest request, Outcome outcome = Json("ok")) {
  // Returning false without calling `respond` tells the bridge that no such command exists, and it
  // then writes the reply itself.
  const Bridge bridge(ORIGIN, "k3y", [&](Request r, Responder respond) {
    if (r.name.rfind("unknown", 0) == 0) return false;
    reached.requests.push_back(r);
    respond(outcome);
    return true;
  });
  bridge.serve(std::move(request), [&](BridgeReply r) { reached.reply = std::move(r); });
  EXPECT_TRUE(reached.reply.has_value());
  return reached.reply.value_or(BridgeReply{0, "", {}});
}

// A request that passes every check. The gate cases each start from it and spoil one thing, so a
// refusal can be traced to that one change.
BridgeRequest good(std::string name = "startup_file") {
  BridgeRequest request{"POST", std::string(BRIDGE_PATH) + name, ORIGIN, {}, {}};
  request.headers["Origin"] = ORIGIN;
  // Written in lower case on purpose: the cases erase or overwrite Sonavell-Key, which hits this
  // entry only if header names are compared without regard to case.
  request.headers["sonavell-key"] = "k3y";
  request.headers["Content-Type"] = "application/json";
  return request;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct GateCase {
  const char* what;
  // Changes a good request in place so that it must be refused.
  std::function<void(BridgeRequest&)> spoil;
};

class Gate : public testing::TestWithParam<GateCase> {};

TEST_P(Gate, RefusesAndReachesNoCommand) {
  Reached reached;
  BridgeRequest request = good();
  GetParam().spoil(request);
  const BridgeReply reply = serve(reached, std::move(request));
  EXPECT_EQ(reply.status, 403);
  EXPECT_TRUE(reached.requests.empty());
}

TEST_P(Gate, IsRefusedBeforeItsBodyIsReadWhateverLengthItAnnounces) {
  BridgeRequest head = good();
  // Even with a huge announced length the answer must be 403 and not 413: who is asking is settled
  // before how much they send.
  head.headers[std::string(BRIDGE_LENGTH_HEADER)] = "1500000000000";
  GetParam().spoil(head);
  const Bridge bridge(ORIGIN, "k3y", [](Request, Responder) { return true; });
  const std::optional<BridgeReply> refusal = bridge.refusal_before_body(head);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->status, 403);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gate,
    testing::Values(
        GateCase{"no key", [](BridgeRequest& r) { r.headers.erase("Sonavell-Key"); }},
        GateCase{"wrong key", [](BridgeRequest& r) { r.headers["Sonavell-Key"] = "k3z"; }},
        GateCase{"longer key", [](BridgeRequest& r) { r.headers["Sonavell-Key"] = "k3y0"; }},
        GateCase{"empty key", [](BridgeRequest& r) { r.headers["Sonavell-Key"] = ""; }},
        GateCase{"neither Origin nor Referer", [](BridgeRequest& r) { r.headers.erase("Origin"); }},
        GateCase{"foreign Referer",
                 [](BridgeRequest& r) {
                   // Without an Origin the Referer decides. This one carries our origin inside its
                   // path, so a search anywhere in the text would let it through.
                   r.headers.erase("Origin");
                   r.headers["Referer"] = "https://example.com/sonavell://app/";
                 }},
        GateCase{"Referer on a look-alike origin",
                 [](BridgeRequest& r) {
                   r.headers.erase("Origin");
                   // Our origin is a prefix of this text, but the host goes on with .example. What
                   // follows the origin has to be checked too.
                   r.headers["Referer"] = "sonavell://app.example/index.html";
                 }},
        GateCase{"foreign Origin with our Referer",
                 [](BridgeRequest& r) {
                   // When an Origin is present it decides alone, and a matching Referer can't make
                   // up for a foreign one.
                   r.headers["Origin"] = "https://example.com";
                   r.headers["Referer"] = "sonavell://app/index.html";
                 }},
        GateCase{"foreign Origin",
                 [](BridgeRequest& r) { r.headers["Origin"] = "https://example.com"; }},
        GateCase{"opaque Origin", [](BridgeRequest& r) { r.headers["Origin"] = "null"; }},
        GateCase{"sent by another page",
                 [](BridgeRequest& r) { r.sender = "https://example.com"; }},
        GateCase{"sender unknown", [](BridgeRequest& r) { r.sender.reset(); }},
        GateCase{"GET", [](BridgeRequest& r) { r.method = "GET"; }},
        GateCase{"outside the reserved path", [](BridgeRequest& r) { r.path = "/startup_file"; }}),
    [](const auto& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores, so "no key" becomes no_key. The
      // cast matters because isalnum is undefined for negative char values.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(Bridge, ABodyLongerThanAnyCommandTakesIsRefusedUnread) {
  const Bridge bridge(ORIGIN, "k3y", [](Request, Responder) { return true; });
  // The header's text, the length read from it and the refusal's status, if there is one. Exactly
  // MAX_BODY_BYTES is still accepted and one more gives 413. A number too large for size_t is
  // reported as MAX_BODY_BYTES + 1, so it is refused instead of wrapping round to something small.
  // The whole text must be digits: the 12 in "12 " is not taken.
  const struct {
    std::optional<std::string> announced;
    std::optional<std::size_t> length;
    std::optional<int> refusal;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"0", 0, std::nullopt},
      {"1048576", 1048576, std::nullopt},
      {std::to_string(MAX_BODY_BYTES), MAX_BODY_BYTES, std::nullopt},
      {std::to_string(MAX_BODY_BYTES + 1), MAX_BODY_BYTES + 1, 413},
      {"99999999999999999999999", MAX_BODY_BYTES + 1, 413},
      // Not a length: the body is read to its end, within the same bound.
      {"", std::nullopt, std::nullopt},
      {"12 ", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"1e9", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.announced.value_or("(none)"));
    BridgeRequest head = good("save_file");
    if (c.announced) head.headers[std::string(BRIDGE_LENGTH_HEADER)] = *c.announced;
    EXPECT_EQ(announced_body_length(head.headers), c.length);
    const std::optional<BridgeReply> refusal = bridge.refusal_before_body(head);
    EXPECT_EQ(refusal ? std::optional<int>(refusal->status) : std::nullopt, c.refusal);
  }
}

TEST(Bridge, ASameOriginRequestIsKnownByItsReferrer) {
  Reached reached;
  BridgeRequest request = good();
  request.headers.erase("Origin");
  // The origin is followed by a slash and a path, which is the form a page's own address takes.
  request.headers["Referer"] = "sonavell://app/index.html";
  EXPECT_EQ(serve(reached, std::move(request)).status, 200);
  EXPECT_EQ(reached.requests.size(), 1u);
}

TEST(Bridge, HandsOverNameArgumentsAndHeadersWithoutTheKey) {
  Reached reached;
  // %5F is an underscore, so the handler must see read_file: the name is decoded before it is
  // looked up.
  BridgeRequest request = good("read%5Ffile");
  const std::string body = R"({"path":"/m/é.wav"})";
  request.body.assign(body.begin(), body.end());
  request.headers["Name"] = "a%20b";
  const BridgeReply reply = serve(reached, std::move(request));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "application/json");
  // The Json string is serialised with its quotes, so two letters become four bytes.
  EXPECT_EQ(text(reply.body), "\"ok\"");
  ASSERT_EQ(reached.requests.size(), 1u);
  const Request& command = reached.requests[0];
  EXPECT_EQ(command.name, "read_file");
  // Parsed later, where the command runs.
  EXPECT_EQ(text(std::get<UnparsedJson>(command.payload).text), body);
  EXPECT_EQ(header_arg(command, "name"), "a b");
  // The key has done its work at the gate and is taken out, so commands never see it.
  EXPECT_EQ(command.headers.count("Sonavell-Key"), 0u);
}

TEST(Bridge, ARawBodyArrivesAsBytesAndBytesGoBackAsBytes) {
  Reached reached;
  BridgeRequest request = good("save_file");
  request.headers["Content-Type"] = "application/octet-stream";
  // A NUL, a byte that can't occur in UTF-8 and a newline: handling the body as text anywhere on
  // the way would change or cut it.
  request.body = Bytes{0, 255, 10};
  const BridgeReply reply = serve(reached, std::move(request), Bytes{1, 2});
  EXPECT_EQ(std::get<Bytes>(reached.requests.at(0).payload), (Bytes{0, 255, 10}));
  EXPECT_EQ(reply.content_type, "application/octet-stream");
  EXPECT_EQ(reply.body, (Bytes{1, 2}));
}

TEST(Bridge, FailuresAndUnknownNamesAnswerTheMessageItself) {
  Reached reached;
  const BridgeReply failed = serve(reached, good(), Failure{"Could not read /x: gone"});
  EXPECT_EQ(failed.status, 500);
  // The body is the bare message, without the JSON quotes that a successful text answer gets.
  EXPECT_EQ(text(failed.body), "Could not read /x: gone");
  Reached unknown;
  // The handler declines without responding, yet a reply must arrive. The name keeps its capital
  // letter in the message.
  const BridgeReply missing = serve(unknown, good("unknown_Cmd"));
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(text(missing.body), "Command unknown_Cmd not found");
}

TEST(Bridge, AnswersAreValidUtf8Json) {
  Reached reached;
  const BridgeReply reply = serve(reached, good(), Json("bad \xFF byte"));
  // The stray 0xFF becomes U+FFFD, the bytes EF BF BD. By default the JSON library throws when it
  // has to write text that isn't UTF-8.
  EXPECT_EQ(text(reply.body), "\"bad \xEF\xBF\xBD byte\"");
}

TEST(Bridge, EachRunHasItsOwnLongKey) {
  const std::string a = random_key(), b = random_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace host
