/*
 * Exercises the stream classes through what they leave behind: byte counts, positions, sizes, file
 * contents and the exact text of raised errors. ErrorText turns both success and failure into a
 * string, so either outcome is a plain comparison. ReadAll drains a stream from wherever it
 * stands, so the position left by the previous step decides what it returns. Most tests are one
 * running scenario on the same stream, and moving or dropping a statement changes the numbers
 * expected further down.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ScratchFolder.h"
#include "rtl/Streams.h"

namespace {

// Only Exception and its descendants become text; anything else thrown by fn escapes to the test
// framework. The class name is part of the result, so a test pins the concrete error class as well
// as its message.
std::string ErrorText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message();
  }
  return "no error";
}

// A fresh directory under /tmp, removed with the fixture.
class TFileStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    scratch_ = std::make_unique<scratch::Folder>("vorn-streams");
    dir = scratch_->Path();
  }
  void TearDown() override { scratch_.reset(); }
  std::unique_ptr<scratch::Folder> scratch_;
  std::string dir;
};

// A sink that takes at most `room` bytes in all.
class TLimitedStream : public TStream {
  RTL_CLASS(TLimitedStream, TStream)
public:
  explicit TLimitedStream(int32_t room) : FRoom(room) {}
  int32_t Read(void*, int32_t) override { return 0; }
  // Shortage is reported through the return value, not by throwing. With room 5, two writes of 4
  // bytes return 4 and then 1, and it is left to WriteBuffer to turn the short count into an
  // error.
  int32_t Write(const void* buffer, int32_t count) override {
    int32_t n = count < FRoom ? count : FRoom;
    data.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
    FRoom -= n;
    return n;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(data.size()); }
  std::string data;

private:
  int32_t FRoom;
};
RTL_DEFINE_CLASS(TLimitedStream)

std::string ReadAll(TStream* s) {
  // The position must not be past the end, because a negative difference would turn into an
  // enormous size_t.
  std::string result(static_cast<size_t>(s->Size() - s->Position()), '\0');
  s->ReadBuffer(result.data(), static_cast<int32_t>(result.size()));
  return result;
}

}  // namespace

TEST(TStreamTest, ShortReadsAndWritesOfTheBufferHelpersFail) {
  TStringStream in("abc");
  char buf[8];
  EXPECT_EQ(ErrorText([&] { in.ReadBuffer(buf, 4); }), "EReadError: Stream read error");
  // The failed read may already have consumed the three bytes that were there, so the next read
  // needs a rewind.
  in.SetPosition(0);
  EXPECT_EQ(ErrorText([&] { in.ReadBuffer(buf, 3); }), "no error");
  EXPECT_EQ(ErrorText([&] { in.ReadBuffer(buf, 0); }), "no error");  // nothing asked, nothing missing

  TLimitedStream out(5);
  EXPECT_EQ(ErrorText([&] { out.WriteBuffer("1234", 4); }), "no error");
  // Four of the five bytes of room are gone, so only "5" fits.
  EXPECT_EQ(ErrorText([&] { out.WriteBuffer("5678", 4); }), "EWriteError: Stream write error");
  EXPECT_THROW(in.ReadBuffer(buf, 1), EStreamError);  // read and write errors are stream errors
}

TEST(TStreamTest, CopyFromCopiesFromThePositionOrTheWholeSourceForZero) {
  TStringStream source("0123456789");
  TMemoryStream dest;
  source.SetPosition(6);
  EXPECT_EQ(dest.CopyFrom(&source, 3), 3);
  EXPECT_EQ(source.Position(), 9);
  EXPECT_EQ(dest.CopyFrom(&source, 0), 10);  // from the beginning, whatever the position
  dest.SetPosition(0);
  // Three bytes from position 6 ("678") followed by all ten digits.
  EXPECT_EQ(ReadAll(&dest), "6780123456789");
  source.SetPosition(8);
  // Only "89" is left after position 8, two of the five bytes asked for.
  EXPECT_EQ(ErrorText([&] { dest.CopyFrom(&source, 5); }), "EReadError: Stream read error");

  // Larger than one copy buffer.
  TMemoryStream big, copy;
  std::string data(200000, '\0');
  // The product is cut to one byte, and since 7 is odd it runs through all 256 values before
  // repeating, so even a shift by one byte shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  big.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  EXPECT_EQ(copy.CopyFrom(&big, 0), 200000);
  EXPECT_EQ(std::memcmp(copy.Memory(), data.data(), data.size()), 0);
}

TEST(TMemoryStreamTest, GrowsInBlocksOf8KiB) {
  TMemoryStream s;
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
  // The writes add up: 1 + 8191 fills the first block exactly, one more byte opens a second block,
  // and 18193 bytes need three blocks, 3 * 8192 = 24576.
  struct Step {
    int32_t write;
    int64_t size, capacity;
  } steps[] = {{1, 1, 8192}, {8191, 8192, 8192}, {1, 8193, 16384}, {10000, 18193, 24576}};
  std::string chunk(10000, 'x');
  for (const Step& st : steps) {
    s.WriteBuffer(chunk.data(), st.write);
    EXPECT_EQ(s.Size(), st.size);
    EXPECT_EQ(s.Capacity(), st.capacity);
  }
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(TMemoryStreamTest, SeekFromEndAndWritesPastTheEnd) {
  TMemoryStream s;
  s.WriteBuffer("abcdefghij", 10);
  EXPECT_EQ(s.Seek(-3, soFromEnd), 7);
  EXPECT_EQ(ReadAll(&s), "hij");
  // ReadAll left the position at 10, so going back 5 gives 5.
  EXPECT_EQ(s.Seek(-5, soFromCurrent), 5);
  EXPECT_EQ(s.Seek(4, soFromEnd), 14);  // positions are not clamped
  char buf[4];
  EXPECT_EQ(s.Read(buf, 4), 0);
  // Writing at 14 extends the 10 bytes to 15, and the gap at 10 to 13 must read as zeros. The
  // explicit lengths in the comparison below keep those zeros from ending the strings early.
  s.WriteBuffer("Z", 1);
  EXPECT_EQ(s.Size(), 15);
  EXPECT_EQ(std::string(static_cast<char*>(s.Memory()), 15), std::string("abcdefghij\0\0\0\0Z", 15));

  s.SetPosition(12);
  s.SetSize(4);  // the position was past the new end
  EXPECT_EQ(s.Position(), 4);
  s.SetPosition(1);
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(ReadAll(&s), "bc");
}

TEST_F(TFileStreamTest, FileStreamsCreateOpenSeekAndTruncate) {
  std::string name = dir + "/data.bin";
  auto* f = new TFileStream(name, fmCreate | fmShareExclusive);
  f->WriteBuffer("hello world", 11);
  EXPECT_EQ(f->Size(), 11);
  EXPECT_EQ(f->Seek(-5, soFromEnd), 6);
  EXPECT_EQ(ReadAll(f), "world");
  f->SetSize(5);
  EXPECT_EQ(f->Position(), 5);
  // Freed before the file is opened again, since this stream asked for exclusive sharing.
  f->Free();

  auto* r = new TFileStream(name, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(r->Size(), 5);
  EXPECT_EQ(ReadAll(r), "hello");
  EXPECT_EQ(ErrorText([&] { r->WriteBuffer("x", 1); }), "EWriteError: Stream write error");
  r->Free();

  auto* rw = new TFileStream(name, fmOpenReadWrite);
  rw->SetPosition(1);
  rw->WriteBuffer("E", 1);
  rw->SetPosition(0);
  EXPECT_EQ(ReadAll(rw), "hEllo");
  rw->Free();

  auto* w = new TFileStream(name, fmOpenWrite);
  w->Seek(0, soEnd);
  w->WriteBuffer("!", 1);
  char c;
  w->SetPosition(0);
  // Read reports the refusal as zero bytes; it does not raise.
  EXPECT_EQ(w->Read(&c, 1), 0);  // write-only
  w->Free();

  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), static_cast<size_t>(m.Size())), "hEllo!");
  m.SaveToFile(dir + "/copy.bin");
  TFileStream copy(dir + "/copy.bin", fmOpenRead);
  EXPECT_EQ(ReadAll(&copy), "hEllo!");
}

TEST_F(TFileStreamTest, FileStreamErrorsNameTheExpandedPathAndTheReason) {
  // The message must show the path with "such/.." folded away. The open still fails, because the
  // directory "no" does not exist either.
  std::string missingDir = dir + "/no/such/../file.txt";
  EXPECT_EQ(ErrorText([&] { TFileStream f(missingDir, fmCreate); }),
            "EFCreateError: Cannot create file \"" + dir + "/no/file.txt\". No such file or directory");
  EXPECT_EQ(ErrorText([&] { TFileStream f(dir + "/absent.txt", fmOpenRead); }),
            "EFOpenError: Cannot open file \"" + dir + "/absent.txt\". No such file or directory");
  try {
    TFileStream f(dir + "/absent.txt", fmOpenReadWrite);
    FAIL();
  } catch (const EStreamError& e) {
    // The handler catches by the base class, so the check on the runtime class is what proves that
    // this is an open error.
    EXPECT_TRUE(e.InheritsFrom(EFOpenError::StaticClass()));
  }
  // A relative name is expanded against the current directory.
  std::string relative = "vorn-absent-file.txt";
  EXPECT_EQ(ErrorText([&] { TFileStream f(relative, fmOpenRead); }),
            "EFOpenError: Cannot open file \"" + (std::filesystem::current_path() / relative).string() +
                "\". No such file or directory");
}

TEST(THandleStreamTest, ReadsAndWritesADescriptorItDoesNotOwn) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    // The inner scope destroys both streams before the descriptors are closed. Had a stream closed
    // its descriptor, close would return -1 below.
    THandleStream out(fds[1]);
    THandleStream in(fds[0]);
    out.WriteBuffer("ping", 4);
    char buf[4];
    in.ReadBuffer(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(in.Handle(), fds[0]);
  }
  EXPECT_EQ(close(fds[0]), 0);  // still open after the streams are gone
  EXPECT_EQ(close(fds[1]), 0);
}

TEST(TStringStreamTest, ReadsWritesAndSeeksWithinItsString) {
  TStringStream s("hello");
  EXPECT_EQ(s.ReadString(3), "hel");
  EXPECT_EQ(s.ReadString(10), "lo");
  EXPECT_EQ(s.ReadString(10), "");
  s.SetPosition(1);
  s.WriteString("EL");  // overwrites in place
  EXPECT_EQ(s.DataString(), "hELlo");
  s.Seek(0, soEnd);
  s.WriteString(", мир");
  EXPECT_EQ(s.DataString(), "hELlo, мир");
  // Size counts UTF-8 bytes: 5 for "hELlo", 2 for the comma and blank, and 2 for each of the three
  // Cyrillic letters.
  EXPECT_EQ(s.Size(), 13);
  EXPECT_EQ(s.Seek(100, soBeginning), 13);  // positions stay inside the string
  EXPECT_EQ(s.Seek(-100, soCurrent), 0);
  s.SetPosition(10);
  s.SetSize(3);
  EXPECT_EQ(s.DataString(), "hEL");
  EXPECT_EQ(s.Position(), 3);
}

TEST(TMemoryStreamTest, LoadFromStreamReplacesTheContentAndSaveWritesAll) {
  TStringStream source("payload");
  source.SetPosition(3);
  TMemoryStream m;
  // Longer than the payload, so bytes surviving from the old content would show in the size.
  m.WriteBuffer("old content that is longer", 26);
  m.SetPosition(2);
  m.LoadFromStream(&source);  // the whole source, from its beginning
  EXPECT_EQ(m.Size(), 7);
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 7), "payload");
  TStringStream out;
  m.SaveToStream(&out);  // regardless of the position
  EXPECT_EQ(out.DataString(), "payload");
}
