// Puts a CA certificate (PEM or DER file) into the LocalMachine "Root" store, so that programs
// in this Wine prefix trust what the test PKI issued. Exit code 0 when the store holds it.
//
// usage: certinstall <ca.crt|ca.der>
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed _wfopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

struct StoreCloser {
  void operator()(void* store) const { CertCloseStore(static_cast<HCERTSTORE>(store), 0); }
};

// Appends the file to `out` in blocks of up to 4096 bytes. An empty file still returns true and
// leaves `out` empty; wmain rejects it after ToDer.
bool ReadWholeFile(const wchar_t* path, std::vector<BYTE>* out) {
  std::unique_ptr<FILE, FileCloser> file(_wfopen(path, L"rb"));
  if (!file) return false;
  BYTE block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) out->insert(out->end(), block, block + n);
  return true;
}

// PEM text becomes DER; anything else is taken as DER already.
bool ToDer(const std::vector<BYTE>& data, std::vector<BYTE>* der) {
  static const char kPem[] = "-----BEGIN";
  // Only the first 64 bytes are searched, fewer if the file is shorter, so the marker must start
  // at offset 54 or earlier to be seen whole.
  const std::string head(data.begin(), data.begin() + std::min<size_t>(data.size(), 64));
  if (head.find(kPem) == std::string::npos) {
    *der = data;
    return true;
  }
  DWORD size = 0;
  const auto* text = reinterpret_cast<const char*>(data.data());
  const DWORD length = static_cast<DWORD>(data.size());
  // With a null buffer this call only reports the size needed; the second call decodes into the
  // resized vector.
  if (!CryptStringToBinaryA(text, length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
    return false;
  der->resize(size);
  return CryptStringToBinaryA(text, length, CRYPT_STRING_BASE64HEADER, der->data(), &size, nullptr,
                              nullptr) != FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: certinstall <ca.crt|ca.der>\n");
    return 2;
  }
  std::vector<BYTE> data, der;
  if (!ReadWholeFile(argv[1], &data)) {
    std::fprintf(stderr, "certinstall: cannot read %ls\n", argv[1]);
    return 1;
  }
  if (!ToDer(data, &der) || der.empty()) {
    std::fprintf(stderr, "certinstall: %ls holds no certificate\n", argv[1]);
    return 1;
  }
  // CERT_STORE_PROV_SYSTEM_W takes the store name as a wide string. On Windows, writing to the
  // LocalMachine store needs administrator rights.
  std::unique_ptr<void, StoreCloser> store(CertOpenStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root"));
  if (!store) {
    std::fprintf(stderr, "certinstall: CertOpenStore failed (%lu)\n", GetLastError());
    return 1;
  }
  // This is where bytes that are no certificate get refused, since ToDer passes non-PEM data
  // through unchecked. Replacing an existing entry lets the tool run again with the same
  // certificate without failing.
  if (!CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                        der.data(), static_cast<DWORD>(der.size()),
                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
    // Printed in hex because certificate functions usually report HRESULT-style codes, which are
    // hard to recognise in decimal.
    std::fprintf(stderr, "certinstall: CertAddEncodedCertificateToStore failed (0x%08lx)\n",
                 GetLastError());
    return 1;
  }
  return 0;
}
