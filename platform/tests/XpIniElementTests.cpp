/*
 * These tests pin down the contract of a tree of typed INI values: scalars, memory chunks, arrays
 * and dictionaries behind one element interface. Elements come from a factory that takes a kind
 * number and an initial value, and the same pair of arguments reaches it through paths and array
 * inserts. Path tests share a small tree that is rebuilt before each test, with parents added
 * before their children. Outputs are often preset to a recognisable value, so that a call which
 * should write nothing, or should overwrite, can be told apart from one that does not.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpIniDict.h"
#include "platform/XpIniElement.h"
#include "platform/XpMemoryFile.h"

namespace {

// A failed creation is recorded without stopping the test, and the pointer is returned either way.
std::unique_ptr<XpIniElement> Make(int32_t kind, const XpIniInitialValue& initial = {}) {
    std::unique_ptr<XpIniElement> element;
    EXPECT_EQ(XpIniElement::Create(kind, initial, &element), kXpOk);
    return element;
}

TEST(XpIniElementTest, FactoryMakesEveryKindWithItsInitialValue) {
    // Kinds run without gaps from 0 to 7. The number 7 is offered even to kinds that cannot hold a
    // number, and creation must still succeed with a count of 0.
    for (int32_t kind = 0; kind <= 7; ++kind) {
        std::unique_ptr<XpIniElement> element = Make(kind, 7);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetType(), kind);
        EXPECT_EQ(element->GetCount(), 0);
    }
    bool flag = false;
    // Any nonzero number becomes true, so 2 is used rather than 1. The temporary element lives
    // until the end of the full expression, long enough for the getter.
    EXPECT_EQ(Make(kXpIniBool, 2)->GetBool(&flag), kXpOk);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Make(kXpIniBool, 0)->GetBool(&flag), kXpOk);
    EXPECT_FALSE(flag);
    int64_t number = 0;
    // The smallest 64-bit value shows that an initial number is not narrowed to 32 bits on its way
    // in.
    EXPECT_EQ(Make(kXpIniInt, INT64_MIN)->GetInt64(&number), kXpOk);
    EXPECT_EQ(number, INT64_MIN);
    double real = 1.0;
    EXPECT_EQ(Make(kXpIniReal, 5)->GetReal(&real), kXpOk);
    EXPECT_EQ(real, 0.0);  // a creator's value is ignored
    XpStringT text = u"x";
    EXPECT_EQ(Make(kXpIniString, u"Tokyo")->GetString(&text), kXpOk);
    EXPECT_EQ(text, u"Tokyo");
    EXPECT_EQ(Make(kXpIniString)->GetString(&text), kXpOk);
    EXPECT_TRUE(text.IsEmpty());
    // Starts as a valid date, so the checks below prove that the getter overwrote it with the
    // empty one.
    XpDateTime date(2008, 5, 17, 0, 0, 0);
    EXPECT_EQ(Make(kXpIniDate)->GetDate(&date), kXpOk);
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(date.GetValue(), 0.0);
}

TEST(XpIniElementTest, FactoryRefusesUnknownKinds) {
    for (int32_t kind : {-1, 8, 100}) {
        // Starts non-null on purpose: a refused kind must also clear the caller's pointer, not
        // leave the old element in it.
        std::unique_ptr<XpIniElement> element = Make(kXpIniBool);
        EXPECT_EQ(XpIniElement::Create(kind, {}, &element), kXpErrIniUnknownKind);
        EXPECT_EQ(element, nullptr);
    }
    XpIniDict dict;
    // A refused kind must not leave a key without a value behind, hence the count check.
    EXPECT_EQ(dict.AddElement(u"a", 8), kXpErrIniUnknownKind);
    EXPECT_EQ(dict.GetCount(), 0);
}

// Every getter and setter of another kind answers kXpErrIniWrongKind and changes nothing.
TEST(XpIniElementTest, NoConversionBetweenKinds) {
    for (int32_t kind = 0; kind <= 7; ++kind) {
        std::unique_ptr<XpIniElement> element = Make(kind, 1);
        // The message names both kinds, because inside the loop the source line alone would not
        // tell which pairing failed.
        const auto expect = [&](int32_t owner, XpResult result) {
            EXPECT_EQ(result, kind == owner ? kXpOk : kXpErrIniWrongKind)
                << "kind " << kind << ", operation of kind " << owner;
        };
        bool flag = true;
        int32_t small = 123;
        int64_t number = 456;
        double real = 7.5;
        XpStringT text = u"untouched";
        XpDateTime date(2001, 2, 3, 4, 5, 6);
        const XpDateTime dateBefore = date;
        // Each block skips the element's own kind, where the call would succeed and change the
        // preset output.
        if (kind != kXpIniBool) {
            expect(kXpIniBool, element->GetBool(&flag));
            EXPECT_TRUE(flag);
        }
        if (kind != kXpIniInt) {
            expect(kXpIniInt, element->GetInt(&small));
            expect(kXpIniInt, element->GetInt64(&number));
            expect(kXpIniInt, element->SetInt(9));
            EXPECT_EQ(small, 123);
            EXPECT_EQ(number, 456);
        }
        if (kind != kXpIniReal) {
            expect(kXpIniReal, element->GetReal(&real));
            expect(kXpIniReal, element->SetReal(1.5));
            EXPECT_EQ(real, 7.5);
        }
        if (kind != kXpIniString) {
            expect(kXpIniString, element->GetString(&text));
            expect(kXpIniString, element->SetString(u"new"));
            EXPECT_EQ(text, u"untouched");
        }
        if (kind != kXpIniDate) {
            expect(kXpIniDate, element->GetDate(&date));
            expect(kXpIniDate, element->SetDate(XpDateTime(2020, 1, 1, 0, 0, 0)));
            EXPECT_EQ(date.GetValue(), dateBefore.GetValue());
        }
        if (kind != kXpIniMemChunk) {
            XpMemoryFile stream;
            expect(kXpIniMemChunk, element->GetMemChunk(stream));
            expect(kXpIniMemChunk, element->SetMemChunk(stream, 0, -1));
        }
        if (kind != kXpIniArray) {
            expect(kXpIniArray, element->InsertAt(-1, kXpIniInt));
            expect(kXpIniArray, element->RemoveAt(0));
            // Lookups have no result code, so a wrong kind shows as a null pointer here.
            EXPECT_EQ(element->GetAt(0), nullptr);
        }
        // Arrays and dictionaries are both left out because both accept path steps, as indexes or
        // as keys.
        if (kind != kXpIniArray && kind != kXpIniDict) {
            EXPECT_EQ(element->AddElement(u"a", kXpIniInt), kXpErrIniWrongKind);
            EXPECT_EQ(element->RemoveElement(u"a"), kXpErrIniWrongKind);
            EXPECT_EQ(element->GetElement(u"0"), nullptr);
            EXPECT_EQ(element->GetCount(), 0);
        }
        if (kind != kXpIniDict) {
            // The path does not exist, so getting the kind error rather than a file error shows
            // that the kind decides the answer.
            EXPECT_EQ(element->LoadFile(u"/nonexistent"), kXpErrIniWrongKind);
            EXPECT_EQ(element->SaveFile(u"/nonexistent"), kXpErrIniWrongKind);
        }
    }
}

TEST(XpIniElementTest, GetIntAnswersTheLowHalfAndWhetherItFits) {
    struct Case {
        int64_t stored;
        XpResult result;
        int32_t output;
    };
    // The output is written even when the result is a range error. For example 2147483648 is
    // 0x80000000, whose low 32 bits read as INT32_MIN; 4294967296 is 2^32 with a low half of 0;
    // and -2147483649 has the low half 0x7FFFFFFF, which is INT32_MAX.
    const Case cases[] = {
        {-2147483648LL, kXpOk, INT32_MIN},
        {2147483647LL, kXpOk, INT32_MAX},
        {-1, kXpOk, -1},
        {2147483648LL, kXpErrIniRange, INT32_MIN},
        {4294967296LL, kXpErrIniRange, 0},
        {-2147483649LL, kXpErrIniRange, INT32_MAX},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XpIniElement> element = Make(kXpIniInt, c.stored);
        // 77 is none of the expected outputs, so a getter that skipped the write on a range error
        // would be caught.
        int32_t output = 77;
        EXPECT_EQ(element->GetInt(&output), c.result) << c.stored;
        EXPECT_EQ(output, c.output) << c.stored;
    }
}

// root: { list: [ { Name: "first" }, 5 ], n: 1 }
class XpIniPathTest : public ::testing::Test {
  protected:
    // The order matters: a path needs its parents in place, and "-1" appends. The dictionary
    // therefore becomes index 0, which "list/0/Name" relies on, and the number 5 becomes index 1.
    void SetUp() override {
        ASSERT_EQ(root_.AddElement(u"list", kXpIniArray), kXpOk);
        ASSERT_EQ(root_.AddElement(u"list/-1", kXpIniDict), kXpOk);
        ASSERT_EQ(root_.AddElement(u"list/0/Name", kXpIniString, u"first"), kXpOk);
        ASSERT_EQ(root_.AddElement(u"list/-1", kXpIniInt, 5), kXpOk);
        ASSERT_EQ(root_.AddElement(u"n", kXpIniInt, 1), kXpOk);
    }
    XpIniDict root_;
};

TEST_F(XpIniPathTest, StepsInArraysReadAsDecimalIndexes) {
    XpIniElement* first = root_.GetElement(u"list/0");
    XpIniElement* second = root_.GetElement(u"list/1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetType(), kXpIniDict);
    EXPECT_EQ(second->GetType(), kXpIniInt);
    struct Case {
        const char16_t* path;
        XpIniElement* expected;
    };
    // Index text is read leniently: leading space and plus sign are skipped and reading stops at
    // the first non-digit, so "1x" gives 1 and "x" gives 0. The "-1" that appends when adding
    // finds nothing when looking up. Keys are case-sensitive, and the empty path fails only
    // because no empty key has been added here.
    const Case cases[] = {
        {u"list/2", nullptr},
        {u"list/-1", nullptr},
        {u"list/x", first},
        {u"list/ 1", second},
        {u"list/+1", second},
        {u"list/1x", second},
        {u"list/99999999999", nullptr},
        {u"list/1/deeper", nullptr},  // past a scalar
        {u"n/0", nullptr},
        {u"missing/0", nullptr},
        {u"List", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root_.GetElement(c.path), c.expected) << XpToUtf8(XpStringT(c.path));
    }
    XpIniElement* name = root_.GetElement(u"list/0/Name");
    ASSERT_NE(name, nullptr);
    XpStringT text;
    EXPECT_EQ(name->GetString(&text), kXpOk);
    EXPECT_EQ(text, u"first");
    EXPECT_EQ(root_.GetElement(u"list")->GetAt(1), second);
    // A dictionary has no access by index, even though this one holds two entries.
    EXPECT_EQ(root_.GetAt(0), nullptr);
}

TEST_F(XpIniPathTest, AddingNeedsEveryParentAndKeepsExistingValues) {
    // Missing parents are not created on the way, which the lookup of "a" confirms.
    EXPECT_EQ(root_.AddElement(u"a/b", kXpIniInt), kXpErrIniNoElement);
    EXPECT_EQ(root_.GetElement(u"a"), nullptr);
    EXPECT_EQ(root_.AddElement(u"list/5/x", kXpIniInt), kXpErrIniNoElement);
    EXPECT_EQ(root_.AddElement(u"list/5", kXpIniInt), kXpErrIniNoElement);

    // The key decides, not the kind: a different kind under an existing key is still a duplicate,
    // and the old number stays.
    EXPECT_EQ(root_.AddElement(u"n", kXpIniString, u"other"), kXpErrIniDuplicate);
    int64_t n = 0;
    EXPECT_EQ(root_.GetElement(u"n")->GetInt64(&n), kXpOk);
    EXPECT_EQ(n, 1);

    // A step inside an array inserts at that index.
    EXPECT_EQ(root_.AddElement(u"list/1", kXpIniString, u"middle"), kXpOk);
    EXPECT_EQ(root_.GetElement(u"list/1")->GetType(), kXpIniString);
    EXPECT_EQ(root_.GetElement(u"list/2")->GetType(), kXpIniInt);
    EXPECT_EQ(root_.AddElement(u"list/0/Name", kXpIniInt), kXpErrIniDuplicate);
    EXPECT_EQ(root_.AddElement(u"", kXpIniBool, 1), kXpOk);  // the empty key is valid
    EXPECT_NE(root_.GetElement(u""), nullptr);
}

TEST_F(XpIniPathTest, InsertAtAcceptsMinusOneAndZeroToTheCount) {
    XpIniElement* list = root_.GetElement(u"list");
    EXPECT_EQ(list->InsertAt(list->GetCount() + 1, kXpIniInt), kXpErrIniNoElement);
    EXPECT_EQ(list->InsertAt(-2, kXpIniInt), kXpErrIniNoElement);
    EXPECT_EQ(list->InsertAt(8, 8), kXpErrIniNoElement);  // the index is checked first
    EXPECT_EQ(list->InsertAt(0, 99), kXpErrIniUnknownKind);
    EXPECT_EQ(list->GetCount(), 2);

    // Starting from [dict, 5], inserting at the count gives [dict, 5, 3], at 0 gives [0, dict, 5,
    // 3], and at -1 gives [0, dict, 5, 3, 4].
    EXPECT_EQ(list->InsertAt(list->GetCount(), kXpIniInt, 3), kXpOk);
    EXPECT_EQ(list->InsertAt(0, kXpIniInt, 0), kXpOk);
    EXPECT_EQ(list->InsertAt(-1, kXpIniInt, 4), kXpOk);
    ASSERT_EQ(list->GetCount(), 5);
    const int32_t kinds[] = {kXpIniInt, kXpIniDict, kXpIniInt, kXpIniInt, kXpIniInt};
    // The -1 belongs to the dictionary: its integer getter fails and leaves the preset value
    // alone.
    const int64_t values[] = {0, -1, 5, 3, 4};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list->GetAt(i)->GetType(), kinds[i]) << i;
        int64_t value = -1;
        (void)list->GetAt(i)->GetInt64(&value);
        EXPECT_EQ(value, values[i]) << i;
    }
}

TEST_F(XpIniPathTest, RemovalTakesOutTheValueAndMovesLaterItemsDown) {
    XpIniElement* list = root_.GetElement(u"list");
    XpIniElement* second = list->GetAt(1);
    EXPECT_EQ(root_.RemoveElement(u"list/0/Missing"), kXpErrIniNoElement);
    EXPECT_EQ(root_.RemoveElement(u"list/7/Name"), kXpErrIniNoElement);
    EXPECT_EQ(root_.RemoveElement(u"nothing"), kXpErrIniNoElement);
    EXPECT_EQ(root_.RemoveElement(u"nothing/x"), kXpErrIniNoElement);
    EXPECT_EQ(list->RemoveAt(2), kXpErrIniNoElement);
    // Unlike insertion, removal gives -1 no special meaning; valid indexes run from 0 to the count
    // minus one.
    EXPECT_EQ(list->RemoveAt(-1), kXpErrIniNoElement);

    EXPECT_EQ(root_.RemoveElement(u"list/0/Name"), kXpOk);
    EXPECT_EQ(root_.GetElement(u"list/0")->GetCount(), 0);
    EXPECT_EQ(root_.RemoveElement(u"list/0"), kXpOk);
    EXPECT_EQ(list->GetCount(), 1);
    // Comparing pointers shows that the later item moved down as the same object, not as a copy.
    EXPECT_EQ(list->GetAt(0), second);
    // The array goes together with the item still in it, so its earlier pointers are not used
    // after this. Only "n" remains.
    EXPECT_EQ(root_.RemoveElement(u"list"), kXpOk);
    EXPECT_EQ(root_.GetElement(u"list"), nullptr);
    EXPECT_EQ(root_.GetCount(), 1);
}

TEST(XpIniDictTest, OnlyHeapDictionariesAreDestroyed) {
    XpIniDict member;
    EXPECT_FALSE(XpIniDict::Destroy(&member));
    EXPECT_FALSE(XpIniDict::Destroy(nullptr));
    XpIniDict* heap = XpIniDict::Create();
    ASSERT_NE(heap, nullptr);
    ASSERT_EQ(heap->AddElement(u"a", kXpIniArray), kXpOk);
    ASSERT_EQ(heap->AddElement(u"a/-1", kXpIniString, u"x"), kXpOk);
    // Success covers a dictionary that still has nested content; the pointer must not be used
    // afterwards.
    EXPECT_TRUE(XpIniDict::Destroy(heap));

    // A dictionary made inside a tree by the factory is not a heap dictionary.
    std::unique_ptr<XpIniElement> inner = Make(kXpIniDict);
    // The refusal matters for ownership: the unique_ptr still deletes this element, so destroying
    // it here as well would free it twice.
    EXPECT_FALSE(XpIniDict::Destroy(static_cast<XpIniDict*>(inner.get())));
}

TEST(XpIniMemChunkTest, SetReadsTheRangeOfTheStream) {
    std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6};
    // The stream borrows the vector's bytes, so the vector has to outlive it and stay unresized.
    XpMemoryFile stream(source.data(), static_cast<int64_t>(source.size()),
                        XpBufferOwnership::kBorrowed);
    struct Case {
        int64_t offset, size;
        XpResult result;
        std::vector<uint8_t> bytes;
    };
    // A size of -1 means up to the end of the stream. In the last case offset 5 plus size 2 needs
    // 7 bytes of 6, so the read fails and the chunk keeps its old content.
    const Case cases[] = {
        {0, -1, kXpOk, {1, 2, 3, 4, 5, 6}},
        {2, 3, kXpOk, {3, 4, 5}},
        {4, -1, kXpOk, {5, 6}},
        {6, -1, kXpOk, {}},  // at the end: empty
        {5, 2, kXpErrFileEof, {9}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XpIniElement> chunk = Make(kXpIniMemChunk);
        // The 9 marks the old content: success must replace it, even with nothing, and failure
        // must keep it.
        static_cast<XpIniMemChunk&>(*chunk).SetBytes({9});
        EXPECT_EQ(chunk->SetMemChunk(stream, c.offset, c.size), c.result) << c.offset;
        EXPECT_EQ(static_cast<XpIniMemChunk&>(*chunk).GetBytes(), c.bytes) << c.offset;
    }
}

TEST(XpIniMemChunkTest, GetReplacesTheWholeTargetStream) {
    std::unique_ptr<XpIniElement> chunk = Make(kXpIniMemChunk);
    static_cast<XpIniMemChunk&>(*chunk).SetBytes({0xAB, 0xCD});
    XpMemoryFile target;
    ASSERT_EQ(target.Open(kXpFileReadWrite), kXpOk);
    // Ten bytes leave the target longer than the chunk and its position at the end, so the result
    // is right only if the old content is dropped and writing starts at 0.
    ASSERT_EQ(target.Write("0123456789", 10, nullptr), kXpOk);
    EXPECT_EQ(chunk->GetMemChunk(target), kXpOk);
    ASSERT_EQ(target.GetSize(), 2);
    EXPECT_EQ(target.GetBuffer()[0], 0xAB);
    EXPECT_EQ(target.GetBuffer()[1], 0xCD);

    XpMemoryFile fresh;  // no buffer yet
    EXPECT_EQ(chunk->GetMemChunk(fresh), kXpOk);
    EXPECT_EQ(fresh.GetSize(), 2);
}

}  // namespace
