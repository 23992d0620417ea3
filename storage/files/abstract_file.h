// One open file of the table engine, handed out by a plain file system.
//
// Positions and sizes are 64-bit; Seek takes base::TSeekOrigin. A file
// object is owned by the plain file system that opened it and lives until that system's CloseFile
// (or its destruction); callers keep a plain pointer.
//
// Write with a count of 0 writes nothing and cuts the file at the current
// position. Callers whose count may be 0 use WriteBuffer (which never passes
// 0 down) or SetSize for an intended truncation.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/stream.h"

namespace storage {

class TAbstractPlainFileSystem;

class TAbstractFile {
 public:
  TAbstractFile(TAbstractPlainFileSystem* owner, std::string file_name, bool read_only,
                bool exclusive);
  // Takes the file out of its owner's open-file list. Kinds close themselves
  // in their own destructor.
  virtual ~TAbstractFile();
  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool Exclusive() const { return exclusive_; }
  bool ReadOnly() const { return read_only_; }
  TAbstractPlainFileSystem* Owner() const { return owner_; }

  virtual void SetExclusive(bool value) { exclusive_ = value; }
  virtual void SetPosition(int64_t pos) { Seek(pos, base::TSeekOrigin::soBeginning); }
  virtual int64_t GetPosition() { return Seek(0, base::TSeekOrigin::soCurrent); }
  virtual void SetReadOnly(bool value) { read_only_ = value; }
  virtual void SetSize(int64_t size) = 0;
  virtual int64_t GetSize();
  virtual void Close() = 0;
  virtual void Flush() = 0;
  virtual void Open(bool create) = 0;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, base::TSeekOrigin origin) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;

  // Raise "TAbstractFile.ReadBuffer - Stream read error" (WriteBuffer: "...
  // Stream write error") when fewer than count bytes move; 0 does nothing.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from the source's position; 0 copies the whole source
  // from its start. Answers the bytes copied.
  int64_t CopyFrom(TAbstractFile& source, int64_t count);

  // Detaches the file from its owner (the owner is being destroyed).
  void Orphan() { owner_ = nullptr; }

 protected:
  void Reopen();

 private:
  std::string name_;
  bool exclusive_;
  bool read_only_;
  TAbstractPlainFileSystem* owner_;
};

}  // namespace storage
