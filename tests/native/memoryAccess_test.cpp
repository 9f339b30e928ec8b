#include "native/memoryAccess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MemoryAccess, ReadsAndWritesLittleEndianFieldsAtUnalignedAddresses)
{
    unsigned char bytes[16] = {};
    unsigned char* odd = bytes + 3;

    pokeL(odd, -2);
    EXPECT_EQ(peekL(odd), -2);
    EXPECT_EQ(odd[0], 0xFE);
    EXPECT_EQ(odd[3], 0xFF);

    pokeW(odd + 5, 0x12348765);  // only the low 16 bits are stored
    EXPECT_EQ(odd[5], 0x65);
    EXPECT_EQ(odd[6], 0x87);
    EXPECT_EQ(odd[7], 0x00);
    EXPECT_EQ(peekW(odd + 5), static_cast<int16_t>(0x8765));  // read back signed

    pokeB(odd + 9, 0x1FF);
    EXPECT_EQ(peekB(odd + 9), 0xFF);
    EXPECT_EQ(odd[10], 0x00);
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);  // nothing before the address changed
}

}  // namespace
