// The part files of a container: one file object per part, on disk or in
// memory, under the chain of parts that TSoloHugeFile (huge_file.h) keeps.
// A file object moves its own position; ReadAt on a disk part reads at an
// offset without it, from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/file.h"
#include "platform/base/stream.h"

namespace storage {

class TSoloAbstractFile {
 public:
  TSoloAbstractFile(std::string file_name, bool read_only, bool exclusive);
  virtual ~TSoloAbstractFile() = default;
  TSoloAbstractFile(const TSoloAbstractFile&) = delete;
  TSoloAbstractFile& operator=(const TSoloAbstractFile&) = delete;

  virtual void SetExclusive(bool value) { exclusive_ = value; }
  virtual void SetReadOnly(bool value) { read_only_ = value; }
  virtual void SetPosition(int64_t pos) { Seek(pos, base::TSeekOrigin::soBeginning); }
  virtual int64_t GetPosition() { return Seek(0, base::TSeekOrigin::soCurrent); }
  virtual void SetSize(int64_t new_size) = 0;
  virtual int64_t GetSize();
  virtual void Close() = 0;
  virtual void Flush() = 0;
  virtual bool Open(bool create) = 0;
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, base::TSeekOrigin origin) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // A read at `offset`. Where ConcurrentReads(), it leaves the position
  // alone and may run on several threads at once (a positional read of the
  // file itself); the default moves the position, for one thread only.
  virtual int32_t ReadAt(int64_t offset, void* buffer, int32_t count);
  virtual bool ConcurrentReads() const { return false; }

  // Exact transfers; raise "TSoloAbstractFile.ReadBuffer - Stream read error"
  // or the WriteBuffer message on a short one.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Count 0 copies the whole source from its start.
  int64_t CopyFrom(TSoloAbstractFile& source, int64_t count);

  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& name) { file_name_ = name; }
  bool ReadOnly() const { return read_only_; }
  bool Exclusive() const { return exclusive_; }

 protected:
  std::string file_name_;
  bool read_only_;
  bool exclusive_;
};

class TSoloDiskFile : public TSoloAbstractFile {
 public:
  using TSoloAbstractFile::TSoloAbstractFile;
  ~TSoloDiskFile() override { Close(); }

  void SetExclusive(bool value) override;
  void SetReadOnly(bool value) override;
  void SetSize(int64_t new_size) override;
  void Close() override;
  void Flush() override;
  bool Open(bool create) override;
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, base::TSeekOrigin origin) override;
  // A count of 0 truncates the file at the position.
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t ReadAt(int64_t offset, void* buffer, int32_t count) override;
  bool ConcurrentReads() const override { return true; }

 protected:
  base::File file_;
  int64_t position_ = 0;

 private:
  void Reopen();

  // Written or resized since the last sync: a Flush with nothing written
  // (a file read and closed) costs no trip to the disk.
  bool unsynced_ = false;
};

class TSoloMemoryFile : public TSoloAbstractFile {
 public:
  using TSoloAbstractFile::TSoloAbstractFile;

  void SetSize(int64_t new_size) override;
  void Close() override;
  void Flush() override {}
  // Only creation: Open(false) raises.
  bool Open(bool create) override;
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, base::TSeekOrigin origin) override;
  int32_t Write(const void* buffer, int32_t count) override;

 private:
  std::unique_ptr<std::vector<uint8_t>> stream_;
  int64_t position_ = 0;
};

// Makes the object for one disk part; tests hand in a file layer of their own.
using TPartFileFactory = std::function<std::unique_ptr<TSoloAbstractFile>(
    const std::string& file_name, bool read_only, bool exclusive)>;

}  // namespace storage
