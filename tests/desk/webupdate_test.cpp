// The update check: the update information's format and signature, and whole
// checks against the loopback HTTPS fixture server with the test CA, headless
// dialogs answering Yes, and a recording folder opener.
#include "desk/webupdate.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "desk/mainform.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/secretstore.h"
#include "platform/thread.h"
#include "server.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::HttpsFixtureOptions;
using testing::HttpsFixtureServer;
using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;

// The build passes both folders in as macros. The fixtures folder holds the test CA, the server
// certificates and the update key pair; the binary folder holds the signing tool that the tests
// run as a separate process.
const std::string kTls = std::string(QV_FIXTURES_DIR) + "/tls/";
const std::string kSigner = std::string(QV_BINARY_DIR) + "/bin/updatesign";

// Trailing line ends are cut so that the key fits on one line of update.ini and in one settings
// value; with them kept, the text written by Configure() would gain a stray empty line.
std::string PublicKey() {
  std::string key = Slurp(kTls + "update.pub");
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  return key;
}

// Gives 64 lower-case digits, the high half of a byte first: 0x3f becomes "3f". The bytes stay
// unsigned, since a negative char shifted right would index before the digit table.
std::string Sha256Hex(const std::string& data) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : d) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// The defaults describe an acceptable newer version, so a test changes just the field it is about.
// Text in `extra` must bring its own line end, because InfoText() puts it last and the signer
// works on what follows.
struct InfoFields {
  std::string version = "99.1";
  std::string url = "https://127.0.0.1/QuorvelDesk-99.1.tar.gz";
  // 15 bytes long, the number that the "longer download" case expects in its message.
  std::string payload = "the new version";
  std::string extra;  // lines added before signing
};

// Size and digest are computed from f.payload, so the information is consistent in itself. A
// mismatch is made by having the server send other bytes, through the separate payload argument of
// Serve().
std::string InfoText(const InfoFields& f) {
  return "product=QuorvelDesk\nversion=" + f.version + "\ndate=01/03/2027\nurl=" + f.url +
         "\nsize=" + std::to_string(f.payload.size()) + "\nsha256=" + Sha256Hex(f.payload) +
         "\nnotes=Faster import\n" + f.extra;
}

class WebUpdateTest : public ::testing::Test {
 protected:
  // The environment members have already moved the per-user folders below tmp_ when this runs. The
  // hooks are copied before they are changed, so that TearDown() can put back what was there.
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    SetDataFolder(tmp_.Path() + "/data/");
    ForceDirectories(tmp_.Path() + "/data");
    ForceDirectories(tmp_.Path() + "/www");
    MainFormHooks() = {};
    savedHooks_ = WebUpdateHooks();
    WebUpdateHooks().CaFile = kTls + "ca.pem";
    // The lambda holds `this`, so it must not outlive the fixture; TearDown() replaces it by
    // restoring the saved hooks.
    WebUpdateHooks().OpenFolder = [this](const std::string& f) { opened_.push_back(f); };
  }
  void TearDown() override {
    WebUpdateHooks() = savedHooks_;
    // Drops the memory store that the proxy test installs, so that its password does not reach a
    // later test.
    SetSecretStore(nullptr);
    MainFormHooks() = {};
    SetDataFolder("");
  }

  // Signs `text` with `key` through updatesign; returns the signed text.
  std::string Signed(const std::string& text, const std::string& key = kTls + "update.key") {
    // The tool signs the file in place, hence the write before and the read after. A failure is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    const std::string path = tmp_.Write("sign/info.txt", text);
    const ProcessResult r = RunProcess(kSigner, {"sign", key, path});
    EXPECT_TRUE(r.Started && r.ExitCode == 0) << r.Error;
    return Slurp(path);
  }

  // Writes into the data folder set in SetUp(). Tests with several cases call it again before each
  // check, as the server's port, and so the address, can change.
  void Configure(const std::string& url) {
    tmp_.Write("data/update.ini",
               "[Update]\nUpdateUrl=" + url + "\nUpdatePublicKey=" + PublicKey() + "\n");
  }

  // Serves `info` (signed) and `payload` under the names the url gives.
  std::string Serve(const InfoFields& f, int port, const std::string& payload) {
    // The port becomes part of the signed text, so the server that gives the download must be
    // started before this is called. The caller's fields stay as they are, and the returned path
    // is meant for server.Url().
    InfoFields at = f;
    at.url = "https://127.0.0.1:" + std::to_string(port) + "/QuorvelDesk-" + f.version + ".tar.gz";
    tmp_.Write("www/update.txt", Signed(InfoText(at)));
    // `payload` is what is really sent, while the signed size and digest describe f.payload;
    // passing different texts makes a bad download under a valid signature.
    tmp_.Write("www/QuorvelDesk-" + f.version + ".tar.gz", payload);
    return "/update.txt";
  }

  // `cert` names a certificate and key pair in the fixtures: "server" for the good case, "foreign"
  // and "othername" for the ones a check has to refuse.
  HttpsFixtureOptions Options(const std::string& cert = "server") {
    HttpsFixtureOptions o;
    o.Root = tmp_.Path() + "/www";
    o.CertFile = kTls + cert + ".pem";
    o.KeyFile = kTls + cert + ".key";
    return o;
  }

  // Runs a check; the modal result that ended its showing.
  int Check() {
    // Cleared first, so that the value returned cannot be one left by an earlier check in the same
    // test.
    BusyForm->SetModalResult(mrNone);
    CheckforUpdatesClick();
    return BusyForm->ModalResult();
  }

  // The files of the update folder but the log.
  std::vector<std::string> Downloads() {
    // With the error code given, a folder that does not exist yields an empty range instead of an
    // exception, so a check that stopped before making the folder counts as having no downloads.
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(UpdateFolder(), ec))
      if (e.path().filename() != "QuorvelUpdate.log") out.push_back(e.path().filename().string());
    return out;
  }

  // Leaves out the questions and keeps the plain messages, in the order shown. It reads the
  // dialogs installed by SetUp(); a test that installs others must read those itself, as the
  // cancel test does.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const DialogQuestion& q : dialogs_->Asked())
      if (q.Kind == DialogKind::ShowMessage) out.push_back(q.Text);
    return out;
  }

  // The order of these members matters: tmp_ comes first because the two environment overrides use
  // its path, and globals_ comes after them so that the globals are built and destroyed while the
  // overrides are in force.
  TempFolder tmp_;
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.Path() + "/config"};
  ScopedEnv cache_{"XDG_CACHE_HOME", tmp_.Path() + "/cache"};
  GlobalsScope globals_;
  HeadlessDialogs* dialogs_ = nullptr;
  std::vector<std::string> opened_;
  TWebUpdateHooks savedHooks_;
};

TEST(UpdateVersionTest, ComparesDottedNumbersPartByPart) {
  EXPECT_LT(CompareVersions("0.1", "0.10"), 0);
  // A part that one side lacks counts as zero.
  EXPECT_EQ(CompareVersions("1.2", "1.2.0"), 0);
  // Compared as text, "10.0" would sort before "9.99.9"; as numbers 10 is above 9 and the later
  // parts do not count.
  EXPECT_GT(CompareVersions("10.0", "9.99.9"), 0);
  for (const char* bad : {"", "1.", ".1", "1..2", "1.a", "v1", "1234567890"})
    EXPECT_FALSE(IsVersion(bad)) << bad;
}

TEST_F(WebUpdateTest, UpdateInformationIsAcceptedOnlyWhenSignedWhole) {
  const std::string otherKey = tmp_.Path() + "/other.key";
  ProcessOptions quiet;
  // Keeps the key tool's output out of the test's own.
  quiet.NullStdStreams = true;
  ASSERT_EQ(RunProcess(kSigner, {"keygen", otherKey}, quiet).ExitCode, 0);
  // Changes one letter after signing and keeps the length, so the fields still parse and the
  // signature is what gives the change away.
  auto flip = [](std::string s) {
    s[s.find("Faster")] = 'f';
    return s;
  };
  // Adds a well-formed line behind the signature, which the signature does not cover.
  auto append = [](std::string s) { return s + "notes=late\n"; };
  auto none = [](std::string s) { return s; };
  InfoFields http, doubled, huge, older, equal;
  http.url = "http://127.0.0.1/x.tar.gz";
  doubled.extra = "version=100.0\n";
  // 70 * 1024 is 71680 bytes, above the limit of 65536. The text is properly signed, so its size
  // is the reason for the refusal.
  huge.extra = "padding=" + std::string(70 * 1024, 'x') + "\n";
  older.version = "0.0.9";
  // Taken from the program itself, so the case stays "equal" when the program's version is raised.
  equal.version = ProgramVersion();
  std::string noSha = InfoText({});
  // 72 is the whole line: 7 characters for "sha256=", 64 digits and the line end. The erasure
  // comes before signing, so the signature is valid and the field check must find the gap.
  noSha.erase(noSha.find("sha256="), 72);
  struct Case {
    const char* name;
    std::string text;
    std::string key;
    // Applied to the text after signing; damage meant to be covered by the signature goes into
    // `text` instead.
    std::function<std::string(std::string)> after;
    TUpdateVerdict verdict;
    std::string error;
  };
  const std::string key = kTls + "update.key";
  const Case cases[] = {
      {"valid", InfoText({}), key, none, TUpdateVerdict::Newer, ""},
      {"one byte flipped", InfoText({}), key, flip, TUpdateVerdict::Refused, "does not verify"},
      {"another key", InfoText({}), otherKey, none, TUpdateVerdict::Refused, "does not verify"},
      {"older", InfoText(older), key, none, TUpdateVerdict::UpToDate, ""},
      {"equal", InfoText(equal), key, none, TUpdateVerdict::UpToDate, ""},
      {"http url", InfoText(http), key, none, TUpdateVerdict::Refused, "not https"},
      {"missing field", noSha, key, none, TUpdateVerdict::Refused, "missing: sha256"},
      {"doubled field", InfoText(doubled), key, none, TUpdateVerdict::Refused, "twice: version"},
      {"over 64 KiB", InfoText(huge), key, none, TUpdateVerdict::Refused, "too large"},
      {"signature not last", InfoText({}), key, append, TUpdateVerdict::Refused, "not the last"},
      {"unsigned", InfoText({}), "", none, TUpdateVerdict::Refused, "not signed"},
  };
  for (const Case& c : cases) {
    // A case with no key skips the signer, and its text reaches the check without a signature
    // line.
    const std::string text = c.after(c.key.empty() ? c.text : Signed(c.text, c.key));
    TUpdateInfo info;
    std::string error;
    EXPECT_EQ(CheckUpdateInfo(text, PublicKey(), ProgramVersion(), info, error), c.verdict)
        << c.name << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    if (c.verdict == TUpdateVerdict::Newer) {
      EXPECT_EQ(info.Version, "99.1");
      EXPECT_EQ(info.Date, "01/03/2027");
      EXPECT_EQ(info.Sha256, Sha256Hex("the new version"));
    }
  }
  // CR LF line ends are the same text.
  std::string crlf = InfoText({});
  // After the insertion the CR is at `at` and the LF at `at` + 1, so the search goes on two
  // further; a step of one would find the same LF again without end.
  for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2)
    crlf.insert(at, "\r");
  TUpdateInfo info;
  std::string error;
  EXPECT_EQ(CheckUpdateInfo(Signed(crlf), PublicKey(), ProgramVersion(), info, error),
            TUpdateVerdict::Newer)
      << error;
}

TEST_F(WebUpdateTest, NewerVersionIsDownloadedVerifiedKeptPrivateAndItsFolderOpened) {
  HttpsFixtureServer server(Options());
  ASSERT_TRUE(server.Start());
  Configure(server.Url(Serve({}, server.Port(), "the new version")));

  EXPECT_EQ(Check(), mrOk);

  EXPECT_EQ(Downloads(), std::vector<std::string>{"QuorvelDesk-99.1.tar.gz"});
  const std::string file = UpdateFolder() + "/QuorvelDesk-99.1.tar.gz";
  EXPECT_EQ(Slurp(file), "the new version");
  // The mask 0777 drops the file type bits of st_mode. What remains must give access to the owner
  // alone: 0600 for the file, 0700 for the folder.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(UpdateFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(opened_, std::vector<std::string>{UpdateFolder()});
  EXPECT_EQ(Messages(), std::vector<std::string>{"Update downloaded to: " + UpdateFolder()});
  // Asked before connecting and once before downloading.
  ASSERT_EQ(dialogs_->Asked().size(), 3u);
  // Entry 0 is the question before connecting, entry 1 the one before downloading, which must name
  // the offered version, and entry 2 the closing message.
  EXPECT_NE(dialogs_->Asked()[1].Text.find("99.1"), std::string::npos);
  EXPECT_EQ(BusyForm->Caption(), "Quorvel Updraft");
  // The exact list also shows that the information was fetched once, before the download, and that
  // nothing else was requested.
  EXPECT_EQ(server.Requests(),
            (std::vector<std::string>{"GET /update.txt", "GET /QuorvelDesk-99.1.tar.gz"}));
  EXPECT_NE(Slurp(UpdateFolder() + "/QuorvelUpdate.log").find("verified"), std::string::npos);
}

TEST_F(WebUpdateTest, RefusedChecksTellWhyAndLeaveNoFile) {
  // The redirect case points at this server's port with an http address. Its request list must
  // still be empty at the end, which proves that the redirect was not followed.
  HttpsFixtureServer redirectTarget(Options());
  ASSERT_TRUE(redirectTarget.Start());
  struct Case {
    const char* name;
    std::string cert;
    InfoFields info;
    // "the new versioN" keeps the signed length of 15, so just the digest differs; "the new
    // version!" has 16 bytes and meets the size limit first.
    std::string payload;  // what the server sends as the download
    // A chunked answer does not announce its length, so the 64 KiB limit has to be kept while the
    // bytes arrive.
    bool chunked = false;
    bool redirectToHttp = false;
    std::string message;
  };
  InfoFields equal, huge;
  equal.version = ProgramVersion();
  huge.extra = "padding=" + std::string(70 * 1024, 'x') + "\n";
  const Case cases[] = {
      {"digest mismatch",
       "server",
       {},
       "the new versioN",
       false,
       false,
       "Can't check for updates: the downloaded file does not match"},
      {"longer download",
       "server",
       {},
       "the new version!",
       false,
       false,
       "Can't check for updates: the server sent more than the 15 bytes"},
      {"redirect to http",
       "server",
       {},
       "the new version",
       false,
       true,
       "Can't check for updates: only https:// addresses are allowed"},
      {"another CA", "foreign", {}, "the new version", false, false, "Can't check for updates: "},
      {"another name",
       "othername",
       {},
       "the new version",
       false,
       false,
       "Can't check for updates: "},
      {"information over 64 KiB, chunked", "server", huge, "the new version", true, false,
       "Can't check for updates: the server sent more than the 65536 bytes"},
      {"equal version", "server", equal, "the new version", false, false, "Quorvel is up to date."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so questions and opened folders of the case before are dropped;
    // otherwise the count of one message below would fail.
    dialogs_->ClearAsked();
    opened_.clear();
    HttpsFixtureOptions o = Options(c.cert);
    o.Chunked = c.chunked;
    if (c.redirectToHttp)
      o.RedirectTo = "http://127.0.0.1:" + std::to_string(redirectTarget.Port()) + "/update.txt";
    HttpsFixtureServer server(o);
    ASSERT_TRUE(server.Start());
    Configure(server.Url(Serve(c.info, server.Port(), c.payload)));

    // mrOk is expected for refusals too: it tells that the check ended by itself and was not
    // cancelled. The message carries the outcome.
    EXPECT_EQ(Check(), mrOk);

    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // rfind from position 0 is a test for a prefix. The certificate cases give just the common
    // beginning, leaving the detailed reason open.
    EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
    EXPECT_EQ(QuorvelForm->ErrorLog.Line(QuorvelForm->ErrorLog.Count() - 1), messages[0]);
    EXPECT_TRUE(Downloads().empty());
    EXPECT_TRUE(opened_.empty());
  }
  EXPECT_TRUE(redirectTarget.Requests().empty());
}

// A server that trickles (a byte every 100 ms, tens of seconds for these
// files) never holds a check longer than its overall deadline: the
// information fetch and the download each end with the reason.
TEST_F(WebUpdateTest, TricklingServersMeetTheOverallDeadline) {
  HttpsFixtureOptions trickle = Options();
  trickle.SlowBytesPerSecond = 2;
  HttpsFixtureServer slow(trickle);
  HttpsFixtureServer fast(Options());
  ASSERT_TRUE(slow.Start());
  ASSERT_TRUE(fast.Start());
  // The limits are cut to 1500 ms to keep the test short, which is why the message says 1.5
  // seconds. TearDown() restores them.
  WebUpdateHooks().InfoDeadlineMs = 1500;
  WebUpdateHooks().DownloadDeadlineMs = 1500;
  InfoFields f;
  f.payload = std::string(400, 'p');
  // Both servers share one www folder, so either can give either file. In the first case the
  // information itself trickles; in the second it comes quickly but names the slow server's port
  // for the download.
  const struct {
    const char* name;
    const HttpsFixtureServer& info;
    const HttpsFixtureServer& download;
  } cases[] = {{"information", slow, fast}, {"download", fast, slow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->ClearAsked();
    Configure(c.info.Url(Serve(f, c.download.Port(), f.payload)));
    EXPECT_EQ(Check(), mrOk);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].rfind(
            "Can't check for updates: the server did not answer in full within 1.5 seconds", 0),
        0u)
        << messages[0];
    EXPECT_TRUE(Downloads().empty());
  }
}

// A dialog answerer that runs a step of the test at its first question.
class HookedDialogs : public HeadlessDialogs {
 public:
  std::function<void()> OnQuestion;
  int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                 int helpCtx) override {
    // The exchange empties the hook before running it, so a question asked from inside the step,
    // or a later one, does not run it again.
    if (OnQuestion) std::exchange(OnQuestion, nullptr)();
    return HeadlessDialogs::MessageDlg(text, type, buttons, helpCtx);
  }
};

TEST_F(WebUpdateTest, CancelStopsTheDownloadAtOnceAndALateDoneNeverEndsTheNextCheck) {
  HttpsFixtureOptions slow = Options();
  // 4 MiB at 20000 bytes a second takes about 210 seconds, so a check that ends within two seconds
  // of the click cannot have waited for the file.
  slow.SlowBytesPerSecond = 20000;
  HttpsFixtureServer server(slow);
  ASSERT_TRUE(server.Start());
  InfoFields big;
  big.payload = std::string(4 << 20, 'u');  // minutes at this rate
  Configure(server.Url(Serve(big, server.Port(), big.payload)));
  BusyForm->SetCancelled(true);  // left from an earlier job: cleared by the check

  std::chrono::steady_clock::time_point cancelledAt;
  // A position above zero shows that the download has begun, so the cancel falls in the middle of
  // it. The test for mrNone prevents another click once the showing has a result.
  const int sub = BusyForm->OnChange.Subscribe([&](TBusyForm::Part part) {
    if (part == TBusyForm::Part::Progress && BusyForm->FileProgressBar.Position() > 0 &&
        BusyForm->ModalResult() == mrNone) {
      EXPECT_EQ(BusyForm->FileCountLabel.Caption(), "Downloading...");
      EXPECT_EQ(BusyForm->FileNameText.Caption(), "QuorvelDesk-99.1.tar.gz");
      cancelledAt = std::chrono::steady_clock::now();
      BusyForm->CancelClick();
    }
  });
  EXPECT_EQ(Check(), mrCancel);
  // The lambda refers to local variables, so it must be gone before the test returns, and also
  // before the second check changes the progress.
  BusyForm->OnChange.Unsubscribe(sub);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(2));
  EXPECT_TRUE(Downloads().empty());
  EXPECT_TRUE(Messages().empty());
  // The token tells one job from the next; it is kept to play the first check's late "done" below.
  const int firstToken = BusyForm->JobToken();

  // A second check runs; the first check's "done" arriving meanwhile is dropped.
  auto hooked = std::make_unique<HookedDialogs>();
  // SetDialogs() takes ownership, so the plain pointer is kept for setting the hook and reading
  // the questions afterwards.
  HookedDialogs* dialogs = hooked.get();
  SetDialogs(std::move(hooked));
  int resultDuringSecond = -1;
  // Runs at the first question of the second check, while that check is being shown. A "done" with
  // the old token must leave the modal result at mrNone; if it were accepted, the second check
  // would end early.
  dialogs->OnQuestion = [&] {
    WebUpdateThreadUpdateDone(firstToken);
    resultDuringSecond = BusyForm->ModalResult();
  };
  // An equal version ends the second check after its information, so the slow server's download is
  // not needed.
  InfoFields equal;
  equal.version = ProgramVersion();
  Configure(server.Url(Serve(equal, server.Port(), "x")));
  EXPECT_EQ(Check(), mrOk);
  EXPECT_EQ(resultDuringSecond, mrNone);
  EXPECT_GT(BusyForm->JobToken(), firstToken);
  std::vector<std::string> shown;
  for (const DialogQuestion& q : dialogs->Asked())
    if (q.Kind == DialogKind::ShowMessage) shown.push_back(q.Text);
  EXPECT_EQ(shown, std::vector<std::string>{"Quorvel is up to date."});
}

TEST_F(WebUpdateTest, ProxyLoginServesTheTransferOnlyAndIsNeverWritten) {
  const std::string secret = "s3cret-proxy-pw";
  HttpsFixtureServer server(Options());
  ASSERT_TRUE(server.Start());
  HttpsFixtureOptions proxyOptions;
  proxyOptions.ProxyLogin = "alice:" + secret;
  HttpsFixtureServer proxy(proxyOptions);
  ASSERT_TRUE(proxy.Start());
  Configure(server.Url(Serve({}, server.Port(), "the new version")));
  // The password is not typed here: the options give the address and the name, and the check has
  // to fetch the password from the secret store.
  OptionsForm->ProxyServerEdit.Text = proxy.Url("");
  OptionsForm->ProxyLoginEdit.Text = "alice";
  // The password kept from an earlier run, none typed in this one.
  SetSecretStore(std::make_unique<TMemorySecretStore>());
  ASSERT_TRUE(SecretStore().Store(kProxyPasswordSecret, secret));
  // Something in the per-user store, so that a leak would have a file to go to.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Kestrane\\QuorvelPro", true));
  reg.WriteString("StayOnTop_Checked", "False");

  EXPECT_EQ(Check(), mrOk);

  EXPECT_EQ(Downloads(), std::vector<std::string>{"QuorvelDesk-99.1.tar.gz"});
  const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(server.Port());
  // One CONNECT for the information and one for the download, both with the login. The proxy sees
  // the tunnel's address but not the paths inside it.
  EXPECT_EQ(proxy.Requests(), (std::vector<std::string>{connect + " auth", connect + " auth"}))
      << "each transfer through the proxy with its login";
  for (const std::string& file :
       {UpdateFolder() + "/QuorvelUpdate.log", TRegistry::UserSettingsFile()}) {
    const std::string text = Slurp(file);
    // An absent or empty file would pass the search for the password without proving anything, so
    // text is required first.
    EXPECT_FALSE(text.empty()) << file;
    EXPECT_EQ(text.find(secret), std::string::npos) << file;
  }
}

TEST_F(WebUpdateTest, ServerLoginIsAskedOnceAndKeptNowhere) {
  HttpsFixtureOptions o = Options();
  o.Login = "bob:door-pw";
  HttpsFixtureServer server(o);
  ASSERT_TRUE(server.Start());
  Configure(server.Url(Serve({}, server.Port(), "the new version")));
  // Queued in the order they are asked for, name then password, and just once.
  dialogs_->PushInput("bob");
  dialogs_->PushInput("door-pw");

  EXPECT_EQ(Check(), mrOk);

  EXPECT_EQ(Downloads(), std::vector<std::string>{"QuorvelDesk-99.1.tar.gz"});
  // The first request goes without a login and is repeated with it; the download then uses the
  // same login from the start, without a new question.
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /update.txt", "GET /update.txt auth",
                                                         "GET /QuorvelDesk-99.1.tar.gz auth"}));
  EXPECT_EQ(Slurp(UpdateFolder() + "/QuorvelUpdate.log").find("door-pw"), std::string::npos);
}

TEST_F(WebUpdateTest, AnUpdateFolderThatIsALinkIsRefused) {
  HttpsFixtureServer server(Options());
  ASSERT_TRUE(server.Start());
  Configure(server.Url(Serve({}, server.Port(), "the new version")));
  ForceDirectories(tmp_.Path() + "/elsewhere");
  // The link's parent folder must exist and the link's own place must be free, or symlink() fails;
  // so this is done before the check can make the update folder.
  ForceDirectories(tmp_.Path() + "/cache/Kestrane/QuorvelPro");
  ASSERT_EQ(::symlink((tmp_.Path() + "/elsewhere").c_str(), UpdateFolder().c_str()), 0);

  EXPECT_EQ(Check(), mrOk);

  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Can't check for updates: the update folder is a link or no folder: " +
                            UpdateFolder()});
  // Nothing was written through the link, and the empty request list shows that the folder is
  // examined before the server is contacted.
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.Path() + "/elsewhere"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebUpdateTest, WithoutSettingsTheItemsAreDisabledAndStartUpChecksNothing) {
  RegisterWebUpdateActions();
  for (const char* name : {kCheckForUpdates, kCheckForUpdatesAtStartup}) {
    const TAction* row = QuorvelForm->Actions.Find(name);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->Enabled);
    EXPECT_EQ(row->Hint, "No update address configured");
  }
  // Set directly although the item is disabled, so that the start-up hook called next has a reason
  // to check and its silence is due to the lack of settings.
  QuorvelForm->Actions.SetChecked(kCheckForUpdatesAtStartup, true);
  ASSERT_TRUE(MainFormHooks().CheckForUpdates);
  MainFormHooks().CheckForUpdates();
  CheckforUpdatesClick();
  EXPECT_TRUE(dialogs_->Asked().empty());

  // Both values in the per-user key turn it on, with the items' own hints.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Kestrane\\QuorvelPro\\Update", true));
  // The .invalid domain is reserved and does not resolve; the test looks at the items and starts
  // no check with this address.
  reg.WriteString("UpdateUrl", "https://updates.invalid/q.txt");
  reg.WriteString("UpdatePublicKey", PublicKey());
  // Registering again makes the items take up the new settings, which the first call could not
  // see.
  RegisterWebUpdateActions();
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kCheckForUpdates));
  EXPECT_EQ(QuorvelForm->Actions.Find(kCheckForUpdates)->Caption, "Chec&k for Updates");
  EXPECT_EQ(QuorvelForm->Actions.Find(kCheckForUpdates)->Hint,
            "Check for updates to Quorvel and download them if present");
  CheckforUpdatesAtStartupClick();
  EXPECT_TRUE(QuorvelForm->Actions.Checked(kCheckForUpdatesAtStartup));
}

}  // namespace
}  // namespace qv
