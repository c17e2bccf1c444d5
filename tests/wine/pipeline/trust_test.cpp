#include "pipeline/trust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace ph {
namespace {

std::string Hex(const Sha256Digest& digest) {
  std::string text;
  char pair[3];
  for (const std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

std::string DigestOf(const std::string& message, std::size_t piece) {
  Sha256Hasher hash;
  for (std::size_t at = 0; at < message.size(); at += piece) {
    if (!hash.Update(message.data() + at, std::min(piece, message.size() - at))) return "failed";
  }
  const std::optional<Sha256Digest> digest = hash.Finish();
  return digest ? Hex(*digest) : "failed";
}

// The system's SHA-256 on the FIPS 180-4 examples and the NIST test vectors, fed whole and in
// awkward pieces.
TEST(Sha256Hasher, GivesTheKnownDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Lengths around the padding boundary: 55, 56 and 64 bytes.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                    std::size_t{4096}, c.message.size() + 1}) {
      EXPECT_EQ(DigestOf(c.message, piece), c.digest) << c.message.size() << " by " << piece;
    }
  }
}

TEST(Sha256Hasher, IsSpentAfterItsDigest) {
  Sha256Hasher hash;
  ASSERT_TRUE(hash.Update("abc", 3));
  ASSERT_TRUE(hash.Finish().has_value());
  EXPECT_FALSE(hash.Update("abc", 3));
  EXPECT_FALSE(hash.Finish().has_value());
}

}  // namespace
}  // namespace ph

