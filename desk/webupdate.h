// The update check: the Help menu's "Check for Updates" and its start-up
// run, the worker that fetches and verifies the update information and the
// download, and the events it hands to the GUI thread.
//
// The check is safe by construction:
//   - Transport: https only (also for every redirect, at most 5), the peer's
//     certificate and name verified against the system's certificates,
//     connect and low-speed timeouts, at most 64 KiB of information and
//     exactly the signed size of download, counted in the write callback.
//   - Trust: the update information counts only when its Ed25519 signature
//     verifies against the UpdatePublicKey setting, its product is ours, every
//     field is there once, its url is https and its version is newer than the
//     running program's.  A download counts only when its size and SHA-256
//     match the signed values, computed over the bytes written.
//   - Files: downloads and "QuorvelUpdate.log" live in a private folder of
//     ours (UpdateFolder(): 0700, refused when it is a link or someone else's);
//     a download is written 0600 under a temporary name created exclusively and
//     renamed only after verification, so a failed or cancelled one leaves no
//     file.  The log holds no login and no password.
//   - Nothing downloaded is run: the user is told where the file is and its
//     folder (never the file) is opened with the desktop's default handler.
//   - The proxy settings and any login the server asks for serve this
//     transfer only; nothing of them is stored or logged.
//
// Threads: the commands and the events run on the GUI thread; TWebUpdate's
// Execute runs on its own thread and reaches the user only through hand-offs.
// Each event carries the job token of the showing that started the check, so
// a late event of an earlier check never touches a later one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/thread.h"

namespace qv {

// The running program's version ("0.1").
const std::string& ProgramVersion();

// ---------------------------------------------------------------------------
// The update information: ASCII "name=value" lines, CR LF or LF, with the
// fields below once each (other names are ignored), and last the line
// "signature=" + base64 of the Ed25519 signature of every byte before it.

inline constexpr std::size_t kMaxUpdateInfoBytes = 64 * 1024;
// The largest download the update information may announce.
inline constexpr std::int64_t kMaxUpdateBytes = std::int64_t{1} << 30;
// The product named in the update information.
inline constexpr char kUpdateProduct[] = "QuorvelDesk";

struct TUpdateInfo {
  std::string Product;
  std::string Version;  // dotted numbers
  std::string Date;     // "dd/mm/yyyy"
  std::string Url;      // https:// address of the download
  std::int64_t Size = 0;
  std::string Sha256;  // 64 hex digits, lower case
  std::string Notes;
};

enum class TUpdateVerdict { Newer, UpToDate, Refused };

// Verifies and reads `text` against `publicKey` (base64 of 32 bytes) and
// compares its version with `currentVersion`.  Refused comes with the reason
// in `error`; the other verdicts fill `info`.
TUpdateVerdict CheckUpdateInfo(std::string_view text, const std::string& publicKey,
                               const std::string& currentVersion, TUpdateInfo& info,
                               std::string& error);

// Dotted version numbers compared part by part, a missing part counting as 0:
// <0, 0 or >0.  Both must be valid (IsVersion).
int CompareVersions(std::string_view a, std::string_view b);
bool IsVersion(std::string_view text);

// ---------------------------------------------------------------------------
// Settings and folder.

// The update server's address and the public key that signs its update
// information: from the per-user key "Software\Kestrane\QuorvelPro\Update"
// when it holds both, else from "update.ini" (section "Update") in the data
// folder.  Without both the check is off.
struct TUpdateSettings {
  std::string UpdateUrl;
  std::string UpdatePublicKey;
  bool Configured() const { return !UpdateUrl.empty() && !UpdatePublicKey.empty(); }
};
TUpdateSettings ReadUpdateSettings();

// "$XDG_CACHE_HOME/Kestrane/QuorvelPro/Updates" (~/.cache when unset or not
// absolute), without a trailing "/".
std::string UpdateFolder();

// What the check needs from outside, with defaults for the program.
struct TWebUpdateHooks {
  // Opens a folder with the desktop's default handler (default: xdg-open).
  std::function<void(const std::string& folder)> OpenFolder;
  // A CA file that replaces the system's certificates.  Tests only.
  std::string CaFile;
  // The longest the update information and the download may take, start to
  // end, in milliseconds; 0: the program's own (2 and 60 minutes).  Tests only.
  long InfoDeadlineMs = 0;
  long DownloadDeadlineMs = 0;
};
TWebUpdateHooks& WebUpdateHooks();

// ---------------------------------------------------------------------------
// The worker.

struct TWebUpdateInputs {
  std::string Url;        // of the update information
  std::string PublicKey;  // base64
  std::string CurrentVersion;
  std::string ProxyServer, ProxyLogin, ProxyPassword;
  std::string Folder;  // UpdateFolder()
  std::string CaFile;  // empty: the system's certificates
  int JobToken = 0;    // the showing its events belong to
  // The whole of each transfer, however slowly the server trickles.
  long InfoDeadlineMs = 2 * 60 * 1000;
  long DownloadDeadlineMs = 60 * 60 * 1000;
};

class TWebUpdate : public TThread {
 public:
  // Its agent name on the wire.
  static constexpr char kAgent[] = "TWebUpdate";

  explicit TWebUpdate(TWebUpdateInputs inputs);
  ~TWebUpdate() override;

 protected:
  void Execute() override;

 private:
  struct Run;
  TWebUpdateInputs in_;
};

// ---------------------------------------------------------------------------
// Commands and events (GUI thread).

inline constexpr char kCheckForUpdates[] = "CheckforUpdates";

// Adds the Help menu's two items, enabled with their hints when the check is
// configured, else disabled with the hint "No update address configured";
// binds the start-up check unless one is bound.  ConstructMainForm calls it.
void RegisterWebUpdateActions();

// Runs one check behind the progress dialog, which keeps the showing's
// modal result (1 finished, 2 cancelled); nothing when the check is off.
void CheckforUpdatesClick();
void CheckforUpdatesAtStartupClick();

// Download progress: status "Downloading...", the file's name, the bar.
void WebUpdateFileProgress(int token, const std::string& fileName, std::int64_t position,
                           std::int64_t size);
// A verified download: the bar back to 0, the user told where it is, its
// folder opened.
void WebUpdateFileDownloaded(int token, const std::string& path);
// Sets cancel when the progress dialog's Cancelled is set.
void WebUpdateProgressCancel(bool& cancel);
// The worker has finished: ends its own showing with 1.
void WebUpdateThreadUpdateDone(int token);

}  // namespace qv
