// updatesign keygen KEYFILE
//   Makes an Ed25519 key pair: the secret key (base64) goes into KEYFILE,
//   created new with mode 0600 (an existing file is never replaced); the
//   public key (base64), the value of the program's UpdatePublicKey setting,
//   is printed on standard output.
//
// updatesign sign KEYFILE FILE
//   Signs the update information in FILE in place: every byte of FILE (a
//   missing last line end is added first) is signed, and the line
//   "signature=" + base64 of the detached signature is appended.  A file that
//   already holds a signature line is refused.  FILE is replaced through a
//   temporary file beside it, so a failure leaves it as it was.
//
// Exit codes: 0 done, 1 usage, 2 failure (with a line on standard error).
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "updatesign: %s\n", message.c_str());
  return 2;
}

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string ToBase64(const unsigned char* data, size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool FromBase64(const std::string& text, unsigned char* out, size_t size) {
  size_t written = 0;
  return sodium_base642bin(out, size, text.data(), text.size(), " \t\r\n", &written, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) == 0 &&
         written == size;
}

bool WriteNew(const std::string& path, const std::string& data, int extraFlags) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | extraFlags, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0 && ::close(fd) == 0;
}

int KeyGen(const std::string& keyFile) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  std::string secret = ToBase64(sk, sizeof sk) + "\n";
  sodium_memzero(sk, sizeof sk);
  const bool ok = WriteNew(keyFile, secret, O_EXCL);
  sodium_memzero(secret.data(), secret.size());
  if (!ok) return Fail("cannot create the key file " + keyFile + ": " + std::strerror(errno));
  std::printf("%s\n", ToBase64(pk, sizeof pk).c_str());
  return 0;
}

int Sign(const std::string& keyFile, const std::string& file) {
  std::string secret;
  if (!ReadAll(keyFile, secret)) return Fail("cannot read the key file " + keyFile);
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  const bool keyOk = FromBase64(secret, sk, sizeof sk);
  sodium_memzero(secret.data(), secret.size());
  if (!keyOk) return Fail("the key file " + keyFile + " holds no secret key");

  std::string text;
  if (!ReadAll(file, text)) return Fail("cannot read " + file);
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (text.rfind("signature=", 0) == 0 || text.find("\nsignature=") != std::string::npos)
    return Fail(file + " is signed already");

  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), sk);
  sodium_memzero(sk, sizeof sk);
  text += "signature=" + ToBase64(sig, sizeof sig) + "\n";

  const std::string temp = file + ".~sign";
  ::unlink(temp.c_str());
  if (!WriteNew(temp, text, O_EXCL) || ::rename(temp.c_str(), file.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    return Fail("cannot write " + file + ": " + why);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return Fail("libsodium cannot start");
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "keygen") return KeyGen(args[1]);
  if (args.size() == 3 && args[0] == "sign") return Sign(args[1], args[2]);
  std::fprintf(stderr, "Usage: updatesign keygen KEYFILE\n       updatesign sign KEYFILE FILE\n");
  return 1;
}
