/*
 * Checks the rules that decide whether a signed download is accepted, and the text that explains a
 * refusal. Most signature tests start from Passed(), findings that are accepted once the signer is
 * still valid at kNow, and change one thing to see which rule reacts. RefusalOf names the rule
 * that failed, RefusalLine words it, and IsTrustedSignature must agree with both. The remaining
 * tests cover the record of a verified download, the splitting of revocation bits from a chain
 * status, and the comparison of digests. The current time is passed in as kNow, so results do not
 * depend on the clock.
 */
#include "pipeline/trust_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ph {
namespace {

// FILETIME counts steps of 100 ns, 10,000,000 to the second, so a day is 864,000,000,000. The ull
// suffix keeps the product out of int, where it would overflow.
constexpr std::uint64_t kDay = 24ull * 60 * 60 * 10'000'000;  // on the FILETIME scale
// The day number itself does not matter; the tests rely only on the order kBorn, kDied, kNow.
constexpr std::uint64_t kBorn = 150000 * kDay;                // the signer's certificate
constexpr std::uint64_t kDied = kBorn + 365 * kDay;
// A signer valid until kDied is therefore expired now by 100 days, and the tests that want a valid
// one pass kNow + kDay as its end.
constexpr std::uint64_t kNow = kDied + 100 * kDay;  // after it expired
constexpr std::uint32_t kNotTimeValid = 0x1;        // CERT_TRUST_IS_NOT_TIME_VALID
constexpr std::uint32_t kUntrustedRoot = 0x20;      // CERT_TRUST_IS_UNTRUSTED_ROOT
constexpr std::uint32_t kPartialChain = 0x10000;    // CERT_TRUST_IS_PARTIAL_CHAIN

// Keys made here differ in their first byte alone and are zero elsewhere, which is enough to tell
// them apart and keeps their hex form easy to write out.
KeyHash Key(unsigned char first) {
  KeyHash key = {};
  key[0] = first;
  return key;
}

// A signature the verifier passed: signer "Northquarry" on key 1, its chain a root valid for
// ever above a signer certificate valid from kBorn to kDied.
SignatureFindings Passed(std::uint64_t signerNotAfter = kDied) {
  SignatureFindings findings;
  findings.result = 0;
  findings.chainError = 0;
  // The signer's certificate comes first and the root last; later tests reach them as chain[0] and
  // chain.back(), so this order must stay.
  findings.chain = {{kBorn, signerNotAfter}, {0, ~std::uint64_t{0}}};
  findings.signer = L"Northquarry";
  findings.signerKey = Key(1);
  return findings;
}

// An empty name or an absent key switches that requirement off, so a test can look at the other
// rules alone.
SignerRequirements Requiring(std::wstring name, std::optional<KeyHash> key) {
  SignerRequirements required;
  required.name = std::move(name);
  required.key = key;
  return required;
}

TEST(IsTrustedSignature, JudgesTheChainAtTheReportedCounterSignerElseNow) {
  // Nothing is asked of name or key, so only the chain status and the validity periods can decide
  // the rows.
  const SignerRequirements any = Requiring(L"", std::nullopt);
  const struct {
    const char* name;
    std::uint64_t signerNotAfter;
    // When present, this is the instant the certificates must be valid at; otherwise kNow is. Both
    // ends of a period belong to it, so kBorn and kDied themselves pass, while a day before or
    // after does not, even with a chain error of 0.
    std::optional<std::uint64_t> counterSignedAt;
    // With a counter signer inside the period, the time bit alone does not refuse, because the
    // periods are judged separately. Other bits still do: 0x20 | 0x1 is refused for the 0x20 that
    // is left.
    std::uint32_t chainError;
    bool trusted;
  } cases[] = {
      {"valid, no counter signer", kNow + kDay, std::nullopt, 0, true},
      {"expired, no counter signer: judged now", kDied, std::nullopt, kNotTimeValid, false},
      // Windows reports a checked stamp as a counter signer and builds the chain at its time.
      {"expired, counter-signed while valid", kDied, kBorn + kDay, 0, true},
      // Wine builds the chain at the file's last-write time: its time error plays no part.
      {"expired, counter-signed while valid, chain built at another time", kDied, kBorn + kDay,
       kNotTimeValid, true},
      {"expired, counter-signed after it expired", kDied, kDied + kDay, 0, false},
      {"counter-signed before it was valid", kDied, kBorn - kDay, 0, false},
      {"counter-signed at its last moment", kDied, kDied, 0, true},
      {"counter-signed at its first moment", kDied, kBorn, 0, true},
      {"valid, root not trusted", kNow + kDay, std::nullopt, kUntrustedRoot, false},
      {"valid, issuer unknown", kNow + kDay, std::nullopt, kPartialChain, false},
      {"expired and root not trusted, counter-signed while valid", kDied, kBorn + kDay,
       kUntrustedRoot | kNotTimeValid, false},
  };
  for (const auto& c : cases) {
    SignatureFindings findings = Passed(c.signerNotAfter);
    findings.counterSignedAt = c.counterSignedAt;
    findings.chainError = c.chainError;
    EXPECT_EQ(IsTrustedSignature(findings, any, kNow), c.trusted) << c.name;
  }
}

TEST(IsTrustedSignature, RefusesWhatTheVerifierOrTheChainDidNotGive) {
  const SignerRequirements any = Requiring(L"", std::nullopt);
  // The unchanged findings are accepted, so each refusal below comes from the one change made to a
  // fresh copy.
  EXPECT_TRUE(IsTrustedSignature(Passed(kNow + kDay), any, kNow));

  SignatureFindings refused = Passed(kNow + kDay);
  refused.result = static_cast<std::int32_t>(0x80096010);  // TRUST_E_BAD_DIGEST
  EXPECT_FALSE(IsTrustedSignature(refused, any, kNow));

  // Findings that were never filled in must be refused, so a caller that skips the verifier cannot
  // end up with an accepted file.
  EXPECT_FALSE(IsTrustedSignature(SignatureFindings(), any, kNow));  // never verified

  SignatureFindings noSigner = Passed(kNow + kDay);
  // An absent status means no chain was built, which is not the same as 0, a chain built without
  // error.
  noSigner.chainError.reset();
  EXPECT_FALSE(IsTrustedSignature(noSigner, any, kNow));

  SignatureFindings noChain = Passed(kNow + kDay);
  // With no certificates in the list, a loop checking that every one is in its period would find
  // nothing wrong, so an empty chain has to be refused as such.
  noChain.chain.clear();
  EXPECT_FALSE(IsTrustedSignature(noChain, any, kNow));

  SignatureFindings expiredRoot = Passed(kNow + kDay);
  // The signer's own certificate is still valid here; the root's end alone refuses, so the period
  // check cannot stop at the first certificate.
  expiredRoot.chain.back().notAfter = kNow - kDay;
  EXPECT_FALSE(IsTrustedSignature(expiredRoot, any, kNow));

  // Revocation: a revoked certificate refuses; an answer that could not be had does not.
  SignatureFindings revoked = Passed(kNow + kDay);
  revoked.revocation = Revocation::kRevoked;
  EXPECT_FALSE(IsTrustedSignature(revoked, any, kNow));
  SignatureFindings unanswered = Passed(kNow + kDay);
  unanswered.revocation = Revocation::kUnknown;
  EXPECT_TRUE(IsTrustedSignature(unanswered, any, kNow));
  SignatureFindings answered = Passed(kNow + kDay);
  answered.revocation = Revocation::kNotRevoked;
  EXPECT_TRUE(IsTrustedSignature(answered, any, kNow));
}

// Names are compared whole and with case, so neither a longer name nor another spelling passes.
// When both name and key are required, both must hold: the right name on another key is refused.
TEST(IsTrustedSignature, NeedsTheRequiredNameAndPinnedKey) {
  const struct {
    const char* name;
    // An absent signer or key means it could not be read. That is harmless when nothing is
    // required of it, but it never meets a requirement.
    std::optional<std::wstring> signer;
    std::optional<KeyHash> signerKey;
    SignerRequirements required;
    bool trusted;
  } cases[] = {
      {"nothing required", L"Other", Key(2), Requiring(L"", std::nullopt), true},
      {"the name", L"Northquarry", Key(2), Requiring(L"Northquarry", std::nullopt), true},
      {"another name", L"Northquarry Ltd", Key(1), Requiring(L"Northquarry", std::nullopt),
       false},
      {"the name in another case", L"northquarry", Key(1),
       Requiring(L"Northquarry", std::nullopt), false},
      {"no name read", std::nullopt, Key(1), Requiring(L"Northquarry", std::nullopt), false},
      {"the name and the pinned key", L"Northquarry", Key(1), Requiring(L"Northquarry", Key(1)),
       true},
      {"the name on another key", L"Northquarry", Key(2), Requiring(L"Northquarry", Key(1)),
       false},
      {"the pinned key, no name required", L"Other", Key(1), Requiring(L"", Key(1)), true},
      {"no key read", L"Northquarry", std::nullopt, Requiring(L"Northquarry", Key(1)), false},
  };
  for (const auto& c : cases) {
    SignatureFindings findings = Passed(kNow + kDay);
    findings.signer = c.signer;
    findings.signerKey = c.signerKey;
    EXPECT_EQ(IsTrustedSignature(findings, c.required, kNow), c.trusted) << c.name;
  }
}

TEST(RefusalLine, NamesTheRuleThatRefusedAndWhatItFound) {
  KeyHash pinned = {};
  pinned.fill(0xAB);
  const SignerRequirements required = Requiring(L"Northquarry", pinned);
  const std::wstring lead = L"DownloadThread: ";
  // A key is 32 bytes, so 64 hex digits: 01 for the first byte of Key(1), then 62 zeros for the
  // other 31.
  const std::wstring key1 = L"01" + std::wstring(62, L'0');
  std::wstring ab;
  // Spells out the pinned key, 32 bytes of 0xAB. Keys are written in lower-case hex, unlike the
  // status codes in the lines below.
  for (int i = 0; i < 32; ++i) ab += L"ab";
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture locals; they use only
    // the findings they are given and the constants above.
    void (*change)(SignatureFindings&);
    TrustRefusal refusal;
    std::wstring line;
  } cases[] = {
      {"the verifier refused", [](SignatureFindings& f) { f.result = static_cast<std::int32_t>(0x80096010); },
       TrustRefusal::kVerifier, lead + L"Signature refused by WinVerifyTrust (0x80096010).\n"},
      {"never verified", [](SignatureFindings& f) { f.result = SignatureFindings::kNotVerified; },
       TrustRefusal::kVerifier, lead + L"Signature refused by WinVerifyTrust (0x800B0100).\n"},
      {"no chain", [](SignatureFindings& f) { f.chainError.reset(); }, TrustRefusal::kNoChain,
       lead + L"No certificate chain could be built for the signer.\n"},
      {"untrusted root", [](SignatureFindings& f) { f.chainError = kUntrustedRoot | kNotTimeValid; },
       TrustRefusal::kChain, lead + L"Signer chain refused, error status 0x00000021.\n"},
      {"partial chain", [](SignatureFindings& f) { f.chainError = kPartialChain; },
       TrustRefusal::kChain, lead + L"Signer chain refused, error status 0x00010000.\n"},
      {"revoked: its own line", [](SignatureFindings& f) { f.revocation = Revocation::kRevoked; },
       TrustRefusal::kRevoked, L""},
      {"expired", [](SignatureFindings& f) { f.chain[0].notAfter = kBorn + kDay; },
       TrustRefusal::kTime, lead + L"Signer chain not valid at the time it is judged at.\n"},
      {"another name", [](SignatureFindings& f) { f.signer = L"Northquarry Ltd"; },
       TrustRefusal::kName,
       lead + L"Signer name \"Northquarry Ltd\" is not the required \"Northquarry\".\n"},
      {"no name", [](SignatureFindings& f) { f.signer.reset(); }, TrustRefusal::kName,
       lead + L"Signer name (none) is not the required \"Northquarry\".\n"},
      {"a name with control characters",
       [](SignatureFindings& f) { f.signer = std::wstring(L"North\nquarry\x1b"); },
       TrustRefusal::kName,
       lead + L"Signer name \"North?quarry?\" is not the required \"Northquarry\".\n"},
      {"another key", [](SignatureFindings&) {}, TrustRefusal::kKey, L""},  // filled in below
      {"no key", [](SignatureFindings& f) { f.signerKey.reset(); }, TrustRefusal::kKey,
       lead + L"Signer key (none) is not the pinned " + ab + L".\n"},
  };
  for (const auto& c : cases) {
    SignatureFindings findings = Passed(kNow + kDay);
    // Key(1) is not the pinned key, so a row that also spoils the time or the name breaks two
    // rules at once. Such a row expects the time or name refusal, which fixes the order: the key
    // is judged last.
    findings.signerKey = Key(1);
    c.change(findings);
    const TrustRefusal refusal = RefusalOf(findings, required, kNow);
    EXPECT_EQ(refusal, c.refusal) << c.name;
    // Both functions look at the same findings, so a named refusal must go with a signature that
    // is not trusted.
    EXPECT_FALSE(IsTrustedSignature(findings, required, kNow)) << c.name;
    // An empty line means two things in the table: for a key refusal it stands for the text put
    // together here from key1 and ab, while for a revoked certificate an empty result is what is
    // really expected.
    const std::wstring wanted = c.refusal == TrustRefusal::kKey && c.line.empty()
                                    ? lead + L"Signer key " + key1 + L" is not the pinned " + ab + L".\n"
                                    : c.line;
    EXPECT_EQ(RefusalLine(refusal, findings, required), wanted) << c.name;
  }
  SignatureFindings good = Passed(kNow + kDay);
  // With the pinned key in place no rule is broken, so there is no refusal and nothing to print.
  good.signerKey = pinned;
  EXPECT_EQ(RefusalOf(good, required, kNow), TrustRefusal::kNone);
  EXPECT_EQ(RefusalLine(TrustRefusal::kNone, good, required), L"");
  // A long name is cut, so the line stays short.
  good.signer = std::wstring(300, L'n');
  // The refusal is handed in directly, so the name line is built although the name was not judged
  // here. The name keeps its first 96 letters and gets three dots before the closing quote; uncut,
  // its 300 letters alone would break the limit of 200.
  const std::wstring line = RefusalLine(TrustRefusal::kName, good, required);
  EXPECT_NE(line.find(std::wstring(96, L'n') + L"...\""), std::wstring::npos);
  EXPECT_LT(line.size(), 200u);
}

// The address is compared as an exact string, so even a host that differs only in case does not
// match, and a file of the same name in another folder is a different download.
TEST(RecordCovers, NeedsTheSameAddressAndSize) {
  VerifiedDownload record;
  record.address = L"https://h/dl/setup.exe";
  record.size = 1000;
  EXPECT_TRUE(RecordCovers(record, L"https://h/dl/setup.exe", 1000));
  EXPECT_FALSE(RecordCovers(record, L"https://h/dl/setup.exe", 999));
  EXPECT_FALSE(RecordCovers(record, L"https://h/dl/other/setup.exe", 1000));
  EXPECT_FALSE(RecordCovers(record, L"https://H/dl/setup.exe", 1000));
  // Address and size are equal here, yet an empty record must cover nothing; otherwise having no
  // record at all could pass for a verified file.
  EXPECT_FALSE(RecordCovers(VerifiedDownload{}, L"", 0));
}

TEST(RevocationFrom, RefusesOnlyARevokedCertificate) {
  const struct {
    // One status carries both answers. A revoked certificate (0x4) outweighs an unanswered query,
    // so 0x01000044 is revoked; either of 0x40 and 0x01000000 without it means unknown.
    std::uint32_t status;
    Revocation revocation;
    // What WithoutRevocation leaves once the three revocation bits are cleared: 0x01000021 becomes
    // 0x21, so an untrusted root still shows when the revocation query went unanswered.
    std::uint32_t rest;
  } cases[] = {
      {0x00000000, Revocation::kNotRevoked, 0},
      {0x00000004, Revocation::kRevoked, 0},
      // Windows reports both bits when the CRL cannot be had, Wine the second alone.
      {0x01000040, Revocation::kUnknown, 0},
      {0x01000000, Revocation::kUnknown, 0},
      {0x00000040, Revocation::kUnknown, 0},
      {0x01000044, Revocation::kRevoked, 0},  // one certificate revoked, another unanswered
      {0x00000020, Revocation::kNotRevoked, 0x20},  // untrusted root: refused for that
      {0x01000021, Revocation::kUnknown, 0x21},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RevocationFrom(c.status), c.revocation) << std::hex << c.status;
    EXPECT_EQ(WithoutRevocation(c.status), c.rest) << std::hex << c.status;
  }
}

// The first argument is the digest demanded, the second the one found. With none demanded
// everything passes, even a file without a digest; once one is demanded, a missing digest fails
// like a wrong one.
TEST(MeetsDigest, NeedsTheNamedDigestOnly) {
  Sha256Digest named = {};
  named[0] = 1;
  Sha256Digest other = named;
  // Differs from the named digest in its last byte only, so a comparison that stops short of all
  // 32 bytes would miss it.
  other[31] = 1;
  EXPECT_TRUE(MeetsDigest(std::nullopt, std::nullopt));
  EXPECT_TRUE(MeetsDigest(std::nullopt, other));
  EXPECT_TRUE(MeetsDigest(named, named));
  EXPECT_FALSE(MeetsDigest(named, other));
  EXPECT_FALSE(MeetsDigest(named, std::nullopt));  // the file could not be read
}

}  // namespace
}  // namespace ph
