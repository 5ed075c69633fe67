/*
 * Builds a demo PKI once with the openssl command, shares it across test processes through a cache
 * folder, and gives each StoreTest its own temporary SEALWORK_HOME with copies of the CA, Alice,
 * Bob and Carol files in MY. TestPki builds the certificates lazily. CachedPki copes with parallel
 * processes by building in a sibling temporary folder and renaming it into place. Sign, SignXml,
 * Encrypt and Decrypt call the library's C functions and pass the output buffer and failure text
 * through Finish, which frees both and records the count and whether a zero byte ends the output.
 * Shell commands go through Quote and RunQuietly.
 */
#include "backends/sealwork/test_store.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "host/commands/sealwork.h"

namespace sealwork_test {
namespace {

// mkdtemp rewrites the trailing XXXXXX inside the string's own buffer, giving for example
// /tmp/sealwork-test-ab12Cd; without a folder no test can run, so failure aborts.
std::string MakeTempFolder(const std::string& parent = "/tmp") {
  std::string pattern = parent + "/sealwork-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) abort();
  return pattern;
}

// Only trailing CR, LF and spaces go, so "0A1B\r\n" becomes "0A1B"; text made only of those
// characters becomes "".
std::string Trim(const std::string& text) {
  const size_t end = text.find_last_not_of("\r\n ");
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The process is aborted after the gtest failure is recorded, so no test goes on to use a
// half-made certificate set.
void MustRun(const std::string& command) {
  if (RunQuietly(command) != 0) {
    ADD_FAILURE() << "command failed: " << command;
    abort();
  }
}

// The exit status is ignored; Quote keeps a folder name with spaces or quotes as one argument.
void RemoveTree(const std::string& folder) {
  RunQuietly("rm -rf " + Quote(folder));
}

// Issues an RSA or EC certificate from the demo CA in `folder`.
void Issue(const std::string& folder, const std::string& name,
           const std::string& key_type, const std::string& serial) {
  const std::string openssl = Quote(SEALWORK_OPENSSL_COMMAND);
  const std::string base = folder + "/" + name;
  // The extension file is rewritten on each call; it makes the issued certificate a non-CA one for
  // signing and key encipherment.
  WriteFile(folder + "/leaf.ext",
            "basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature,keyEncipherment\n");
  // `key_type` is spliced in unquoted so that it may carry extra options, as the EC curve option
  // does for Carol; -nodes leaves the key unencrypted.
  MustRun(openssl + " req -new -newkey " + key_type + " -nodes -subj /CN=" +
          name + " -keyout " + Quote(base + ".key") + " -out " +
          Quote(base + ".csr"));
  // The CA certificate is read from MY but its key from the folder itself; both must already
  // exist, which is why MakePkiIn runs the demo store script first.
  MustRun(openssl + " x509 -req -in " + Quote(base + ".csr") + " -CA " +
          Quote(folder + "/MY/demo-ca.crt") + " -CAkey " +
          Quote(folder + "/demo-ca.key") + " -set_serial " + serial +
          " -days 3650 -sha256 -extfile " + Quote(folder + "/leaf.ext") +
          " -out " + Quote(base + ".crt"));
}

// Names the files of the certificates made in `f`.
Pki PkiIn(const std::string& f) {
  Pki pki;
  pki.folder = f;
  pki.ca_crt = f + "/MY/demo-ca.crt";
  pki.alice_crt = f + "/MY/demo-signer.crt";
  pki.alice_key = f + "/MY/demo-signer.key";
  // Alice's serial is not fixed here: it is read from the demo-serial file with its line ending
  // trimmed.
  pki.alice_serial = Trim(ReadFile(f + "/demo-serial"));
  pki.bob_crt = f + "/bob.crt";
  pki.bob_key = f + "/bob.key";
  pki.bob_p12 = f + "/bob.p12";
  pki.bob_der = f + "/bob.der";
  // The fixed serials are the values passed to Issue or openssl without their 0x prefix, so the
  // two places must change together.
  pki.bob_serial = "0A1B2C3D4E";
  pki.carol_crt = f + "/carol.crt";
  pki.carol_pem = f + "/carol.pem";
  pki.carol_serial = "C0FFEE";
  pki.mallory_crt = f + "/mallory.crt";
  pki.mallory_key = f + "/mallory.key";
  pki.mallory_serial = "BADBAD";
  return pki;
}

// Makes the certificates of PkiIn(f) in the empty folder `f`.
void MakePkiIn(const std::string& f) {
  const std::string openssl = Quote(SEALWORK_OPENSSL_COMMAND);
  // Only the path fields of `pki` are used here, since the demo store script has not yet run when
  // PkiIn reads demo-serial.
  const Pki pki = PkiIn(f);
  MustRun(Quote(SEALWORK_DEMO_STORE_SCRIPT) + " " + Quote(f));
  Issue(f, "bob", "rsa:2048", "0x0A1B2C3D4E");
  // An empty -passout gives Bob's PKCS#12 file an empty password.
  MustRun(openssl + " pkcs12 -export -passout pass: -in " + Quote(pki.bob_crt) +
          " -inkey " + Quote(pki.bob_key) + " -out " + Quote(pki.bob_p12));
  MustRun(openssl + " x509 -in " + Quote(pki.bob_crt) + " -outform DER -out " +
          Quote(pki.bob_der));
  Issue(f, "carol", "ec -pkeyopt ec_paramgen_curve:P-256", "0xC0FFEE");
  // Certificate first, then key, in one file with mode 0600 because it holds a private key.
  WriteFile(pki.carol_pem, ReadFile(pki.carol_crt) + ReadFile(f + "/carol.key"),
            0600);
  // req -x509 makes Mallory's certificate self-signed, so the demo CA never signs it.
  MustRun(openssl + " req -x509 -newkey rsa:2048 -nodes -subj /CN=mallory"
          " -set_serial 0xBADBAD -days 3650 -keyout " + Quote(pki.mallory_key) +
          " -out " + Quote(pki.mallory_crt));
}

// The certificates in `cache`, made there first when missing. Test processes
// run in parallel share them: each that finds none makes its own set beside
// the cache and renames it into place, which only the first one manages.
Pki CachedPki(const std::string& cache) {
  struct stat info;
  // Any stat failure, not only a missing folder, leads to a new set being made.
  if (stat(cache.c_str(), &info) != 0) {
    const std::string parent = cache.substr(0, cache.rfind('/'));
    // Making the set in the cache's own parent keeps the later rename on one filesystem.
    const std::string made = MakeTempFolder(parent);
    MakePkiIn(made);
    // Renaming onto a folder that another process has already filled fails, so the loser deletes
    // its own set and uses the winner's.
    if (rename(made.c_str(), cache.c_str()) != 0) RemoveTree(made);
  }
  return PkiIn(cache);
}

std::string Taken(char* bytes, uint32_t count) {
  // Ownership passes here: the buffer is released with free, and a null buffer gives "".
  std::string taken = bytes != nullptr ? std::string(bytes, count) : "";
  free(bytes);
  return taken;
}

// Reads the result as the host does: a count that includes the terminating
// zero gives count - 1 bytes of text.
Result Finish(int32_t code, char* out, uint32_t count, char* failure,
              bool counts_terminator = false) {
  Result result;
  result.code = code;
  result.count = count;
  // Example: a count of 5 whose fifth byte is zero gives 4 bytes of text and terminated set. A
  // count of 0 falls through to the other branch.
  if (counts_terminator && out != nullptr && count != 0) {
    result.terminated = out[count - 1] == '\0';
    result.out = Taken(out, count - 1);
  } else {
    // Here terminated tells whether the library put a zero just after the counted bytes.
    result.terminated = out != nullptr && out[count] == '\0';
    result.out = Taken(out, count);
  }
  // The failure text is copied before CryptHlpFree releases it.
  if (failure != nullptr) result.failure = failure;
  CryptHlpFree(failure);
  return result;
}

}  // namespace

const Pki& TestPki() {
  // A function-local static, so the cache is checked or built once per process, on the first test
  // that needs it.
  static const Pki pki = CachedPki(SEALWORK_TEST_PKI_FOLDER);
  return pki;
}

int RunQuietly(const std::string& command) {
  const int status = system((command + " >/dev/null 2>&1").c_str());
  // A command ended by a signal reports -1 instead of an exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened yields an empty string, not an error.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
  {
    // The inner scope closes the stream, flushing the bytes before chmod runs.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  chmod(path.c_str(), mode);
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  // Standard shell single quoting: each quote becomes '\'' so it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Result Sign(const std::string& serial, const std::string& data) {
  unsigned char* out = nullptr;
  uint32_t count = 0;
  char* failure = nullptr;
  const int32_t code = CryptHlpSign(
      serial.c_str(), reinterpret_cast<const unsigned char*>(data.c_str()),
      static_cast<uint32_t>(data.size()), &out, &count, &failure);
  return Finish(code, reinterpret_cast<char*>(out), count, failure);
}

Result SignXml(const std::string& serial, const std::string& xpath,
               const std::string& message) {
  char* out = nullptr;
  uint32_t count = 0;
  char* failure = nullptr;
  const int32_t code = CryptHlpSignXml(
      serial.c_str(), xpath.c_str(), message.c_str(),
      static_cast<uint32_t>(message.size()), &out, &count, &failure);
  return Finish(code, out, count, failure);
}

Result Encrypt(const std::string& message, const std::string& serial,
               const std::string& recipient_der, int32_t flags) {
  char* out = nullptr;
  uint32_t count = 0;
  char* failure = nullptr;
  const int32_t code = CryptHlpSoap11Encrypt(
      message.c_str(), static_cast<uint32_t>(message.size()), &out, &count,
      serial.c_str(), "utf-8",
      reinterpret_cast<const unsigned char*>(recipient_der.c_str()),
      static_cast<uint32_t>(recipient_der.size()), flags, &failure);
  // Encrypt and Decrypt read their output with the terminator inside the count; Sign and SignXml
  // do not.
  return Finish(code, out, count, failure, true);
}

Result Decrypt(const std::string& message, const std::string& serial) {
  char* out = nullptr;
  uint32_t count = 0;
  char* failure = nullptr;
  const int32_t code = CryptHlpSoap11Decrypt(
      message.c_str(), static_cast<uint32_t>(message.size()), &out, &count,
      serial.c_str(), "UTF-8", &failure);
  return Finish(code, out, count, failure, true);
}

void StoreTest::SetUp() {
  // TestPki runs first so that a failure building certificates aborts before any temporary folder
  // is made.
  const Pki& pki = TestPki();
  home_ = MakeTempFolder();
  store_ = home_ + "/MY";
  mkdir(store_.c_str(), 0700);
  // The last argument 1 overwrites any SEALWORK_HOME left by the environment or an earlier test.
  setenv("SEALWORK_HOME", home_.c_str(), 1);
  Put("demo-ca.crt", ReadFile(pki.ca_crt), 0644);
  Put("alice.crt", ReadFile(pki.alice_crt), 0644);
  // Private keys take Put's default mode 0600; only the certificates are made readable with 0644.
  Put("alice.key", ReadFile(pki.alice_key));
  Put("bob.p12", ReadFile(pki.bob_p12));
  Put("carol.pem", ReadFile(pki.carol_pem));
}

void StoreTest::TearDown() {
  // The variable is cleared before the folder is removed, so nothing afterwards finds a path to a
  // deleted store.
  unsetenv("SEALWORK_HOME");
  RemoveTree(home_);
}

void StoreTest::Put(const std::string& name, const std::string& bytes,
                    mode_t mode) {
  WriteFile(StorePath(name), bytes, mode);
}

}  // namespace sealwork_test
