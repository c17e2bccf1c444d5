// An RFC 3161 time stamp on an Authenticode signature, checked by the program itself for
// verifiers that do not (Wine's reads none): the token's own signature, a time-stamping
// certificate chaining to a trusted root and valid at the stamp's time, and a message imprint
// that is the hash of this signature.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <optional>

#include "common/system_handles.h"

namespace ph {

// The certificate's chain as the machine's chain engine builds it (HCCE_LOCAL_MACHINE), at
// `time`, with the certificates of `extra` (the signature's own) as candidates. The elevated
// program trusts the machine's roots only: a root that a program of the user added to the
// user's own store does not count. Null when no chain can be built.
CertificateChain MachineChain(PCCERT_CONTEXT certificate, HCERTSTORE extra, FILETIME time,
                              DWORD flags);

// Every certificate of the chain's first simple chain valid at the time.
bool ChainValidAt(const CERT_CHAIN_CONTEXT& chain, FILETIME time);

// The time of the signer's time stamp if it passes every check; nothing for a missing,
// malformed, foreign or untrusted one.
std::optional<FILETIME> CheckedTimeStampTime(const CMSG_SIGNER_INFO& signer);

}  // namespace ph
