/*
 * Fetches signed update information over https, checks it and, if the user agrees, downloads the
 * announced file, which gets its final name only after size and digest match. A click on the GUI
 * thread copies settings and proxy fields into a TWebUpdateInputs and starts the worker behind the
 * busy dialog. The worker's Run asks, fetches, verifies, asks again and downloads, handing
 * questions, messages and progress to the GUI thread. The job token ties its events to one
 * showing, and a cancel in the dialog reaches the transfer through the worker's Terminated state.
 */
#include "desk/webupdate.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <vector>

#include "desk/mainform.h"
#include "desk/starter.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/inifile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/secretstore.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace {

constexpr char kUpdateKey[] = "Software\\Kestrane\\QuorvelPro\\Update";
constexpr char kUpdateIni[] = "update.ini";
constexpr char kLogName[] = "QuorvelUpdate.log";
constexpr char kCaption[] = "Quorvel Updraft";
constexpr char kProgressKey[] = "webupdate.progress";
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedSeconds = 60;  // below 1 byte/s for this long ends a transfer
constexpr long kMaxRedirects = 5;

// "2 minutes", "90 seconds", "1.5 seconds".
std::string DeadlineText(long ms) {
  // Whole minutes come first, since 120000 ms is a whole number of seconds too. The tenth in the
  // last case is cut, not rounded: 1550 gives 1 and 550 / 100 = 5.
  if (ms % 60000 == 0) return std::to_string(ms / 60000) + _(" minutes");
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + _(" seconds");
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + _(" seconds");
}

// The order matters: CheckUpdateInfo reads the parsed values by position, so values[4] is the size
// and values[5] the digest. A field put in between would shift them.
const char* const kFields[] = {"product", "version", "date", "url", "size", "sha256", "notes"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  return true;
}

// Decodes base64 of exactly `size` bytes.
bool DecodeBase64(std::string_view text, unsigned char* out, std::size_t size) {
  std::size_t written = 0;
  // Text that decodes to more than `size` bytes fails in the decoder; the test of `written`
  // catches text that is too short, such as 31 bytes for a 32-byte key.
  return sodium_base642bin(out, size, text.data(), text.size(), nullptr, &written, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) == 0 &&
         written == size;
}

bool IsDate(std::string_view d) {
  if (d.size() != 10 || d[2] != '/' || d[5] != '/') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!IsDigit(d[i])) return false;
  // Only digits are left at these places, so each difference is 0 to 9. "05/11/2024" gives day 5
  // and month 11; "05/13/2024" is refused for month 13.
  const int day = (d[0] - '0') * 10 + (d[1] - '0');
  const int month = (d[3] - '0') * 10 + (d[4] - '0');
  return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

bool ParseSize(std::string_view text, std::int64_t& size) {
  // Twelve digits stay far below the int64 limit, so the sum cannot overflow before the range
  // test. "1073741824" passes, "1073741825" and "0" do not. A refusal may leave a partial number
  // in `size` ("12x" leaves 12), so callers go by the result.
  if (text.empty() || text.size() > 12) return false;
  size = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    size = size * 10 + (c - '0');
  }
  return size > 0 && size <= kMaxUpdateBytes;
}

// The address without a login ("https://user:pw@host/x" -> "https://host/x"),
// for the log.
std::string WithoutLogin(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t hostStart = scheme + 3;
  const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
  const std::size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
  if (at == std::string::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + url.substr(at + 1);
}

// The download's file name: the url's last path part, letters, digits and
// "._-" only, never hidden and never the log's name.
std::string DownloadName(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::string name = path.substr(path.rfind('/') + 1);
  std::string clean;
  for (char c : name)
    if (IsDigit(c) || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'z') || c == '.' || c == '_' ||
        c == '-')
      clean += c;
  // An address ending in '/' leaves an empty name, and ".." would mean the parent folder. The
  // log's name is reserved because Download's rename would replace the log, which lies in the same
  // folder.
  if (clean.empty() || clean[0] == '.' || clean == kLogName) clean = "QuorvelUpdate.bin";
  return clean;
}

std::string HostOf(const std::string& url) {
  const std::string plain = WithoutLogin(url);
  const std::size_t scheme = plain.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  return plain.substr(start, plain.find_first_of("/?#", start) - start);
}

void InitLibraries() {
  static std::once_flag once;
  // Called before the worker starts, because curl's global setup belongs before other threads use
  // curl. A throw leaves the flag unset, so the next click tries again.
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

// The proxy password: the session's (typed in the options dialog this run),
// else the one kept in the secret store.
std::string ProxyPassword() {
  // Reads a form, so it belongs on the GUI thread, and OptionsForm must not be null;
  // CheckforUpdatesClick tests that first. No stored secret gives an empty password.
  if (!OptionsForm->ProxyPasswordEdit.Text.empty()) return OptionsForm->ProxyPasswordEdit.Text;
  return SecretStore().Lookup(kProxyPasswordSecret).value_or(std::string());
}

// With no busy dialog there is no later showing to disturb, so any token counts as current.
// Callers that touch BusyForm still need their own null test.
bool IsCurrentJob(int token) { return BusyForm == nullptr || BusyForm->JobToken() == token; }

// Tells the user (information box) and logs the same line.
void Tell(const std::string& prefix, const std::string& subject) {
  LogMessage(prefix, subject);
  Dlg().ShowMessage(prefix + subject);
}

// The private folder: every missing parent made (0700), the folder itself
// 0700, not a link, owned by us.  Returns an open descriptor or -1 with why.
int OpenPrivateFolder(const std::string& folder, std::string& error) {
  // The search starts at 1 to skip the root's slash; "/home/u/.cache/x" tries "/home", "/home/u"
  // and "/home/u/.cache". Results are ignored since parents often exist; one that could not be
  // made shows up in the mkdir of the folder itself.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = _("cannot make the folder ") + folder + ": " + std::strerror(errno);
    return -1;
  }
  // The checks below and the later file work go through this descriptor, not the path, so the
  // folder that was checked is the one used even if the path changes meanwhile.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = _("the update folder is a link or no folder: ") + folder;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    error = _("the update folder belongs to someone else: ") + folder;
    return -1;
  }
  // The mode given to mkdir counts only for a new folder. One that was there with 0755 gives 0755
  // & 077 = 055 and is narrowed here.
  if ((st.st_mode & 077) != 0) ::fchmod(fd, 0700);
  return fd;
}

}  // namespace

const std::string& ProgramVersion() {
  static const std::string version = QV_PROGRAM_VERSION;
  return version;
}

// ---------------------------------------------------------------------------
// The update information

bool IsVersion(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  // Counts the digits of the current part, so "1..2", ".1" and "1." are refused for an empty part.
  // At most nine digits a part lets CompareVersions hold each in a long.
  std::size_t digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      digits = 0;
    } else if (IsDigit(c) && digits < 9) {
      ++digits;
    } else {
      return false;
    }
  }
  return digits > 0;
}

int CompareVersions(std::string_view a, std::string_view b) {
  // Takes one part and its dot off the front; a used-up text gives 0. So "1.2" equals "1.2.0", and
  // "1.10" is above "1.9" because 10 and 9 are compared as numbers.
  auto next = [](std::string_view& s) {
    long value = 0;
    while (!s.empty() && s.front() != '.') {
      value = value * 10 + (s.front() - '0');
      s.remove_prefix(1);
    }
    if (!s.empty()) s.remove_prefix(1);
    return value;
  };
  while (!a.empty() || !b.empty()) {
    const long x = next(a), y = next(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

TUpdateVerdict CheckUpdateInfo(std::string_view text, const std::string& publicKey,
                               const std::string& currentVersion, TUpdateInfo& info,
                               std::string& error) {
  auto refuse = [&error](std::string why) {
    error = std::move(why);
    return TUpdateVerdict::Refused;
  };
  // Nothing of an earlier call survives. A refusal after the fields were copied leaves `info`
  // partly filled, so it is meaningful only with the other two verdicts.
  info = {};
  if (text.size() > kMaxUpdateInfoBytes) return refuse(_("the update information is too large"));
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || (b < 0x20 && c != '\r' && c != '\n' && c != '\t'))
      return refuse(_("the update information is not ASCII text"));
  }
  unsigned char key[crypto_sign_PUBLICKEYBYTES];
  if (!DecodeBase64(publicKey, key, sizeof key))
    return refuse(_("the configured update public key is not valid"));

  // The lines, and where the signature line starts.
  std::vector<std::string_view> lines;
  std::size_t signatureAt = std::string_view::npos;
  std::string_view signature;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The signature covers only the bytes before its line, so a field after it would be unsigned.
    // Blank lines may follow; a second "signature=" line is refused here too.
    if (signatureAt != std::string_view::npos && !line.empty())
      return refuse(_("the signature is not the last line of the update information"));
    if (line.rfind("signature=", 0) == 0) {
      // A byte offset, because the signature is over the raw text, line ends included. In
      // "product=X\r\nsignature=..." it is 11, so bytes 0 to 10 are signed.
      signatureAt = at;
      signature = line.substr(10);
    } else if (signatureAt == std::string_view::npos) {
      lines.push_back(line);
    }
    at = end + 1;
  }
  if (signatureAt == std::string_view::npos)
    return refuse(_("the update information is not signed"));
  unsigned char sig[crypto_sign_BYTES];
  // The fields are parsed only after this passes, so the address, size and digest used later come
  // from signed text. Changing a line end before the signature is enough to fail it.
  if (!DecodeBase64(signature, sig, sizeof sig) ||
      crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()),
                                  signatureAt, key) != 0)
    return refuse(_("the signature of the update information does not verify"));

  std::string values[std::size(kFields)];
  bool seen[std::size(kFields)] = {};
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return refuse(_("a line of the update information is not name=value: ") + std::string(line));
    const std::string_view name = line.substr(0, eq);
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      if (name != kFields[i]) continue;
      if (seen[i])
        return refuse(_("a field of the update information appears twice: ") + kFields[i]);
      // Kept apart from the values so that "notes=" counts as given though its value is empty,
      // while a missing line is still noticed.
      seen[i] = true;
      values[i] = std::string(line.substr(eq + 1));
    }
  }
  for (std::size_t i = 0; i < std::size(kFields); ++i)
    if (!seen[i]) return refuse(_("a field of the update information is missing: ") + kFields[i]);

  info.Product = values[0];
  info.Version = values[1];
  info.Date = values[2];
  info.Url = values[3];
  info.Notes = values[6];
  if (info.Product != kUpdateProduct)
    return refuse(_("the update information is for another product: ") + info.Product);
  if (!IsVersion(info.Version)) return refuse(_("the version is not valid: ") + info.Version);
  if (!IsDate(info.Date)) return refuse(_("the date is not valid: ") + info.Date);
  // The prefix has 8 characters, so a longer address has at least something after it.
  if (!StartsWithNoCase(info.Url, "https://") || info.Url.size() <= 8)
    return refuse(_("the download address is not https: ") + WithoutLogin(info.Url));
  if (!ParseSize(values[4], info.Size)) return refuse(_("the size is not valid: ") + values[4]);
  if (values[5].size() != 64 || !std::all_of(values[5].begin(), values[5].end(), IsHex))
    return refuse(_("the SHA-256 digest is not valid: ") + values[5]);
  // Download compares this as text with sodium_bin2hex's lower-case output, so a digest sent in
  // upper case would not match without this.
  std::transform(values[5].begin(), values[5].end(), values[5].begin(), LowerAscii);
  info.Sha256 = values[5];
  // CompareVersions needs valid input on both sides, so a running version that is not valid ends
  // as UpToDate and offers nothing. So does an announced version that is equal or older.
  if (!IsVersion(currentVersion) || CompareVersions(info.Version, currentVersion) <= 0)
    return TUpdateVerdict::UpToDate;
  return TUpdateVerdict::Newer;
}

// ---------------------------------------------------------------------------
// Settings, folder, hooks

TUpdateSettings ReadUpdateSettings() {
  TUpdateSettings s;
  try {
    TRegistry reg;
    if (reg.OpenKeyReadOnly(kUpdateKey)) {
      s.UpdateUrl = reg.ReadString("UpdateUrl");
      s.UpdatePublicKey = reg.ReadString("UpdatePublicKey");
    }
  } catch (const std::exception&) {
    // Drops a half-read pair, such as an address read before the key's read threw.
    s = {};
  }
  // Address and key come from one source: if the registry holds only one of them, both are
  // replaced from the ini file rather than mixed.
  if (s.Configured()) return s;
  TIniFile ini(DataFolder() + kUpdateIni);
  s.UpdateUrl = Trim(ini.ReadString("Update", "UpdateUrl", ""));
  s.UpdatePublicKey = Trim(ini.ReadString("Update", "UpdatePublicKey", ""));
  return s;
}

std::string UpdateFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string base =
      cache != nullptr && cache[0] == '/' ? std::string(cache) : HomeFolder() + "/.cache";
  return ExcludeTrailingPathDelimiter(base) + "/Kestrane/QuorvelPro/Updates";
}

TWebUpdateHooks& WebUpdateHooks() {
  // Built at the first call and handed out by reference, so a changed hook stays changed for the
  // rest of the run.
  static TWebUpdateHooks hooks = [] {
    TWebUpdateHooks h;
    h.OpenFolder = [](const std::string& folder) {
      const std::string opener = FindProgramOnPath("xdg-open");
      if (opener.empty()) return;
      ProcessOptions o;
      o.NullStdStreams = true;
      RunProcess(opener, {folder}, o);
    };
    return h;
  }();
  return hooks;
}

// ---------------------------------------------------------------------------
// The worker

// One run of the check on the worker thread: the log, the transfers and the
// steps.  The login a server asks for lives here for this run only.
struct TWebUpdate::Run {
  // Keeps references to the worker and its inputs, so a Run must end before they do;
  // TWebUpdate::Execute holds it in a local block.
  Run(TWebUpdate& worker, const TWebUpdateInputs& inputs) : self(worker), in(inputs) {}

  TWebUpdate& self;
  const TWebUpdateInputs& in;
  int folderFd = -1;
  int logFd = -1;
  bool loginAsked = false;
  std::string user, password;

  ~Run() {
    // Wiped here because the string's own destructor frees the memory without clearing it.
    sodium_memzero(password.data(), password.size());
    if (logFd >= 0) ::close(logFd);
    if (folderFd >= 0) ::close(folderFd);
  }

  void Log(const std::string& text) {
    if (logFd < 0) return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // Times are UTC. The line goes out in one write to a file opened with O_APPEND, so it lands at
    // the end whatever was added before.
    const std::string line = stamp + text + "\n";
    if (::write(logFd, line.data(), line.size()) < 0) {
      // The log is a help, never a reason to stop the check.
    }
  }

  // Questions and messages stop once the check was cancelled: the starter is
  // only waiting for the worker to end.
  bool Ask(const std::string& question) {
    if (self.Terminated()) return false;
    int answer = mrNone;
    // `answer` is captured by reference and read right after, which relies on Synchronize
    // returning only once the lambda has run.
    self.Synchronize([&] { answer = Dlg().MessageDlg(question, mtConfirmation, mbYes | mbNo, 0); });
    return answer == mrYes;
  }

  void Fail(const std::string& reason) {
    Log("failed: " + reason);
    if (!self.Terminated()) self.Synchronize([&] { Tell(_("Can't check for updates: "), reason); });
  }

  // The server asked for a login: asked once per check through input boxes.
  bool AskLogin() {
    if (loginAsked || self.Terminated()) return false;
    // Set before asking, so a wrong login cannot loop: the second 401 makes Get fail. The flag
    // spans both transfers, so a check asks at most once.
    loginAsked = true;
    bool given = false;
    self.Synchronize([&] {
      std::string u, p;
      given = Dlg().InputQuery(kCaption, _("The update server asks for a login.\nUser name:"), u) &&
              Dlg().InputQuery(kCaption, _("Password:"), p);
      user = std::move(u);
      password = std::move(p);
    });
    return given;
  }

  enum class Got { Ok, Cancelled, Failed };

  // The state of one attempt, shared by Get and the two static callbacks, which receive it as
  // their user pointer. It lies on Get's stack and outlives the curl handle.
  struct Transfer {
    Run* run;
    std::int64_t limit;
    std::int64_t written = 0;
    bool tooLarge = false;
    std::function<bool(const char*, std::size_t)> sink;
    std::function<void(std::int64_t)> progress;
  };

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // The limit holds for every answer, announced size or not.
    if (t->written + static_cast<std::int64_t>(n) > t->limit) {
      // Returning 0 makes curl stop with the same code as a failed sink, so this flag tells Get
      // the reason. With limit 100 and 90 written, a block of 11 is refused whole.
      t->tooLarge = true;
      return 0;
    }
    if (!t->sink(data, n)) return 0;
    t->written += static_cast<std::int64_t>(n);
    return n;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A nonzero result aborts the transfer. curl also calls this while no data arrives, so a
    // cancel gets through when the server stalls.
    if (t->run->self.Terminated()) return 1;
    if (t->progress) t->progress(t->written);
    return 0;
  }

  // GETs `url` into `sink`, at most `limit` bytes; `restart` empties the sink
  // before the request is made again with a login.
  Got Get(const std::string& url, std::int64_t limit, long deadlineMs,
          const std::function<bool(const char*, std::size_t)>& sink,
          const std::function<void()>& restart, const std::function<void(std::int64_t)>& progress,
          std::string& error) {
    for (;;) {
      // Each attempt gets a new Transfer and a new handle, so the byte count starts at 0 again
      // after a login.
      Transfer t{this, limit, 0, false, sink, progress};
      char message[CURL_ERROR_SIZE] = {};
      CURL* curl = curl_easy_init();
      if (curl == nullptr) {
        error = _("the transfer library cannot start");
        return Got::Failed;
      }
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!in.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, in.CaFile.c_str());
      curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
      // Keeps curl from using signals for its timeouts, which do not suit a transfer on a worker
      // thread.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, deadlineMs);
      // Refuses at once when the server announces too large a size; OnWrite catches the answers
      // that announce none.
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
      // Turns answers of 400 and above into CURLE_HTTP_RETURNED_ERROR, which the login retry below
      // depends on, and keeps error pages out of the sink.
      curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Run::OnWrite);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Run::OnProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
      // The user's proxy, for this transfer only; "" means none (never the
      // environment's).
      curl_easy_setopt(curl, CURLOPT_PROXY, in.ProxyServer.c_str());
      if (!in.ProxyServer.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, in.ProxyLogin.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, in.ProxyPassword.c_str());
      }
      if (!user.empty() || !password.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
      }
      Log("GET " + WithoutLogin(url));
      const CURLcode rc = curl_easy_perform(curl);
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_cleanup(curl);

      if (rc == CURLE_OK) return Got::Ok;
      // Tested before the error cases, because an abort by OnProgress also comes back as a curl
      // error and would be shown as a failure. A transfer that completed still counts as Ok.
      if (self.Terminated()) return Got::Cancelled;
      if (rc == CURLE_HTTP_RETURNED_ERROR && status == 401 && AskLogin()) {
        restart();
        continue;
      }
      // The connect, low-speed and total limits share this code, so curl's own message is added to
      // tell them apart.
      if (rc == CURLE_OPERATION_TIMEDOUT)
        error = _("the server did not answer in full within ") + DeadlineText(deadlineMs) + " (" +
                message + ")";
      else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        error = _("the server sent more than the ") + std::to_string(limit) + _(" bytes expected");
      else if (rc == CURLE_HTTP_RETURNED_ERROR)
        error = _("the server answered HTTP ") + std::to_string(status);
      else if (rc == CURLE_UNSUPPORTED_PROTOCOL)
        error = _("only https:// addresses are allowed (") + message + ")";
      else
        error = message[0] != '\0' ? std::string(message) : curl_easy_strerror(rc);
      return Got::Failed;
    }
  }

  void Execute() {
    std::string error;
    // Opened before the first question, but a failure is reported only after the user agrees to
    // connect. Until then logFd stays -1 and Log drops its lines.
    folderFd = OpenPrivateFolder(in.Folder, error);
    if (folderFd >= 0)
      logFd = ::openat(folderFd, kLogName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                       0600);
    if (!Ask(_("Connect to the update server to check for updates?") + "\n" + HostOf(in.Url)))
      return;
    if (folderFd < 0) return Fail(error);
    Log("check " + WithoutLogin(in.Url) + " from version " + in.CurrentVersion);

    std::string text;
    switch (Get(
        in.Url, kMaxUpdateInfoBytes, in.InfoDeadlineMs,
        [&text](const char* d, std::size_t n) {
          text.append(d, n);
          return true;
        },
        [&text] { text.clear(); }, {}, error)) {
      case Got::Cancelled:
        return Log("cancelled");
      case Got::Failed:
        return Fail(error);
      case Got::Ok:
        break;
    }
    TUpdateInfo info;
    const TUpdateVerdict verdict =
        CheckUpdateInfo(text, in.PublicKey, in.CurrentVersion, info, error);
    if (verdict == TUpdateVerdict::Refused) return Fail(error);
    Log("update information verified: version " + info.Version);
    if (verdict == TUpdateVerdict::UpToDate) {
      if (!self.Terminated()) self.Synchronize([] { Tell(_("Quorvel is up to date."), {}); });
      return;
    }
    if (!Ask(_("Version ") + info.Version + _(" of Quorvel is available (") + info.Date + ").\n\n" +
             info.Notes + "\n\n" + _("Download it now?")))
      return Log("download declined");
    Download(info);
  }

  void Download(const TUpdateInfo& info) {
    const std::string name = DownloadName(info.Url);
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name in use, so a leftover file moves the loop to the next number; another
    // error ends it with errno kept for the message. DownloadName never returns a leading dot, so
    // final names cannot clash with these.
    for (int n = 0; fd < 0 && n < 100; ++n) {
      temp = ".QuorvelUpdate-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
      fd = ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
      return Fail(_("cannot create a file in ") + in.Folder + ": " + std::strerror(errno));

    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    bool writeFailed = false;
    int writeError = 0;
    auto sink = [&](const char* d, std::size_t n) {
      // write may take less than asked: of 16384 bytes it may take 10000, and the next round
      // writes the other 6384. The hash is fed only once the whole block is in the file.
      for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, d + done, n - done);
        if (w <= 0) {
          writeFailed = true;
          writeError = errno;
          return false;
        }
        done += static_cast<std::size_t>(w);
      }
      crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char*>(d), n);
      return true;
    };
    auto restart = [&] {
      // Both calls are needed: after the cut the offset would still be at the old end, and the
      // next write would leave a gap of zeros before it.
      if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        writeFailed = true;
        writeError = errno;
      }
      crypto_hash_sha256_init(&hash);
    };
    const int token = in.JobToken;
    TWebUpdate* worker = &self;
    auto progress = [worker, token, name, size = info.Size](std::int64_t position) {
      worker->QueueLatest(kProgressKey, [worker, token, name, position, size] {
        WebUpdateFileProgress(token, name, position, size);
        bool cancel = false;
        WebUpdateProgressCancel(cancel);
        // Turns the dialog's cancel into Terminate, which OnProgress notices at its next call. The
        // token test keeps the cancel of another showing from ending this worker.
        if (cancel && IsCurrentJob(token)) worker->Terminate();
      });
    };
    std::string error;
    // The signed size is the limit, so one byte too many ends the transfer; too few are caught by
    // the st_size test below.
    const Got got = Get(info.Url, info.Size, in.DownloadDeadlineMs, sink, restart, progress, error);
    auto drop = [&] {
      ::close(fd);
      ::unlinkat(folderFd, temp.c_str(), 0);
    };
    if (got == Got::Cancelled) {
      drop();
      return Log("download cancelled");
    }
    // A failed restart sets writeFailed while the repeated transfer may still end as Ok, so both
    // are tested. The disk's reason is preferred, since curl would only report a write error.
    if (got == Got::Failed || writeFailed) {
      drop();
      return Fail(writeFailed
                      ? _("cannot write the download: ") + std::string(std::strerror(writeError))
                      : error);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&hash, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != info.Size || info.Sha256 != hex) {
      drop();
      return Fail(_("the downloaded file does not match the update information"));
    }
    // The data is forced to disk before the final name appears, so that name does not point at
    // half-stored content after a crash. The rename replaces an earlier download of the same name
    // in one step.
    if (::fsync(fd) != 0 || ::close(fd) != 0 ||
        ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) {
      // Saved first, because unlinkat may change errno.
      const std::string why = std::strerror(errno);
      ::unlinkat(folderFd, temp.c_str(), 0);
      return Fail(_("cannot keep the download: ") + why);
    }
    Log("downloaded and verified: " + name);
    const std::string path = IncludeTrailingPathDelimiter(in.Folder) + name;
    self.Synchronize([token, path] { WebUpdateFileDownloaded(token, path); });
  }
};

TWebUpdate::TWebUpdate(TWebUpdateInputs inputs) : in_(std::move(inputs)) {}

// The wait belongs in this destructor: after it in_ is destroyed, and the running thread still
// reads it.
TWebUpdate::~TWebUpdate() { TerminateAndWait(); }

void TWebUpdate::Execute() {
  {
    // The block ends the Run before the event below, so the password is wiped and the log and
    // folder are closed by the time the dialog is told to end.
    Run run(*this, in_);
    run.Execute();
  }
  if (!Terminated()) {
    const int token = in_.JobToken;
    Synchronize([token] { WebUpdateThreadUpdateDone(token); });
  }
}

// ---------------------------------------------------------------------------
// Commands and events

void RegisterWebUpdateActions() {
  if (QuorvelForm == nullptr) return;
  // The items keep the state found here; a click reads the settings again and returns quietly if
  // they are gone by then.
  const bool on = ReadUpdateSettings().Configured();
  const std::string off = _("No update address configured");
  TAction check =
      ActionRow(kCheckForUpdates, _("Chec&k for Updates"), "Help", CheckforUpdatesClick,
                on ? _("Check for updates to Quorvel and download them if present") : off);
  check.Enabled = on;
  QuorvelForm->Actions.Add(std::move(check));
  TAction atStartup = ActionRow(
      kCheckForUpdatesAtStartup, _("Check for Updates at startup"), "Help",
      CheckforUpdatesAtStartupClick,
      on ? _("Check for updates to Quorvel when starting and automatically download them if "
             "present")
         : off);
  atStartup.Enabled = on;
  atStartup.Checkable = true;
  QuorvelForm->Actions.Add(std::move(atStartup));
  // A check bound already (a test's recorder) stays.
  if (!MainFormHooks().CheckForUpdates)
    MainFormHooks().CheckForUpdates = [] { CheckforUpdatesClick(); };
}

void CheckforUpdatesClick() {
  const TUpdateSettings settings = ReadUpdateSettings();
  if (!settings.Configured()) return;
  InitLibraries();
  // Form fields and hooks are copied here on the GUI thread, so the worker has its own values and
  // need not read the forms.
  TWebUpdateInputs in;
  in.Url = settings.UpdateUrl;
  in.PublicKey = settings.UpdatePublicKey;
  in.CurrentVersion = ProgramVersion();
  if (OptionsForm != nullptr && !OptionsForm->ProxyServerEdit.Text.empty()) {
    in.ProxyServer = OptionsForm->ProxyServerEdit.Text;
    in.ProxyLogin = OptionsForm->ProxyLoginEdit.Text;
    in.ProxyPassword = ProxyPassword();
  }
  in.Folder = UpdateFolder();
  in.CaFile = WebUpdateHooks().CaFile;
  if (WebUpdateHooks().InfoDeadlineMs > 0) in.InfoDeadlineMs = WebUpdateHooks().InfoDeadlineMs;
  if (WebUpdateHooks().DownloadDeadlineMs > 0)
    in.DownloadDeadlineMs = WebUpdateHooks().DownloadDeadlineMs;
  if (BusyForm != nullptr) {
    BusyForm->FileCountLabel.SetCaption(_("Checking for Updates"));
    BusyForm->FileNameText.SetCaption("");
    // A cancel left from an earlier showing would otherwise end this check at its first progress
    // event.
    BusyForm->SetCancelled(false);
    // RunJob begins the next job: its token is the one after the current.
    in.JobToken = BusyForm->JobToken() + 1;
  }
  // The worker lives on this stack, and its destructor waits for the thread, so the function
  // cannot return while the thread runs.
  TWebUpdate worker(std::move(in));
  RunJob(worker, kCaption, -1);
}

void CheckforUpdatesAtStartupClick() {
  if (QuorvelForm == nullptr) return;
  TActionList& a = QuorvelForm->Actions;
  // Only flips the check mark; no check is started here.
  a.SetChecked(kCheckForUpdatesAtStartup, !a.Checked(kCheckForUpdatesAtStartup));
}

void WebUpdateFileProgress(int token, const std::string& fileName, std::int64_t position,
                           std::int64_t size) {
  if (BusyForm == nullptr || !IsCurrentJob(token)) return;
  BusyForm->FileCountLabel.SetCaption(_("Downloading..."));
  BusyForm->FileNameText.SetCaption(ExtractFileName(fileName));
  // The bar counts in int. The largest size allowed, 1073741824, is below INT_MAX (2147483647), so
  // the clamp does not distort a signed download's scale.
  BusyForm->FileProgressBar.SetMax(static_cast<int>(std::min<std::int64_t>(size, INT_MAX)));
  BusyForm->FileProgressBar.SetPosition(
      static_cast<int>(std::min<std::int64_t>(position, INT_MAX)));
}

void WebUpdateFileDownloaded(int token, const std::string& path) {
  // With no busy dialog this passes, so the user is still told where the download is.
  if (!IsCurrentJob(token)) return;
  if (BusyForm != nullptr) BusyForm->FileProgressBar.SetPosition(0);
  const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(path));
  Tell(_("Update downloaded to: "), folder);
  if (WebUpdateHooks().OpenFolder) WebUpdateHooks().OpenFolder(folder);
}

void WebUpdateProgressCancel(bool& cancel) {
  // Sets the flag but never clears it, so the caller must start with false.
  if (BusyForm != nullptr && BusyForm->Cancelled()) cancel = true;
}

void WebUpdateThreadUpdateDone(int token) {
  if (BusyForm != nullptr) BusyForm->EndJob(token, mrOk);
}

}  // namespace qv
