/*
 * Checks the generator that turns web files into an asset table: the hash, the placement of keys
 * into slots, the search for inline scripts, their digests and the escaping of C++ literals. The
 * placement test repeats the lookup with the perfect_hash functions, so generator and lookup must
 * change together. The digest collection combines the script search with the digest function, and
 * its expected values are computed with that same function, whose own output is pinned separately.
 */
#include "assetgen.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/perfect_hash.hpp"

namespace vantrel_orvane_lib::assetgen {
namespace {

TEST(SipHash, ReferenceVectorsOfTheTwoFourVariant) {
  // Key 00..0f, message 00..(n-1): the reference implementation's 128-bit tags.
  const std::uint8_t expected[][16] = {
      {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93},
      {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45},
      {0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7, 0xfc, 0xa3, 0x8b, 0xde, 0xf6, 0x0a, 0xff, 0xe4},
      {0x9c, 0x70, 0xb6, 0x0c, 0x52, 0x67, 0xa9, 0x4e, 0x5f, 0x33, 0xb6, 0xb0, 0x29, 0x85, 0xed, 0x51},
      {0xf8, 0x81, 0x64, 0xc1, 0x2d, 0x9c, 0x8f, 0xaf, 0x7d, 0x0f, 0x6e, 0x7c, 0x7b, 0xcd, 0x55, 0x79},
  };
  std::uint8_t message[16];
  for (std::uint8_t i = 0; i < 16; ++i) message[i] = i;
  for (std::size_t n = 0; n < std::size(expected); ++n) {
    // The key halves are the bytes 00..07 and 08..0f read as little-endian numbers, and {message,
    // n} hashes the first n bytes, starting with the empty message.
    const auto h = perfect_hash::siphash128<2, 4>(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, {message, n});
    std::uint8_t tag[16];
    for (int b = 0; b < 8; ++b) {
      // The tag is little-endian as well: h1 fills bytes 0 to 7 from its low byte up, h2 bytes 8
      // to 15.
      tag[b] = static_cast<std::uint8_t>(h.h1 >> (8 * b));
      tag[8 + b] = static_cast<std::uint8_t>(h.h2 >> (8 * b));
    }
    EXPECT_TRUE(std::equal(std::begin(tag), std::end(tag), expected[n])) << "length " << n;
  }
}

TEST(Placement, EveryKeyGetsASlotOfItsOwnUnderTheLookup) {
  for (std::size_t n : {1u, 2u, 5u, 6u, 95u, 400u}) {
    std::vector<std::string> keys;
    // The multiplier only spreads the numbers; distinct i give distinct keys, which placement
    // requires.
    for (std::size_t i = 0; i < n; ++i) keys.push_back("/assets/file-" + std::to_string(i * 7919) + ".js");
    const auto placement = place(keys);
    ASSERT_EQ(placement.displacements.size(), perfect_hash::pair_count(n));
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < n; ++i) {
      const auto h = perfect_hash::hashes_of(keys[i], placement.key);
      // g picks the displacement pair, and the pair then moves f1 and f2 to a slot below n. Keys
      // that share a pair are told apart by f1 and f2 alone.
      const auto& d = placement.displacements[h.g % placement.displacements.size()];
      const auto slot = perfect_hash::displace(h.f1, h.f2, d.d1, d.d2) % n;
      EXPECT_EQ(slot, placement.slot_of[i]);
      slots.insert(slot);
    }
    // n different slots, all below n, mean that no slot is shared and none stays empty.
    EXPECT_EQ(slots.size(), n);
  }
  EXPECT_TRUE(place({}).displacements.empty());
  // Equal keys hash alike under any key, so no displacement could separate them; place has to
  // throw instead of searching on.
  EXPECT_THROW(place({"/same", "/same"}), std::runtime_error);
}

TEST(InlineScripts, OnlyScriptElementsWithoutSourceInDocumentOrder) {
  struct Case {
    std::string_view html;
    std::vector<std::string_view> scripts;
  };
  // Tag names match in any case and a closing tag may hold spaces. A src attribute counts even
  // without a value, but data-src or "src=" inside a quoted value does not, and a quoted ">" does
  // not end the tag. Comments are skipped, and an element that never closes yields nothing.
  const Case cases[] = {
      {"<script>a()</script><SCRIPT type=module>b()</ScRiPt >", {"a()", "b()"}},
      {"<script src=/x.js></script><script SRC='/y.js'>ignored</script><script src>z</script>", {}},
      {R"(<script data-src="x" title="src=1">c</script>)", {"c"}},
      {R"(<script title="a>b">d</script>)", {"d"}},
      {"<!-- <script>e</script> --><script>f</script>", {"f"}},
      {"<scripts>g</scripts><script>h</script>", {"h"}},
      {"<script>unterminated", {}},
      {"<script", {}},
      {"<script>x = '</scr' + 'ipt>'</script>", {"x = '</scr' + 'ipt>'"}},
      {"<script>\n</script>", {"\n"}},
      {"<!-- unterminated <script>i</script>", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

TEST(ScriptDigest, IsTheCspHashSource) {
  EXPECT_EQ(script_digest(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // The final newline is part of the hashed text; a digest of the trimmed script would differ.
  EXPECT_EQ(script_digest("console.log(\"app\");\n"), "'sha256-b0wRP1l0lEIqepjFcKQDB8dAOfMM9dfLe8+hte1QwXg='");
}

TEST(ScriptDigests, EveryScriptFileAndThePagesWithInlineScripts) {
  auto file = [](std::string path, std::string_view text) {
    return InputFile{std::move(path), {text.begin(), text.end()}};
  };
  const std::vector<InputFile> files{
      file("/a.js", "a"),
      file("/index.html", "<script>t</script><script src=/a.js></script><script>u</script>"),
      file("/plain.html", "<script src=/a.js></script>"),
      file("/style.css", "<script>v</script>"),
      file("/assets/b.js", "b"),
  };
  // The .js files give the global digests in input order. Pages are listed only when they have
  // inline scripts, so /plain.html is absent, and the tag text in /style.css is ignored. of_page
  // runs parallel to pages: entry i belongs to page i.
  const auto digests = collect_script_digests(files);
  EXPECT_EQ(digests.global, (std::vector{script_digest("a"), script_digest("b")}));
  EXPECT_EQ(digests.pages, std::vector<std::string>{"/index.html"});
  EXPECT_EQ(digests.of_page, (std::vector<std::vector<std::string>>{{script_digest("t"), script_digest("u")}}));
}

TEST(CppLiteral, EscapesEverythingThatIsNotPlainText) {
  // The length 9 is explicit because the text holds a NUL. Escapes have three octal digits, the
  // most C++ reads, so the "1" after the newline's \012 stays a character of its own.
  EXPECT_EQ(cpp_string_literal(std::string_view("a\"b\\c?\0\n1", 9)), "\"a\\042b\\134c\\077\\000\\0121\"");
}

}  // namespace
}  // namespace vantrel_orvane_lib::assetgen
