/*
 * Reduces serial numbers to one comparable form and picks a certificate out of a store by it.
 * SerialHex reads a certificate's serial through a BIGNUM into hexadecimal, and CanonicalSerial
 * drops separators, case and leading zeros. FindBySerial puts both the typed serial and each
 * stored certificate's hex through CanonicalSerial, so "00:1A" matches "1a". FindKeyHolder runs
 * FindBySerial and then demands a private key, so every refusal of the first is also one of the
 * second.
 */
#include "backends/sealwork/serial.h"

#include <ctype.h>

#include <vector>

#include <openssl/bn.h>
#include <openssl/crypto.h>

namespace sealwork {
namespace {

struct FreeOpenSslString {
  void operator()(char* text) const { OPENSSL_free(text); }
};

std::string Quoted(const char* serial) {
  return std::string("\"") + serial + "\"";
}

// Empty when every store file was read, so the refusal text ends at its full stop; reasons "a" and
// "b" give " Some store files were left out: a b".
std::string UnreadableList(const Store& store) {
  std::string list;
  for (const UnreadableFile& file : store.unreadable) {
    list += " " + file.reason;
  }
  return list.empty() ? list : " Some store files were left out:" + list;
}

}  // namespace

std::string SerialHex(X509* certificate) {
  Owned<BIGNUM, BN_free> number(
      ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr));
  // A serial that cannot be converted yields "", which CanonicalSerial rejects, so such a
  // certificate matches no serial.
  if (!number) return "";
  if (BN_is_zero(number.get())) return "0";
  // BN_bn2hex's buffer belongs to OpenSSL and goes back through OPENSSL_free; a null result gives
  // "".
  std::unique_ptr<char, FreeOpenSslString> hex(BN_bn2hex(number.get()));
  return hex ? std::string(hex.get()) : std::string();
}

bool CanonicalSerial(const std::string& typed, std::string* canonical) {
  std::string digits;
  for (const char c : typed) {
    // Spaces and colons are separators only: "00:1A 2b" becomes "001a2b".
    if (c == ' ' || c == ':') continue;
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
    digits += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  }
  if (digits.empty()) return false;
  // "001a2b" keeps "1a2b" from index 2; "0000" has no other digit, so it becomes "0" and matches a
  // zero serial.
  const size_t first = digits.find_first_not_of('0');
  *canonical = first == std::string::npos ? "0" : digits.substr(first);
  return true;
}

Status FindBySerial(const Store& store, const char* serial,
                    const StoredCertificate** found) {
  if (serial == nullptr) {
    return Status::Refuse(kBadArgument, "No serial number was given.");
  }
  std::string wanted;
  if (!CanonicalSerial(serial, &wanted)) {
    return Status::Refuse(kBadArgument,
                          "The serial number " + Quoted(serial) +
                              " is not a hexadecimal number.");
  }
  // Every match is collected instead of stopping at the first, so duplicates can be refused with
  // all their files named.
  std::vector<const StoredCertificate*> matches;
  for (const StoredCertificate& entry : store.certificates) {
    std::string have;
    if (CanonicalSerial(SerialHex(entry.certificate.get()), &have) &&
        have == wanted) {
      matches.push_back(&entry);
    }
  }
  if (matches.empty()) {
    return Status::Refuse(kNoCertificate,
                          "No certificate with serial number " +
                              Quoted(serial) + " is in the store " +
                              store.folder + "." + UnreadableList(store));
  }
  if (matches.size() > 1) {
    std::string files;
    for (const StoredCertificate* match : matches) {
      files += (files.empty() ? "" : ", ") + match->file;
    }
    return Status::Refuse(kNoCertificate,
                          "Several certificates in the store " + store.folder +
                              " have serial number " + Quoted(serial) + " (" +
                              files + "); keep only one of them.");
  }
  *found = matches.front();
  return Status{};
}

Status FindKeyHolder(const Store& store, const char* serial,
                     const StoredCertificate** found) {
  const StoredCertificate* entry = nullptr;
  Status status = FindBySerial(store, serial, &entry);
  if (!status.ok()) return status;
  // The store's own reason for the missing key is preferred when it recorded one; otherwise the
  // text says the certificate can only be a trust anchor.
  if (!entry->key) {
    return Status::Refuse(
        kNoCertificate,
        !entry->key_refusal.empty()
            ? entry->key_refusal
            : "The certificate with serial number " + Quoted(serial) + " (" +
                  entry->file +
                  ") has no private key in the store; it can only serve as a "
                  "trust anchor.");
  }
  *found = entry;
  return Status{};
}

}  // namespace sealwork
