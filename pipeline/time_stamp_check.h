// An RFC 3161 time stamp on an Authenticode signature, checked by the program itself for
// verifiers that do not (Wine's reads none): the token's own signature, a time-stamping
// certificate chaining to a trusted root and valid at the stamp's time, and a message imprint
// that is the hash of this signature.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <optional>

namespace ph {

// Every certificate of the chain's first simple chain valid at the time.
bool ChainValidAt(const CERT_CHAIN_CONTEXT& chain, FILETIME time);

// The time of the signer's time stamp if it passes every check; nothing for a missing,
// malformed, foreign or untrusted one.
std::optional<FILETIME> CheckedTimeStampTime(const CMSG_SIGNER_INFO& signer);

}  // namespace ph
