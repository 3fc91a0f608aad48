/*
 * Checks the env.map reader from single compressed blocks up to whole files. Blocks built by hand
 * go through expand_block_checked, which returns a fault code, or decompress_block, which ends the
 * process on a bad block. Chains of length-prefixed blocks go through read_chain into
 * g_environment_map, whose palette and texture are compared with bytes 32 onward of the source
 * image. The loader tests use real files and child processes, because a refusal there writes to
 * standard error and exits with status 1. The map is global, so tests about leftovers load a full
 * map first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "display/environment_map.h"
#include "tests/display/env_map_fixtures.h"

namespace {

// Expands a block with the checked routine into a buffer that starts out
// holding `stale` everywhere, as the shared block buffer may.
struct Expansion {
    // The code expand_block_checked returned; ENV_OK when the whole block was consumed without a
    // fault.
    int fault;
    // A copy of the produced bytes only, so it stays valid after the next call to expand reuses
    // the buffer.
    Bytes output;
};

Expansion expand(const Bytes& block, uint8_t stale = 0) {
    // Static storage keeps the large buffer off the stack. It is shared between calls, which is
    // why it is refilled with the stale byte before each expansion.
    static uint8_t buffer[ENV_BLOCK_CAPACITY];
    std::memset(buffer, stale, sizeof buffer);
    uint32_t produced = 0;
    const int fault = expand_block_checked(block.data(), block.size(), buffer, sizeof buffer, &produced);
    // Cutting the result at the produced count makes a wrong count show as a size mismatch, and
    // keeps stale bytes beyond it out of the comparison.
    return {fault, Bytes(buffer, buffer + produced)};
}

Bytes repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

// Up to 256 bytes these values are all different, so a copy taken from the wrong distance gives
// visibly wrong bytes. Longer results wrap modulo 256.
Bytes ascending(size_t count, uint8_t first = 1) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i);
    return out;
}

// ---- items of a compressed block ----

TEST(Decompress, ShortRunOf0x05WritesEightBytes) {
    // A first byte with high nibble 0 is a short run: its low nibble plus 3 is the count, here 5 +
    // 3 = 8, and the second byte is the value repeated.
    const Expansion e = expand(BlockBuilder().command({0x05, 0xAA}).build());
    EXPECT_EQ(e.fault, ENV_OK);
    EXPECT_EQ(e.output, repeat(0xAA, 8));
}

TEST(Decompress, LongRunOf0x15_0x02WritesFiftySixBytes) {
    // High nibble 1 is a long run of three bytes. The count is the low nibble plus 16 times the
    // second byte plus 19: 5 + 32 + 19 = 56.
    const Expansion e = expand(BlockBuilder().command({0x15, 0x02, 0xAA}).build());
    EXPECT_EQ(e.fault, ENV_OK);
    EXPECT_EQ(e.output, repeat(0xAA, 56));
}

// The two run forms meet without a gap or an overlap. Short runs cover 0 + 3 = 3 to 15 + 3 = 18,
// and long runs 0 + 19 = 19 to 15 + 16 * 255 + 19 = 4114.
TEST(Decompress, RunLimits) {
    EXPECT_EQ(expand(BlockBuilder().command({0x00, 7}).build()).output, repeat(7, 3));
    EXPECT_EQ(expand(BlockBuilder().command({0x0F, 7}).build()).output, repeat(7, 18));
    EXPECT_EQ(expand(BlockBuilder().command({0x10, 0x00, 7}).build()).output, repeat(7, 19));
    EXPECT_EQ(expand(BlockBuilder().command({0x1F, 0xFF, 7}).build()).output, repeat(7, 4114));
}

TEST(Decompress, ShortCopy0x42_0x01CopiesFourBytesFromTwentyOneBack) {
    const Bytes before = ascending(21);
    // High nibbles 3 to 15 are short copies, and the nibble itself is the count. The distance is
    // the low nibble plus 16 times the second byte plus 3: 2 + 16 + 3 = 21, which is the first
    // literal.
    const Expansion e = expand(BlockBuilder().literals(before).command({0x42, 0x01}).build());
    EXPECT_EQ(e.fault, ENV_OK);
    Bytes expected = before;
    expected.insert(expected.end(), before.begin(), before.begin() + 4);
    EXPECT_EQ(e.output, expected);
}

TEST(Decompress, LongCopy0x2F_0x00_0x00CopiesSixteenBytesFromEighteenBack) {
    const Bytes before = ascending(18);
    // High nibble 2 is a long copy. Its distance is formed as in a short copy, 15 + 0 + 3 = 18,
    // while the third byte plus 16 is the count, here 0 + 16.
    const Expansion e = expand(BlockBuilder().literals(before).command({0x2F, 0x00, 0x00}).build());
    EXPECT_EQ(e.fault, ENV_OK);
    Bytes expected = before;
    expected.insert(expected.end(), before.begin(), before.begin() + 16);
    EXPECT_EQ(e.output, expected);
}

TEST(Decompress, LongestCopyReachesFurthestBack) {
    // 0x2F 0xFF 0xFF: 271 bytes from 15 + 4080 + 3 = 4098 back.
    const Bytes before = patterned_image(4098);
    // The leading run of 4114 zeros puts valid output in front of the literals. A distance that is
    // one too long therefore gives wrong bytes instead of a fault, and the comparison below has to
    // catch it.
    const Expansion e =
        expand(BlockBuilder().command({0x1F, 0xFF, 0}).literals(before).command({0x2F, 0xFF, 0xFF}).build());
    ASSERT_EQ(e.fault, ENV_OK);
    ASSERT_EQ(e.output.size(), 4114 + 4098 + 271u);
    EXPECT_TRUE(std::equal(e.output.end() - 271, e.output.end(), before.begin()));
}

// The blocks are laid out by hand here, so the bit order is checked without relying on the way
// BlockBuilder packs its control words.
TEST(Decompress, ControlWordBitOrder) {
    // 0x00 0x80: only the first item is a command. The command 0x00 0x41
    // writes three bytes 0x41, the fifteen literals follow.
    Bytes block = {0x00, 0x80, 0x00, 0x41};
    // The control word is stored low byte first, so 0x00 0x80 reads as 0x8000, and its top bit
    // belongs to the first item of the group.
    const Bytes fifteen = ascending(15, 0x61);
    block.insert(block.end(), fifteen.begin(), fifteen.end());
    Bytes expected = repeat(0x41, 3);
    expected.insert(expected.end(), fifteen.begin(), fifteen.end());
    EXPECT_EQ(expand(block).output, expected);

    // 0x01 0x00: only the sixteenth item is a command.
    block = {0x01, 0x00};
    // Here the word reads as 0x0001. The lowest bit belongs to the sixteenth item, so fifteen
    // literals must be taken before the run of three 0x42 bytes.
    block.insert(block.end(), fifteen.begin(), fifteen.end());
    block.push_back(0x00);
    block.push_back(0x42);
    expected = fifteen;
    expected.insert(expected.end(), 3, 0x42);
    EXPECT_EQ(expand(block).output, expected);
}

TEST(Decompress, SecondGroupReadsItsOwnControlWord) {
    const Bytes sixteen = ascending(16);
    // Sixteen literals use up the first control word, so the run, 1 + 3 = 4 bytes, is the first
    // item under a second one. Reading on without fetching that word would output its two bytes as
    // data.
    const Bytes block = BlockBuilder().literals(sixteen).command({0x01, 0x55}).literal(9).build();
    Bytes expected = sixteen;
    expected.insert(expected.end(), 4, 0x55);
    expected.push_back(9);
    EXPECT_EQ(expand(block).output, expected);
}

TEST(Decompress, CopyOfThreeFromThreeRepeatsTheThreeBytesBefore) {
    // Three is the shortest distance a copy can express, 0 + 0 + 3. With a count of three the
    // source ends just where the output begins, so nothing overlaps yet.
    const Expansion e = expand(BlockBuilder().literals({'x', 'y', 'z'}).command({0x30, 0x00}).build());
    EXPECT_EQ(e.output, (Bytes{'x', 'y', 'z', 'x', 'y', 'z'}));
}

TEST(Decompress, CopyOfNineFromFourRepeatsThePattern) {
    // The count of 9 exceeds the distance of 1 + 3 = 4, so the copy reads bytes it has just
    // written: two whole patterns and then one more byte.
    const Expansion e = expand(BlockBuilder().literals({'w', 'x', 'y', 'z'}).command({0x91, 0x00}).build());
    EXPECT_EQ(e.output, (Bytes{'w', 'x', 'y', 'z', 'w', 'x', 'y', 'z', 'w', 'x', 'y', 'z', 'w'}));
}

// The overlap that a four-byte grouping got wrong (x y z 0 y z 0 0): the
// copy behaves as one byte at a time, whatever the buffer held before.
TEST(Decompress, OverlappingCopyOfEightFromThreeIsMended) {
    // Eight bytes from three back. Moving four at a time would read the fourth output position
    // before it is written, and would pick up whatever the buffer held.
    const Bytes block = BlockBuilder().literals({'x', 'y', 'z'}).command({0x80, 0x00}).build();
    const Bytes expected = {'x', 'y', 'z', 'x', 'y', 'z', 'x', 'y', 'z', 'x', 'y'};
    EXPECT_EQ(expand(block, 0x00).output, expected);
    // The second fill value differs from the first, so output that depends on old buffer contents
    // cannot match in both checks.
    EXPECT_EQ(expand(block, 0xEE).output, expected);
}

TEST(Decompress, LongOverlappingCopyRepeatsPattern) {
    const Bytes block = BlockBuilder().literals({1, 2, 3}).command({0x20, 0x00, 0xFF}).build();
    const Expansion e = expand(block, 0x77);
    ASSERT_EQ(e.output.size(), 3 + 271u);
    // The 271 copied bytes, 255 + 16, continue the cycle of three without a break, so position i
    // holds 1 + i mod 3 over literals and copy alike.
    for (size_t i = 0; i < e.output.size(); ++i) EXPECT_EQ(e.output[i], 1 + i % 3) << i;
}

TEST(Decompress, EmptyBlockGivesNothing) {
    // No items means no control word either. The routine has to stop on the zero size before
    // reading, since data() of an empty vector may be null.
    EXPECT_EQ(expand({}).output.size(), 0u);
    EXPECT_EQ(expand({}).fault, ENV_OK);
}

TEST(Decompress, PublicRoutineReturnsTheCount) {
    static uint8_t buffer[ENV_BLOCK_CAPACITY];
    const Bytes block = BlockBuilder().literals({1, 2}).command({0x15, 0x02, 0xAA}).build();
    // This call passes no capacity, so the buffer must have room for ENV_BLOCK_CAPACITY bytes. Two
    // literals and a run of 56 give 58, the last of them at index 57.
    EXPECT_EQ(decompress_block(block.data(), static_cast<uint16_t>(block.size()), buffer), 58u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[57], 0xAA);
}

// ---- malformed blocks: refused, never read or written outside ----

struct MalformedBlock {
    // Printed when a check fails, as the cases run in one loop.
    const char* name;
    Bytes block;
    int fault;
};

std::vector<MalformedBlock> malformed_blocks() {
    std::vector<MalformedBlock> cases;
    // The copy asks for distance 0 + 0 + 3 = 3 when only two bytes have been produced, so it
    // misses the start of the block by one.
    cases.push_back({"copy before the block", BlockBuilder().literals({1, 2}).command({0x30, 0x00}).build(),
                     ENV_FAULT_COPY_BEFORE_BLOCK});
    cases.push_back(
        {"copy at the very start", BlockBuilder().command({0x2F, 0xFF, 0xFF}).build(), ENV_FAULT_COPY_BEFORE_BLOCK});
    {
        BlockBuilder b;
        for (int i = 0; i < 8; ++i) b.command({0x1F, 0xFF, 0x11});  // 8 x 4114 > 32768
        cases.push_back({"expansion over 32768", b.build(), ENV_FAULT_EXPANSION_TOO_LONG});
    }
    {
        BlockBuilder b;
        for (int i = 0; i < 7; ++i) b.command({0x1F, 0xFF, 0x11});  // 28798 bytes
        // The count is 15 + 16 * 246 + 19 = 3970. Filling the capacity exactly must be accepted,
        // so that the literal after it is what causes the fault.
        b.command({0x1F, 0xF6, 0x11});                              // + 3970 = 32768 exactly
        b.literal(1);
        cases.push_back({"one literal past 32768", b.build(), ENV_FAULT_EXPANSION_TOO_LONG});
    }
    {
        Bytes b = {0x00, 0x80, 0x15};  // a long run missing two bytes
        cases.push_back({"long run cut short", b, ENV_FAULT_ITEM_PAST_END});
        b = {0x00, 0x80, 0x2F, 0x00};  // a long copy missing its count
        cases.push_back({"long copy cut short", b, ENV_FAULT_ITEM_PAST_END});
        b = {0x00, 0x80, 0x42};  // a short copy missing its second byte
        cases.push_back({"short copy cut short", b, ENV_FAULT_ITEM_PAST_END});
        // Unlike an empty block, this one has announced a group, so at least one item has to
        // follow.
        b = {0x00, 0x00};  // a control word with no item after it
        cases.push_back({"control word alone", b, ENV_FAULT_ITEM_PAST_END});
    }
    {
        // Sixteen items complete the group, so the next byte must begin a new control word. One
        // byte is not enough for it, which is a different fault from an item cut short.
        Bytes b = BlockBuilder().literals(ascending(16)).build();
        b.push_back(0x00);  // half a control word for a seventeenth item
        cases.push_back({"half a control word", b, ENV_FAULT_CONTROL_PAST_END});
    }
    return cases;
}

TEST(Decompress, MalformedBlocksAreRefused) {
    for (const MalformedBlock& c : malformed_blocks()) {
        // The block sits at the very end of its own allocation, so the
        // sanitizer build catches any read past it.
        std::vector<uint8_t> exact(c.block.begin(), c.block.end());
        // The buffer is not cleared between cases, because only the fault and the count are
        // compared.
        static uint8_t buffer[ENV_BLOCK_CAPACITY];
        uint32_t produced = 0;
        EXPECT_EQ(expand_block_checked(exact.data(), exact.size(), buffer, sizeof buffer, &produced), c.fault)
            << c.name;
        // The count has to stay within the buffer even after a refusal, since a caller may use it
        // to bound what it reads.
        EXPECT_LE(produced, ENV_BLOCK_CAPACITY) << c.name;
    }
}

TEST(Decompress, SmallOutputCapacityIsKept) {
    uint8_t small[8];
    uint32_t produced = 0;
    // The run is 6 + 3 = 9 bytes for a buffer of 8. The expected count of 0 means that a run which
    // does not fit is refused whole, not cut to the space left.
    const Bytes run = BlockBuilder().command({0x06, 0x33}).build();  // 9 bytes
    EXPECT_EQ(expand_block_checked(run.data(), run.size(), small, sizeof small, &produced),
              ENV_FAULT_EXPANSION_TOO_LONG);
    EXPECT_EQ(produced, 0u);
}

TEST(DecompressDeath, MalformedBlockEndsTheProcessWithItsMessage) {
    static uint8_t buffer[ENV_BLOCK_CAPACITY];
    const Bytes block = BlockBuilder().literals({1, 2}).command({0x30, 0x00}).build();
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // pattern is anchored at both ends, so extra text on standard error fails too.
    EXPECT_EXIT(decompress_block(block.data(), static_cast<uint16_t>(block.size()), buffer),
                ::testing::ExitedWithCode(1), "^Copy reaches before the start of its block\\.\n$");
}

// ---- block chains ----

TEST(Chain, OneStoredBlockOfTheWholeLayout) {
    const Bytes image = patterned_image();
    ASSERT_EQ(read_chain(ChainBuilder().stored(image).end().file), ENV_OK);
    EXPECT_EQ(loaded_map_bytes(), expected_map_bytes(image));
}

// Compressed blocks of literals and runs, built by hand.
Bytes literal_block(const Bytes& image, size_t from, size_t count) {
    // The range must lie within the image. Each 16 literals cost 2 control bytes, so 14000
    // literals take 875 * 18 = 15750 bytes. A much larger count would pass the 16384-byte limit
    // for a compressed block.
    return BlockBuilder().literals(Bytes(image.begin() + from, image.begin() + from + count)).build();
}

TEST(Chain, AnyMixOfStoredAndCompressedBlocksGivesTheSameMap) {
    Bytes image = patterned_image();
    // A stretch of equal bytes so a run can stand for it.
    std::fill(image.begin() + 20000, image.begin() + 20200, 0x5A);
    // The block stands for bytes 19990 to 20200: ten literals, then 194 + 6 = 200 equal bytes
    // split over a long and a short run so that both forms are used.
    const Bytes run_block = BlockBuilder()
                                .literals(Bytes(image.begin() + 19990, image.begin() + 20000))
                                .command({0x1F, 0x0A, 0x5A})  // 15 + 160 + 19 = 194
                                .command({0x03, 0x5A})        // 6
                                .build();
    ChainBuilder chain;
    // The pieces must join without a gap, each starting where the one before ended. The first
    // join, at byte 100, falls inside the palette, and the others fall inside the texture.
    chain.stored(Bytes(image.begin(), image.begin() + 100))
        .compressed(literal_block(image, 100, 9890))
        .compressed(literal_block(image, 9990, 10000))
        .compressed(run_block)
        .stored(Bytes(image.begin() + 20200, image.begin() + 50000))
        .compressed(literal_block(image, 50000, 14000))
        .stored(Bytes(image.begin() + 64000, image.end()))
        .end();
    ASSERT_EQ(read_chain(chain.file), ENV_OK);
    EXPECT_EQ(loaded_map_bytes(), expected_map_bytes(image));
}

TEST(Chain, OnlyTheZeroLengthGivesBlackPaletteAndZeroTexture) {
    // Loading a full map first leaves non-zero bytes behind, so the zeros expected below have to
    // come from the second read.
    ASSERT_EQ(read_chain(ChainBuilder().stored(patterned_image()).end().file), ENV_OK);
    ASSERT_EQ(read_chain(ChainBuilder().end().file), ENV_OK);
    EXPECT_EQ(loaded_map_bytes(), Bytes(768 + 65536, 0));
}

TEST(Chain, ExactlyEightHundredBytesGiveThePaletteAndZeroTexture) {
    ASSERT_EQ(read_chain(ChainBuilder().stored(patterned_image()).end().file), ENV_OK);
    // The palette ends at 32 + 768 = 800, so this chain supplies no texture byte at all. Its two
    // blocks meet at 300, in the middle of the palette.
    const Bytes image = patterned_image(800);
    ASSERT_EQ(read_chain(ChainBuilder()
                             .stored(Bytes(image.begin(), image.begin() + 300))
                             .stored(Bytes(image.begin() + 300, image.end()))
                             .end()
                             .file),
              ENV_OK);
    EXPECT_TRUE(std::equal(image.begin() + 32, image.end(), g_environment_map.palette));
    EXPECT_EQ(Bytes(g_environment_map.texture, g_environment_map.texture + 65536), Bytes(65536, 0));
}

TEST(Chain, BytesAfterTheEndAndPastTheLayoutChangeNothing) {
    const Bytes image = patterned_image();
    Bytes longer = image;
    // The layout takes 66336 of the 70000 bytes, so 3664 filler bytes follow it. They must be
    // accepted but reach neither palette nor texture.
    longer.resize(ENV_IMAGE_CAPACITY, 0xC3);  // fills the image buffer exactly
    ChainBuilder chain;
    // Reading has to stop at the zero length. Taken as another length, the first four extra bytes
    // would be 0x40302010, far above the compressed limit, and would give a fault.
    chain.stored(longer).end().raw({0x10, 0x20, 0x30, 0x40, 0x50});
    ASSERT_EQ(read_chain(chain.file), ENV_OK);
    EXPECT_EQ(loaded_map_bytes(), expected_map_bytes(image));
}

TEST(Chain, StoredBlockLargerThanTheBlockBufferReads) {
    // 40000 bytes in one stored block, beyond the 32768-byte block buffer.
    const Bytes image = patterned_image();
    // The size of the block buffer limits what a compressed block expands to. A stored block is
    // limited only by the room left in the image, here 70000 bytes for the first.
    ASSERT_EQ(read_chain(ChainBuilder()
                             .stored(Bytes(image.begin(), image.begin() + 40000))
                             .stored(Bytes(image.begin() + 40000, image.end()))
                             .end()
                             .file),
              ENV_OK);
    EXPECT_EQ(loaded_map_bytes(), expected_map_bytes(image));
}

struct ChainFault {
    // Labels the case in failure output; the file itself has no such text.
    const char* name;
    // The complete contents of the file, lengths included, used both in memory and on disk.
    Bytes file;
    int fault;
    // The fault's own line with its newline. The file loader prints a second line after it that
    // names the file.
    const char* message;
};

std::vector<ChainFault> chain_faults() {
    const Bytes image = patterned_image();
    std::vector<ChainFault> cases;
    cases.push_back({"empty file", {}, ENV_FAULT_BLOCK_LENGTH, "Can't read block length.\n"});
    // All the map's bytes are present, yet the chain is still refused: running out of file where a
    // length is due does not count as an end.
    cases.push_back({"missing terminator", ChainBuilder().stored(image).file, ENV_FAULT_BLOCK_LENGTH,
                     "Can't read block length.\n"});
    cases.push_back({"half a length", ChainBuilder().stored(image).raw({0, 0}).file, ENV_FAULT_BLOCK_LENGTH,
                     "Can't read block length.\n"});
    {
        Bytes f = ChainBuilder().stored(image).end().file;
        // The 4 length bytes and 1000 data bytes are kept, while the length still promises 66336.
        f.erase(f.begin() + 4 + 1000, f.end());
        cases.push_back({"stored block cut short", f, ENV_FAULT_STORED_BLOCK, "Can't read uncompressed block.\n"});
    }
    {
        Bytes f = ChainBuilder().compressed(literal_block(image, 0, 1000)).end().file;
        // 1000 literals make 63 groups, so the length says 1000 + 126 = 1126 bytes, of which 500
        // remain.
        f.erase(f.begin() + 4 + 500, f.end());
        cases.push_back(
            {"compressed block cut short", f, ENV_FAULT_COMPRESSED_BLOCK, "Can't read compressed block.\n"});
    }
    // A valid stored block comes first because an oversized first length is reported as another
    // kind of file. All 16385 bytes are supplied, so the limit is the only reason to refuse.
    cases.push_back({"compressed block over 16384",
                     ChainBuilder().stored(Bytes(10, 1)).length(16385).raw(Bytes(16385, 0)).end().file,
                     ENV_FAULT_COMPRESSED_TOO_LONG, "Compressed block longer than 16384 bytes.\n"});
    // No data follows, so the length has to be refused before any attempt to read that much.
    cases.push_back({"compressed length of INT32_MAX", ChainBuilder().stored(Bytes(10, 1)).length(INT32_MAX).file,
                     ENV_FAULT_COMPRESSED_TOO_LONG, "Compressed block longer than 16384 bytes.\n"});
    // A first length no env.map can have: another kind of file.
    const char* const not_a_map = "Not an env.map file.\n";
    const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    // The letters "cube" read as a little-endian length give 0x65627563, a compressed size far
    // above 16384.
    cases.push_back({"a PLG file", text("cube 8 12\n0 0 0\n"), ENV_FAULT_NOT_AN_ENV_MAP, not_a_map});
    cases.push_back(
        {"a PNG picture", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ENV_FAULT_NOT_AN_ENV_MAP, not_a_map});
    // These four bytes give 0xE0FFD8FF, which is negative and so means a stored block, of
    // 520103681 bytes. The text and PNG cases cover the positive side.
    cases.push_back({"a JPEG picture", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, ENV_FAULT_NOT_AN_ENV_MAP, not_a_map});
    cases.push_back({"first compressed length 16385", ChainBuilder().length(16385).raw(Bytes(16385, 0)).end().file,
                     ENV_FAULT_NOT_AN_ENV_MAP, not_a_map});
    cases.push_back({"first stored length 70001", ChainBuilder().length(-70001).raw(Bytes(70001, 0)).end().file,
                     ENV_FAULT_NOT_AN_ENV_MAP, not_a_map});
    {
        BlockBuilder b;
        for (int i = 0; i < 8; ++i) b.command({0x1F, 0xFF, 0x11});
        cases.push_back({"expansion over 32768", ChainBuilder().compressed(b.build()).end().file,
                         ENV_FAULT_EXPANSION_TOO_LONG, "Block expands to more than 32768 bytes.\n"});
    }
    // The second block is one byte larger than the room left: 66336 + 3665 = 70001. Neither block
    // is too long by itself, so the running total must be checked.
    cases.push_back({"stored blocks over 70000",
                     ChainBuilder().stored(image).stored(Bytes(ENV_IMAGE_CAPACITY - image.size() + 1, 1)).end().file,
                     ENV_FAULT_IMAGE_TOO_LONG, "Blocks give more than 70000 bytes.\n"});
    // The negated value, 2147483648, does not fit in 32 signed bits, so the size has to be formed
    // in a wider or unsigned type.
    cases.push_back({"stored length of INT32_MIN", ChainBuilder().stored(Bytes(10, 1)).length(INT32_MIN).file,
                     ENV_FAULT_IMAGE_TOO_LONG, "Blocks give more than 70000 bytes.\n"});
    {
        BlockBuilder b;
        for (int i = 0; i < 2; ++i) b.command({0x1F, 0xFF, 0x11});  // 8228 bytes
        // The compressed block is only 10 bytes in the file but expands to 8228, and 62000 + 8228
        // = 70228. The limit therefore has to count expanded bytes.
        cases.push_back({"compressed blocks over 70000",
                         ChainBuilder().stored(Bytes(ENV_IMAGE_CAPACITY - 8000, 3)).compressed(b.build()).end().file,
                         ENV_FAULT_IMAGE_TOO_LONG, "Blocks give more than 70000 bytes.\n"});
    }
    cases.push_back({"copy before its block",
                     ChainBuilder()
                         .stored(Bytes(100, 9))  // earlier blocks do not count
                         .compressed(BlockBuilder().literals({1, 2}).command({0x30, 0x00}).build())
                         .end()
                         .file,
                     ENV_FAULT_COPY_BEFORE_BLOCK, "Copy reaches before the start of its block.\n"});
    // A long run takes three bytes, and the one to repeat is absent.
    cases.push_back({"item past the end", ChainBuilder().compressed({0x00, 0x80, 0x15, 0x02}).end().file,
                     ENV_FAULT_ITEM_PAST_END, "Item runs past the end of its block.\n"});
    {
        Bytes b = BlockBuilder().literals(ascending(16)).build();
        b.push_back(0x00);
        cases.push_back({"control word past the end", ChainBuilder().compressed(b).end().file,
                         ENV_FAULT_CONTROL_PAST_END, "Control word runs past the end of its block.\n"});
    }
    return cases;
}

TEST(Chain, FaultsAreReportedAndLeaveTheMapAlone) {
    const Bytes image = patterned_image();
    for (const ChainFault& c : chain_faults()) {
        // A good map is loaded again before each case, so a change made by one fault cannot hide
        // or cause a failure in the next.
        ASSERT_EQ(read_chain(ChainBuilder().stored(image).end().file), ENV_OK);
        EXPECT_EQ(read_chain(c.file), c.fault) << c.name;
        EXPECT_STREQ(environment_map_fault_message(c.fault), c.message) << c.name;
        // Blocks that arrived before the fault must not show. In "compressed blocks over 70000",
        // for instance, 62000 bytes of value 3 are read first, yet the earlier map is expected to
        // remain.
        EXPECT_EQ(loaded_map_bytes(), expected_map_bytes(image)) << c.name;
    }
}

// Every refusal, through the file loader in a child process: the fault's
// line, one naming the file and its folder, and exit status 1.
TEST(ChainDeath, EveryRefusalEndsTheProcessWithItsMessageAndTheFile) {
    int index = 0;
    for (const ChainFault& c : chain_faults()) {
        // The index gives each case a path of its own, and the name and folder are then taken from
        // that path because the temporary directory varies.
        const std::string path = write_temp_file("refused_" + std::to_string(index++) + ".map", c.file);
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const char* reason = c.fault == ENV_FAULT_NOT_AN_ENV_MAP ? "some other kind of file" : "a damaged env.map";
        EXPECT_EXIT(load_environment_map_from(path.c_str()), ::testing::ExitedWithCode(1),
                    ::testing::Eq(std::string(c.message) + name + " in " + folder + ": " + reason + ".\n"))
            << c.name;
    }
}

// The viewer names only "env.map": the line says which folder it was
// looked for in, made whole, and the system's reason.
TEST(ChainDeath, AMissingMapIsNamedWithTheFolderItWasLookedForIn) {
    // Relative paths are expected to be reported under the working directory, which the child
    // process shares. No file of these names may exist there.
    const std::string here = std::filesystem::current_path().string();
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/glintvale/env.map", "env.map in /nonexistent/glintvale: No such file or directory.\n"},
        {"env.map.none", "env.map.none in " + here + ": No such file or directory.\n"},
        {"../none/x.map", "x.map in " + here + "/../none: No such file or directory.\n"},
        {"/env.map.none", "env.map.none in /: No such file or directory.\n"},
        {"/tmp", "tmp in /: Is a directory.\n"},
    };
    // The folder is joined but not simplified, so "../none" keeps its dots in the message. A file
    // directly under the root must give "/" and not an empty folder.
    for (const auto& [path, line] : cases)
        EXPECT_EXIT(load_environment_map_from(path.c_str()), ::testing::ExitedWithCode(1),
                    ::testing::Eq("Can't read block length.\n" + line))
            << path;
}

// The notice gets the same lines as standard error, after it, and the
// status stays 1: the Windows edition shows them in a box.
void notice_on_stderr(const char* message) { std::fprintf(stderr, "notice: %s", message); }

TEST(ChainDeath, TheNoticeGetsTheLinesAfterStandardError) {
    const std::string lines =
        "Can't read block length.\nenv.map in /nonexistent/glintvale: No such file or directory.\n";
    // The notice is set inside the child's statement, so the parent process keeps its own setting.
    // "notice: " is expected once before both lines, which means they arrive in a single call.
    EXPECT_EXIT(
        {
            set_fatal_message_notice(notice_on_stderr);
            load_environment_map_from("/nonexistent/glintvale/env.map");
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(lines + "notice: " + lines));
}

TEST(Loader, ReadsEnvMapInTheWorkingDirectory) {
    const Bytes image = patterned_image();
    const std::string folder = temp_path("envmap_cwd");
    // A folder left by an earlier process with the same id would make mkdir fail. Both results are
    // ignored because normally there is nothing to remove.
    std::remove((folder + "/env.map").c_str());
    rmdir(folder.c_str());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    FILE* file = std::fopen((folder + "/env.map").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const Bytes chain = ChainBuilder().stored(image).end().file;
    std::fwrite(chain.data(), 1, chain.size(), file);
    std::fclose(file);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working directory belongs to the whole process, so it is saved first and restored
    // straight after the load, before other paths are used.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    load_environment_map();
    ASSERT_EQ(chdir(previous), 0);
    // Cleaning up comes before the comparison, and the map is already in memory by then. This
    // folder is not listed in g_temp_files, so nothing else here removes it.
    std::remove((folder + "/env.map").c_str());
    rmdir(folder.c_str());
    EXPECT_EQ(loaded_map_bytes(), expected_map_bytes(image));
}

}  // namespace
