// What the in-memory dataset holds: a stored record costs about what its texts take, a closed dataset
// holds nothing of its rows, and reading a file takes little beside the rows it loads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>

#include "ScratchFolder.h"
#include "memdata/detail/MemStore.h"
#include "memdata/dxmdaset.h"
#include "rtl/SysUtils.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation counters and hooks (its header is not always installed).
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

using namespace memdata;

namespace {

// The bytes allocated and not yet freed since Reset, and the most there were at once.
class HeapWatch {
public:
  HeapWatch() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    (void)installed;
#endif
    Reset();
  }
  static bool Available() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
  }
  void Reset() {
    Now().store(0);
    Peak().store(0);
  }
  int64_t Current() const { return Now().load(); }
  int64_t Most() const { return Peak().load(); }

private:
  static std::atomic<int64_t>& Now() {
    static std::atomic<int64_t> v{0};
    return v;
  }
  static std::atomic<int64_t>& Peak() {
    static std::atomic<int64_t> v{0};
    return v;
  }
  static void OnMalloc(const volatile void*, size_t size) {
    const int64_t now = Now().fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t seen = Peak().load();
    while (now > seen && !Peak().compare_exchange_weak(seen, now)) {
    }
  }
  static void OnFree(const volatile void* p) {
#if defined(__SANITIZE_ADDRESS__)
    if (p) Now().fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
#else
    (void)p;
#endif
  }
};

// A table of five texts of Size 20, a number and an amount.
struct MemTable : ::testing::Test {
  TComponent* owner = nullptr;
  TdxMemData* ds = nullptr;
  std::vector<TStringField*> texts;
  TIntegerField* num = nullptr;
  TFloatField* amount = nullptr;

  void SetUp() override {
    owner = New<TComponent>(nullptr);
    ds = New<TdxMemData>(owner);
    for (int k = 0; k < 5; ++k) {
      auto* f = New<TStringField>(owner);
      f->SetFieldName("text" + std::to_string(k));
      f->SetSize(20);
      f->SetDataSet(ds);
      texts.push_back(f);
    }
    num = New<TIntegerField>(owner);
    num->SetFieldName("num");
    num->SetDataSet(ds);
    amount = New<TFloatField>(owner);
    amount->SetFieldName("amount");
    amount->SetDataSet(ds);
    ds->Open();
  }
  void TearDown() override { owner->Free(); }
  void Fill(int rows) {
    ds->DisableControls();
    for (int i = 0; i < rows; ++i) {
      ds->Append();
      for (int k = 0; k < 5; ++k) texts[static_cast<size_t>(k)]->SetAsString("Клиент " + std::to_string(i * 7 + k));
      num->SetAsInteger(i);
      amount->SetAsFloat(i * 1.25);
      ds->Post();
    }
    ds->EnableControls();
  }
  scratch::Folder Scratch{"vorn-memdata-memory"};
};

}  // namespace

// A stored record holds a text in the bytes it takes (and a length), not in the room of its longest
// value; it reads back into a record buffer byte for byte, whatever width its lengths need.
TEST(MemStoreLayout, AStoredRecordTakesTheBytesOfItsTexts) {
  for (const int32_t dataSize : {21, 81, 801, 131069}) {
    SCOPED_TRACE("text of " + std::to_string(dataSize) + " bytes");
    TMemStore store;
    std::vector<TMemColumn> cols(3);
    cols[0].Kind = TMemKind::mkInteger;
    cols[0].DataSize = 4;
    cols[1].Kind = TMemKind::mkString;
    cols[1].DataSize = dataSize;
    cols[2].Kind = TMemKind::mkString;
    cols[2].DataSize = dataSize;
    store.SetLayout(cols, 0, 0);
    const size_t lengthBytes = dataSize <= 255 ? 1 : (dataSize <= 65535 ? 2 : 4);
    const size_t fixed = 5 + 2 * (1 + lengthBytes);
    EXPECT_EQ(store.RecordSize(), 5 + 2 * (dataSize + 1));
    for (const char* text : {static_cast<const char*>(nullptr), "", "a", "Ёлка", "twenty characters ok"}) {
      std::vector<uint8_t> image(static_cast<size_t>(store.RecordSize()));
      SetSlotInt64(store.Column(0), image.data(), 7);
      const size_t len = text ? std::strlen(text) : 0;
      if (text) {
        image[static_cast<size_t>(store.Column(1).Offset)] = 1;
        std::memcpy(image.data() + store.Column(1).Offset + 1, text, len);
      }
      image[static_cast<size_t>(store.Column(2).Offset)] = 1;
      std::memcpy(image.data() + store.Column(2).Offset + 1, "xyz", 3);
      TMemRecord rec = store.MakeRecord(image.data(), nullptr);
      EXPECT_EQ(store.StoredSize(rec.Data), fixed + len + 3) << (text ? text : "null");
      EXPECT_EQ(store.Value(1, rec.Data).Null, text == nullptr);
      EXPECT_EQ(ValueString(store.Column(2), store.Value(2, rec.Data)), "xyz");
      std::vector<uint8_t> back(image.size(), 0xA5);
      store.LoadRecord(rec, back.data(), nullptr);
      EXPECT_EQ(back, image);
      store.FreeRecord(rec);
    }
  }
}

// Loading a file and closing the dataset, again and again, leaves nothing behind: every block the rows
// took, the list that held them included, goes back when the dataset closes. And reading the file holds
// one block of it and one row beside the rows it loads, not the file and all its pieces.
TEST_F(MemTable, ReadingAFileTakesLittleBesideItsRowsAndCloseGivesEveryByteBack) {
  if (!HeapWatch::Available()) GTEST_SKIP() << "the allocation counters come with the address sanitizer";
  constexpr int kRows = 20000;
  Fill(kRows);
  const String path = Scratch.File("rows.txt");
  ds->WriteTextFile(path);
  ds->Close();
  ds->Open();
  HeapWatch watch;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    watch.Reset();
    ds->ReadTextFile(path);
    ASSERT_EQ(ds->RecordCount(), kRows);
    const int64_t rows = watch.Current(), peak = watch.Most();
    // The rows: about 150 bytes a row in blocks of their own, nowhere near the 400 of a text's full room.
    EXPECT_LT(rows, int64_t{200} * kRows);
    EXPECT_LE(peak - rows, int64_t{1} << 20) << "rows " << rows << ", at most " << peak;
    ds->Close();
    EXPECT_LE(watch.Current(), 0) << "held after Close";
    ds->Open();
  }
}
