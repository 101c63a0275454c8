#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/little_endian.h"

namespace orlentis {

// The records of one answer, in the order they go out, side by side in one buffer: a
// connection hands the whole answer to the kernel in one send (RecorderConnection::SendAnswer).
class AnswerRecords {
 public:
  template <class Record>
  void Add(const Record& record) {
    bytes_.insert(bytes_.end(), record.begin(), record.end());
    ends_.push_back(bytes_.size());
  }

  ConstByteSpan Bytes() const { return bytes_; }
  std::size_t Count() const { return ends_.size(); }
  // Where record index starts in Bytes(), and where the next one does.
  std::size_t Begin(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }
  std::size_t End(std::size_t index) const { return ends_[index]; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> ends_;
};

}  // namespace orlentis
