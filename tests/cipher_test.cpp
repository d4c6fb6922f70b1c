/*
 * Checks the block cipher and the payload framing on top of it in three ways: against fixed
 * vectors, by enciphering and deciphering again at chosen lengths, and against the openssl command
 * line. The vector test drives DesSetKey and DesBlock directly; the others go through
 * EncryptPayload and DecryptPayload, whose returned length is tested as much as the bytes. The
 * openssl test exchanges files in the scratch folder and needs an openssl that can still run
 * single DES.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/cipher.h"
#include "tests/support/paths.h"

namespace {

// Takes two digits at a time, so "0123" gives 0x01, 0x23; an odd last digit is dropped, and
// std::stoi throws where a pair does not start with a hex digit.
std::vector<std::uint8_t> Hex(const std::string& h) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(Des, PublishedVectors) {
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},  // the FIPS worked example
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
      {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},  // NBS variable-plaintext table
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},  // NBS variable-key table
      {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},  // NBS sample
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.key);
    DesKeySchedule s;
    // The vector returned by Hex lives until the end of the full expression, so its data() is
    // valid for the call but must not be kept.
    DesSetKey(Hex(v.key).data(), &s);
    std::uint8_t out[8], back[8];
    DesBlock(s, Hex(v.plain).data(), out, false);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), Hex(v.cipher));
    // One schedule serves both directions; the last argument selects deciphering.
    DesBlock(s, out, back, true);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 8), Hex(v.plain));
  }
}

TEST(Cipher, LengthRules) {
  struct Case {
    int plain;
    int cipher;
  };
  // The cipher length is the next multiple of 8 strictly above the plain length, because the last
  // block must hold a count byte: 13 gives 16, but 16 gives 24 and 0 still gives 8.
  const Case cases[] = {{16, 24}, {13, 16}, {1, 8}, {0, 8}, {8, 16}, {7, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(c.plain));
    for (int i = 0; i < c.plain; ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 1);
    std::vector<std::uint8_t> cipher(64), back(64 + 10);
    EXPECT_EQ(EncryptPayload(plain.data(), c.plain, cipher.data(), 4), c.cipher);  // too small: the size needed
    ASSERT_EQ(EncryptPayload(plain.data(), c.plain, cipher.data(), 64), c.cipher);
    EXPECT_EQ(DecryptPayload(cipher.data(), c.cipher, back.data(), static_cast<int>(back.size())), c.plain);
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + c.plain), plain);
  }
}

TEST(Cipher, DecryptEdgeLengths) {
  std::uint8_t plain[13] = "hello, world";
  std::uint8_t cipher[24] = {};
  // The 12 letters and their terminating zero make 13 bytes: one full block and 5 bytes in the
  // second, hence the count 5 at out[15].
  ASSERT_EQ(EncryptPayload(plain, 13, cipher, 24), 16);
  std::uint8_t out[40];
  // Trailing bytes beyond the last whole block are ignored: 20 reads as 16.
  EXPECT_EQ(DecryptPayload(cipher, 20, out, sizeof out), 13);
  EXPECT_EQ(out[15], 5);  // the count in byte 7 of the last block
  EXPECT_EQ(DecryptPayload(cipher, 7, out, sizeof out), 0);
  EXPECT_EQ(DecryptPayload(cipher, 16, out, 8), 16);  // too small: whole length, nothing written
}

// Returns outPath, or an empty string when the command exits with a failure. With -nopad openssl
// neither adds nor strips padding of its own, so the count-byte framing passes through untouched.
// The hex key is the same eight bytes the test below passes as its key.
std::string RunOpenssl(const std::string& args, const std::string& inPath, const std::string& outPath) {
  std::string cmd = "openssl enc " + args + " -nopad -K " + std::string("4c616d705769636b") +
                    " -iv 0000000000000000 -provider legacy -provider default -in " + inPath + " -out " + outPath;
  return std::system(cmd.c_str()) == 0 ? outPath : std::string();
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are on file before
// openssl opens it.
void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Cipher, AgreesWithOpensslDesCbc) {
  const std::uint8_t* key = reinterpret_cast<const std::uint8_t*>("LampWick");
  // A 21-byte payload framed by hand: 2 full blocks, then 5 bytes, padding and the count.
  std::vector<std::uint8_t> payload;
  for (int i = 0; i < 21; ++i) payload.push_back(static_cast<std::uint8_t>(200 - i));
  std::vector<std::uint8_t> framed = payload;
  framed.resize(24, 0xAA);
  framed[23] = 5;
  const std::string dir = ScratchDir();
  WriteAll(dir + "/framed.bin", framed);
  ASSERT_FALSE(RunOpenssl("-des-cbc", dir + "/framed.bin", dir + "/by-openssl.bin").empty());
  std::vector<std::uint8_t> theirs = ReadAll(dir + "/by-openssl.bin");
  ASSERT_EQ(theirs.size(), 24u);
  std::vector<std::uint8_t> plain(34);
  ASSERT_EQ(DecryptPayload(theirs.data(), 24, plain.data(), 34, key), 21);
  EXPECT_EQ(std::vector<std::uint8_t>(plain.begin(), plain.begin() + 21), payload);

  std::vector<std::uint8_t> ours(24);
  ASSERT_EQ(EncryptPayload(payload.data(), 21, ours.data(), 24, key), 24);
  WriteAll(dir + "/ours.bin", ours);
  ASSERT_FALSE(RunOpenssl("-d -des-cbc", dir + "/ours.bin", dir + "/decrypted.bin").empty());
  std::vector<std::uint8_t> decrypted = ReadAll(dir + "/decrypted.bin");
  ASSERT_EQ(decrypted.size(), 24u);
  // The padding between the payload and the count is left uncompared, since its value is not part
  // of the framing.
  EXPECT_EQ(std::vector<std::uint8_t>(decrypted.begin(), decrypted.begin() + 21), payload);
  EXPECT_EQ(decrypted[23], 5);
}

}  // namespace
