#include "backends/sealwork/store.h"

#include <dirent.h>

#include <algorithm>

#include <openssl/err.h>
#include <openssl/pem.h>

#include "backends/sealwork/store_file.h"
#include "backends/sealwork/store_folder.h"

namespace sealwork {
namespace {

enum class FileKind { kNone, kPem, kPkcs12 };

bool EndsWith(const std::string& name, const char* suffix) {
  const std::string tail(suffix);
  return name.size() > tail.size() &&
         name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

FileKind KindOf(const std::string& name) {
  if (name.empty() || name[0] == '.') return FileKind::kNone;
  if (EndsWith(name, ".crt") || EndsWith(name, ".pem")) return FileKind::kPem;
  if (EndsWith(name, ".p12") || EndsWith(name, ".pfx")) return FileKind::kPkcs12;
  return FileKind::kNone;
}

std::string Stem(const std::string& name) {
  return name.substr(0, name.rfind('.'));
}

// Never asks for a pass phrase: an encrypted key is simply not read.
int NoPassphrase(char*, int, int, void*) { return -1; }

BioPtr ReadOnlyBio(const std::string& bytes) {
  return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// Every PEM private key label ("PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE
// KEY", "ENCRYPTED PRIVATE KEY") ends so.
bool HoldsPemPrivateKey(const std::string& bytes) {
  return bytes.find("PRIVATE KEY-----") != std::string::npos;
}

// Gives `entry` the key read from `path` when it belongs to its certificate.
void AttachKey(EvpPkeyPtr key, const std::string& path,
               StoredCertificate* entry) {
  if (!key) {
    entry->key_refusal = "The private key in " + path +
                         " cannot be read; only unencrypted PEM keys are "
                         "used." + OpenSslReason();
  } else if (X509_check_private_key(entry->certificate.get(), key.get()) != 1) {
    entry->key_refusal = "The private key in " + path +
                         " does not belong to the certificate in " +
                         entry->file + ".";
  } else {
    entry->key = std::move(key);
  }
  ERR_clear_error();
}

// Reads the PEM private key of `file` (at `path`) for `entry`, unless others
// may read the file.
void AttachPemKey(const StoreFile& file, const std::string& path,
                  StoredCertificate* entry) {
  if (file.readable_by_others) {
    entry->key_refusal = KeyReadableByOthersText(path);
    return;
  }
  BioPtr bio = ReadOnlyBio(file.bytes);
  AttachKey(EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr,
                                               NoPassphrase, nullptr)),
            path, entry);
}

// Reads NAME.crt / NAME.pem and the key that goes with it.
Status ReadPemEntry(const std::string& folder, const std::string& name,
                    const StoreFile& file, StoredCertificate* entry) {
  BioPtr bio = ReadOnlyBio(file.bytes);
  entry->certificate.reset(
      PEM_read_bio_X509(bio.get(), nullptr, NoPassphrase, nullptr));
  if (!entry->certificate) {
    return Status::Refuse(kNoCertificate, "The file " + folder + "/" + name +
                                              " holds no readable PEM "
                                              "certificate." +
                                              OpenSslReason());
  }
  if (HoldsPemPrivateKey(file.bytes)) {
    AttachPemKey(file, folder + "/" + name, entry);
    return Status{};
  }
  const std::string key_name = Stem(name) + ".key";
  if (!StoreFileExists(folder, key_name)) return Status{};  // a trust anchor
  StoreFile key_file;
  Status key_status = ReadStoreFile(folder, key_name, &key_file);
  if (!key_status.ok()) {
    entry->key_refusal = key_status.text;
    return Status{};
  }
  AttachPemKey(key_file, folder + "/" + key_name, entry);
  return Status{};
}

// Reads NAME.p12 / NAME.pfx, which has no password. One that others may read
// is still opened for its certificate, but its key is dropped unused.
Status ReadPkcs12Entry(const std::string& folder, const std::string& name,
                       const StoreFile& file, StoredCertificate* entry) {
  const std::string path = folder + "/" + name;
  BioPtr bio = ReadOnlyBio(file.bytes);
  Pkcs12Ptr bundle(d2i_PKCS12_bio(bio.get(), nullptr));
  if (!bundle) {
    return Status::Refuse(kNoCertificate, "The file " + path +
                                              " is not a readable PKCS#12 "
                                              "file." + OpenSslReason());
  }
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* chain = nullptr;
  if (PKCS12_parse(bundle.get(), "", &key, &certificate, &chain) != 1) {
    return Status::Refuse(kNoCertificate,
                          "The PKCS#12 file " + path +
                              " cannot be opened without a password; only "
                              "files without a password are used." +
                              OpenSslReason());
  }
  EvpPkeyPtr owned_key(key);
  CertificateStackPtr owned_chain(chain);
  entry->certificate.reset(certificate);
  if (!entry->certificate) {
    return Status::Refuse(kNoCertificate,
                          "The PKCS#12 file " + path + " holds no certificate.");
  }
  if (owned_key && file.readable_by_others) {
    entry->key_refusal = KeyReadableByOthersText(path);
  } else if (owned_key) {
    AttachKey(std::move(owned_key), path, entry);
  }
  return Status{};
}

Status ReadEntry(const std::string& folder, const std::string& name,
                 FileKind kind, StoredCertificate* entry) {
  StoreFile file;
  Status status = ReadStoreFile(folder, name, &file);
  if (!status.ok()) return status;
  // A certificate someone else could have put there must not become a
  // trust anchor, nor a key holder.
  if (!file.changeable_by_others.empty()) {
    return Status::Refuse(kNoCertificate, file.changeable_by_others);
  }
  entry->file = name;
  return kind == FileKind::kPem ? ReadPemEntry(folder, name, file, entry)
                                : ReadPkcs12Entry(folder, name, file, entry);
}

Status ListNames(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return Status::Refuse(kNoStore, "The certificate store folder " + folder +
                                        " cannot be listed.");
  }
  while (const dirent* item = readdir(dir)) names->push_back(item->d_name);
  closedir(dir);
  std::sort(names->begin(), names->end());
  return Status{};
}

}  // namespace

Status OpenStore(const char* store_name, Store* store) {
  Status status = FindStoreFolder(store_name, &store->folder);
  if (!status.ok()) return status;
  std::vector<std::string> names;
  status = ListNames(store->folder, &names);
  if (!status.ok()) return status;
  for (const std::string& name : names) {
    const FileKind kind = KindOf(name);
    if (kind == FileKind::kNone) continue;
    StoredCertificate entry;
    Status read = ReadEntry(store->folder, name, kind, &entry);
    if (read.ok()) {
      store->certificates.push_back(std::move(entry));
    } else {
      store->unreadable.push_back(UnreadableFile{name, read.text});
    }
  }
  ERR_clear_error();
  return Status{};
}

}  // namespace sealwork
