// Prints what the stub's signature check finds in a file, through the same calls the download
// worker makes: WinVerifyTrust's result, the signer chain's error status (without its revocation
// bits), the signer's common name, the SHA-256 of its public key, whether the system reported a
// checked counter signer (a time stamp), whether the chain is valid at the time it is judged at
// (the counter signer's, else now), what the machine's chain says of revocation, and the verdict
// (with this tree's signer settings). Wine accepts signers whose chain ends in an untrusted root;
// the chain status shows them, and the verdict refuses them.
//
// usage: verify_probe <file>
// output: result=0x........ / chain_error=0x........|none / signer=<CN, UTF-8>|none /
//         signer_key=<64 hex digits>|none / counter_signer=yes|no /
//         valid_at_judged_time=yes|no / revocation=good|revoked|unknown / trusted=yes|no /
//         refusal=<the refusal's trace line without its line feed, UTF-8>|none
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "kit/core/text.h"
#include "pipeline/trust.h"
#include "tools/pki/setup_check.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: verify_probe <file>\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring path = argv[1];
  const ph::FileHandle file = pki::OpenForVerification(path);
  if (!file) {
    std::fprintf(stderr, "verify_probe: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  const ph::SignatureFindings findings = ph::InspectSignature(file.get(), path);
  std::printf("result=0x%08lx\n", static_cast<unsigned long>(findings.result));
  if (findings.chainError)
    std::printf("chain_error=0x%08lx\n", static_cast<unsigned long>(*findings.chainError));
  else
    std::printf("chain_error=none\n");
  if (findings.signer)
    std::printf("signer=%s\n", kit::WideToUtf8(*findings.signer).c_str());
  else
    std::printf("signer=none\n");
  if (findings.signerKey) {
    std::printf("signer_key=");
    for (const unsigned char byte : *findings.signerKey) std::printf("%02x", byte);
    std::printf("\n");
  } else {
    std::printf("signer_key=none\n");
  }
  const std::uint64_t now = ph::SystemTimeNow();
  std::printf("counter_signer=%s\n", findings.counterSignedAt ? "yes" : "no");
  std::printf("valid_at_judged_time=%s\n",
              ph::ChainValidAt(findings.chain, ph::JudgedTime(findings, now)) ? "yes" : "no");
  const char* const revocation[] = {"good", "revoked", "unknown"};
  std::printf("revocation=%s\n", revocation[static_cast<int>(findings.revocation)]);
  const ph::SignerRequirements required = ph::BuiltInSignerRequirements();
  std::printf("trusted=%s\n", ph::IsTrustedSignature(findings, required, now) ? "yes" : "no");
  std::wstring refusal = ph::RefusalLine(ph::RefusalOf(findings, required, now), findings, required);
  if (!refusal.empty()) refusal.pop_back();  // the line feed
  std::printf("refusal=%s\n", refusal.empty() ? "none" : kit::WideToUtf8(refusal).c_str());
  return 0;
}
