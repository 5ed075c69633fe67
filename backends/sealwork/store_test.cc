// The store's rules, seen through CryptHlpSign: finding a certificate by
// serial number, and the files whose keys are never used.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sealwork/test_store.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;

class StoreRules : public StoreTest {};

TEST_F(StoreRules, SerialIsMatchedWithoutCaseLeadingZerosSpacesOrColons) {
  for (const char* serial :
       {"0A1B2C3D4E", "0a1b2c3d4e", "a1b2c3d4e", "000A1B2C3D4E",
        "0A:1B:2C:3D:4E", "0a 1b 2c 3d 4e", " 0A1B2C3D4E "}) {
    const Result result = Sign(serial, "data");
    EXPECT_EQ(result.code, 0) << serial << ": " << result.failure;
    EXPECT_EQ(result.failure, "") << serial;
  }
}

TEST_F(StoreRules, SerialThatMatchesNoneIsRefusedByName) {
  struct Case {
    const char* serial;
    int32_t code;
  } cases[] = {
      {"A1B2C3D4E0", 3},  // trailing zeros count
      {"1B2C3D4E", 3},
      {"0A1B2C3D4F", 3},
      {"0x0A1B2C3D4E", 1},  // not hexadecimal digits
      {"", 1},
      {"::", 1},
  };
  for (const Case& c : cases) {
    const Result result = Sign(c.serial, "data");
    EXPECT_EQ(result.code, c.code) << c.serial;
    EXPECT_THAT(result.failure, HasSubstr(std::string("\"") + c.serial + "\""));
    EXPECT_EQ(result.count, 0u);
  }
}

TEST_F(StoreRules, UnknownSerialIsRefusedByEveryOperation) {
  const std::string message =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Body><a>1</a></soap:Body></soap:Envelope>";
  const std::string bob_der = ReadFile(TestPki().bob_der);
  const std::function<Result()> operations[] = {
      [] { return Sign("DEAD01", "data"); },
      [&] { return SignXml("DEAD01", "//soap:Body", message); },
      [&] { return Encrypt(message, "DEAD01", bob_der); },
      [&] { return Decrypt(message, "DEAD01"); },
  };
  for (const auto& operation : operations) {
    const Result result = operation();
    EXPECT_EQ(result.code, 3);
    EXPECT_THAT(result.failure, HasSubstr("No certificate with serial number "
                                          "\"DEAD01\""));
  }
}

TEST_F(StoreRules, SerialOfTwoCertificatesIsRefused) {
  Put("bob-again.p12", ReadFile(TestPki().bob_p12));
  const Result result = Sign(TestPki().bob_serial, "data");
  EXPECT_EQ(result.code, 3);
  EXPECT_THAT(result.failure, HasSubstr("Several certificates"));
  EXPECT_THAT(result.failure, HasSubstr("bob-again.p12"));
}

TEST_F(StoreRules, CertificateWithoutKeyCannotSign) {
  Put("only-cert.crt", ReadFile(TestPki().mallory_crt), 0644);
  const Result result = Sign(TestPki().mallory_serial, "data");
  EXPECT_EQ(result.code, 3);
  EXPECT_THAT(result.failure, HasSubstr("has no private key"));
}

// Each way a key can sit in the store, made readable by others.
TEST_F(StoreRules, KeyReadableByOthersIsRefusedWithItsText) {
  struct Case {
    const char* file;
    const char* serial;
  };
  const Pki& pki = TestPki();
  const Case cases[] = {
      {"alice.key", pki.alice_serial.c_str()},
      {"bob.p12", pki.bob_serial.c_str()},
      {"carol.pem", pki.carol_serial.c_str()},
  };
  for (const Case& c : cases) {
    for (const mode_t mode : {0640, 0604, 0660}) {
      chmod(StorePath(c.file).c_str(), mode);
      const Result result = Sign(c.serial, "data");
      EXPECT_EQ(result.code, 3) << c.file;
      // A file that others may write is refused before its key is looked at
      // when it holds the certificate too.
      const bool certificate_changeable =
          (mode & 022) != 0 && c.file != std::string("alice.key");
      EXPECT_THAT(result.failure,
                  HasSubstr(certificate_changeable
                                ? "can be changed by its group or by others"
                                : "can be read by its group or by others"))
          << c.file;
      EXPECT_THAT(result.failure, HasSubstr(StorePath(c.file)));
    }
    chmod(StorePath(c.file).c_str(), 0600);
    EXPECT_EQ(Sign(c.serial, "data").code, 0) << c.file;
  }
}

// A certificate file, or the store folder, that someone else could have
// changed: for a certificate, its file is left out; for the folder, the whole
// store.
struct Tampering {
  const char* name;
  mode_t mode;
  uid_t owner;
  const char* text;
};

// The ways of making a file or folder changeable by others; the folder's
// modes keep its owner's search permission.
std::vector<Tampering> TamperingWith(mode_t safe_mode) {
  const mode_t base = safe_mode & ~static_cast<mode_t>(022);
  std::vector<Tampering> cases = {
      {"group may write", base | 020, geteuid(), "by its group or by others"},
      {"others may write", base | 002, geteuid(), "by its group or by others"},
      {"both may write", base | 022, geteuid(), "by its group or by others"},
  };
  // Only root can give a file away to another user.
  if (geteuid() == 0) {
    cases.push_back({"another user owns it", safe_mode, 12345,
                     "belongs to another user"});
  }
  return cases;
}

void Tamper(const std::string& path, const Tampering& how) {
  ASSERT_EQ(chmod(path.c_str(), how.mode), 0);
  ASSERT_EQ(chown(path.c_str(), how.owner, static_cast<gid_t>(-1)), 0);
}

TEST_F(StoreRules, CertificateFileOthersCouldChangeIsLeftOut) {
  const Pki& pki = TestPki();
  const struct {
    const char* file;
    const char* serial;
  } files[] = {{"alice.crt", pki.alice_serial.c_str()},
               {"bob.p12", pki.bob_serial.c_str()}};
  for (const auto& f : files) {
    const std::string path = StorePath(f.file);
    const mode_t safe_mode = f.file == std::string("bob.p12") ? 0600 : 0644;
    for (const Tampering& how : TamperingWith(safe_mode)) {
      Tamper(path, how);
      const Result result = Sign(f.serial, "data");
      EXPECT_EQ(result.code, 3) << f.file << ", " << how.name;
      EXPECT_THAT(result.failure, HasSubstr(how.text)) << f.file << ", " << how.name;
      EXPECT_THAT(result.failure, HasSubstr(path)) << f.file << ", " << how.name;
      if (how.owner == geteuid()) {
        EXPECT_THAT(result.failure, HasSubstr("chmod go-w " + path));
      }
    }
    Tamper(path, {"safe again", safe_mode, geteuid(), ""});
    EXPECT_EQ(Sign(f.serial, "data").code, 0) << f.file;
  }
}

TEST_F(StoreRules, StoreFolderOthersCouldChangeIsRefused) {
  for (const Tampering& how : TamperingWith(0700)) {
    Tamper(store_, how);
    const Result result = Sign(TestPki().alice_serial, "data");
    EXPECT_EQ(result.code, 2) << how.name;
    EXPECT_THAT(result.failure, HasSubstr(how.text)) << how.name;
    EXPECT_THAT(result.failure, HasSubstr(store_)) << how.name;
    if (how.owner == geteuid()) {
      EXPECT_THAT(result.failure, HasSubstr("chmod go-w " + store_));
    }
  }
  Tamper(store_, {"safe again", 0755, geteuid(), ""});
  EXPECT_EQ(Sign(TestPki().alice_serial, "data").code, 0);
}

TEST_F(StoreRules, MalformedFilesAreRefusedAndLeaveTheOthersUsable) {
  const std::string bob_p12 = ReadFile(TestPki().bob_p12);
  const std::string alice_pem = ReadFile(TestPki().alice_crt);
  Put("garbage.crt", "-----BEGIN CERTIFICATE-----\nnot base64\n"
                     "-----END CERTIFICATE-----\n", 0644);
  Put("empty.pem", "", 0644);
  Put("cut.pem", alice_pem.substr(0, alice_pem.size() / 2), 0644);
  Put("garbage.p12", "this is no PKCS#12 file");
  Put("cut.p12", bob_p12.substr(0, bob_p12.size() / 2));
  ASSERT_EQ(mkfifo(StorePath("pipe.crt").c_str(), 0600), 0);  // must not block
  ASSERT_EQ(mkdir(StorePath("folder.pem").c_str(), 0700), 0);
  const Result unknown = Sign("DEAD01", "data");
  EXPECT_EQ(unknown.code, 3);
  for (const char* file : {"garbage.crt", "empty.pem", "cut.pem", "garbage.p12",
                           "cut.p12", "pipe.crt", "folder.pem"}) {
    EXPECT_THAT(unknown.failure, HasSubstr(StorePath(file))) << file;
  }
  EXPECT_EQ(Sign(TestPki().bob_serial, "data").code, 0);
}

TEST_F(StoreRules, MalformedOrForeignKeyIsRefused) {
  struct Case {
    std::string key;
    const char* text;
  } cases[] = {
      {"-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n",
       "cannot be read"},
      {"", "cannot be read"},
      {ReadFile(TestPki().bob_key), "does not belong to the certificate"},
  };
  for (const Case& c : cases) {
    Put("alice.key", c.key);
    const Result result = Sign(TestPki().alice_serial, "data");
    EXPECT_EQ(result.code, 3);
    EXPECT_THAT(result.failure, HasSubstr(c.text));
  }
}

TEST_F(StoreRules, PasswordProtectedPkcs12IsRefused) {
  const std::string p12 = home_ + "/with-password.p12";
  ASSERT_EQ(RunQuietly(std::string(SEALWORK_OPENSSL_COMMAND) +
                " pkcs12 -export -passout pass:secret -in " +
                Quote(TestPki().bob_crt) + " -inkey " +
                Quote(TestPki().bob_key) + " -out " + Quote(p12)),
            0);
  unlink(StorePath("bob.p12").c_str());
  Put("locked.p12", ReadFile(p12));
  const Result result = Sign(TestPki().bob_serial, "data");
  EXPECT_EQ(result.code, 3);
  EXPECT_THAT(result.failure, HasSubstr("without a password"));
}

TEST_F(StoreRules, SymlinkOutOfTheStoreIsNotFollowedToAKey) {
  // A key beside the certificate that links out of the store.
  unlink(StorePath("alice.key").c_str());
  ASSERT_EQ(symlink(TestPki().alice_key.c_str(),
                    StorePath("alice.key").c_str()), 0);
  Result result = Sign(TestPki().alice_serial, "data");
  EXPECT_EQ(result.code, 3);
  EXPECT_THAT(result.failure, HasSubstr("leads out of the store"));

  // A certificate-and-key file that links out of the store.
  unlink(StorePath("carol.pem").c_str());
  ASSERT_EQ(symlink(TestPki().carol_pem.c_str(),
                    StorePath("carol.pem").c_str()), 0);
  result = Sign(TestPki().carol_serial, "data");
  EXPECT_EQ(result.code, 3);
  EXPECT_THAT(result.failure, HasSubstr("leads out of the store"));
}

TEST_F(StoreRules, SymlinkInsideTheStoreIsFollowed) {
  rename(StorePath("alice.key").c_str(), StorePath("keys-alice").c_str());
  ASSERT_EQ(symlink("keys-alice", StorePath("alice.key").c_str()), 0);
  const Result result = Sign(TestPki().alice_serial, "data");
  EXPECT_EQ(result.code, 0) << result.failure;
}

TEST_F(StoreRules, MissingStoreIsRefused) {
  setenv("SEALWORK_HOME", (home_ + "/nowhere").c_str(), 1);
  const Result result = Sign(TestPki().alice_serial, "data");
  EXPECT_EQ(result.code, 2);
  EXPECT_THAT(result.failure, HasSubstr("does not exist"));
}

TEST_F(StoreRules, BaseFolderFallsBackToXdgDataHomeThenHome) {
  const char* home = getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  const std::string xdg = home_ + "/xdg";
  ASSERT_EQ(mkdir(xdg.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((xdg + "/sealwork").c_str(), 0700), 0);
  ASSERT_EQ(rename(store_.c_str(), (xdg + "/sealwork/MY").c_str()), 0);
  setenv("SEALWORK_HOME", "", 1);  // empty counts as unset
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  EXPECT_EQ(Sign(TestPki().alice_serial, "data").code, 0);

  const std::string share = home_ + "/.local/share";
  ASSERT_EQ(RunQuietly("mkdir -p " + Quote(share)), 0);
  ASSERT_EQ(rename((xdg + "/sealwork").c_str(), (share + "/sealwork").c_str()),
            0);
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", home_.c_str(), 1);
  EXPECT_EQ(Sign(TestPki().alice_serial, "data").code, 0);
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace sealwork_test
