#include <gtest/gtest.h>

#include "platform/AtomTable.h"

TEST(AtomTable, SameNameSharesAnIdUntilEveryReferenceIsDeleted) {
    platform::AtomTable atoms;
    quint16 a = atoms.Add("HPPrevClip");
    quint16 b = atoms.Add("HPNextClip");
    EXPECT_GE(a, 0xC000);
    EXPECT_NE(a, b);
    EXPECT_EQ(atoms.Add("hpprevclip"), a);  // names compare without case
    EXPECT_EQ(atoms.RefCount(a), 2);
    atoms.Delete(a);
    EXPECT_EQ(atoms.Find("HPPrevClip"), a);
    atoms.Delete(a);
    EXPECT_EQ(atoms.Find("HPPrevClip"), 0);
    EXPECT_EQ(atoms.Add(""), 0);
    atoms.Delete(0x1234);  // unknown ids are ignored
    EXPECT_EQ(atoms.RefCount(b), 1);
}
