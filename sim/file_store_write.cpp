// The write side of the simulated unit's file store: see file_store_write.h.
#include "file_store_write.h"

#include <filesystem>
#include <fstream>

#include "protocol/catalogue.h"

namespace vorn::sim {

namespace {

using namespace vorn::cat;

// Status 1 is the refusal every handler here sends; 0, the default of done(), means the request
// was carried out.
constexpr uint8_t kStatusRefused = 1;

// The first comma-separated field of text and the rest after its comma.
std::string first_field(const std::string& text, std::string& rest) {
  // Without a comma, substr(0, npos) gives the whole text and rest is empty, so "7" yields step
  // "7" and no rest.
  const size_t comma = text.find(',');
  rest = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  return text.substr(0, comma);
}

}  // namespace

FileReply FileStore::write_request(const uint8_t* p, int n) {
  const FileRequest r = decode_file_request(p, n);
  // The refuse_sub switch is checked before any sub-code handling, so it can refuse an open, a
  // close or an install alike.
  if (r.sub == faults.refuse_sub) return done(kStatusRefused);
  switch (r.sub) {
    case kFileOpenWrite: {
      // A new open replaces any file still being written, and its data is dropped without being
      // kept.
      if (r.name.empty() || r.name.size() > kWrittenNameMax) return done(kStatusRefused);
      open_ = OpenWrite{r.name, {}};
      // Resetting the sequence lets the first datagram of the new file carry any sequence number,
      // and the block count restarts so drop_block and lose_ack_of_block count within each file.
      last_sequence_.reset();
      blocks_seen_ = 0;
      ++counters_.opens;
      return done();
    }
    case kFileDataBlockAlt:
    case kFileDataBlock: {
      if (!r.well_formed) return done(kStatusRefused);
      return block(r.data.data(), static_cast<int>(r.data.size()));
    }
    case kFileClose: {
      if (!open_) return done(kStatusRefused);
      keep_open_file();
      ++counters_.closes;
      FileReply r = done();
      // Only the acknowledgement is delayed; the file is already kept and counted.
      r.delay_ms = faults.close_delay_ms;
      return r;
    }
    case kFileInstallProgram: {
      const auto it = files_.find(kInstalledProgramName);
      // Installation needs "run1.bex" among the closed files and a request length equal to its
      // stored size.
      if (!r.well_formed || it == files_.end() || r.length != it->second.size())
        return done(kStatusRefused);
      installed_ = it->second;
      ++counters_.installs;
      return done();
    }
    case kFileCleanParams:
      ++counters_.washes;
      return done();
    case kFileClearWriting:
      open_.reset();
      ++counters_.clears;
      return done();
    default:
      return done(kStatusRefused);
  }
}

// The open file is kept under its name, in memory and in the directory.
void FileStore::keep_open_file() {
  // The file is looked up by name before the data is moved, so a file written again under the same
  // name replaces the earlier one.
  Bytes& data = files_[open_->name];
  data = std::move(open_->data);
  if (!keep_dir_.empty() && !write_to_disk(open_->name, data)) ++disk_failures_;
  open_.reset();
}

// Written beside the target and renamed over it, so a reader never sees half
// a file; names that could leave the directory are not written.
bool FileStore::write_to_disk(const std::string& name, const Bytes& data) const {
  // A leading dot also rules out "." and "..", and any slash or backslash would leave keep_dir_.
  if (name.empty() || name.front() == '.' || name.find_first_of("/\\") != std::string::npos)
    return false;
  const std::filesystem::path target = std::filesystem::path(keep_dir_) / name;
  const std::filesystem::path part = target.string() + ".part";
  {
    // The stream closes at the end of this block, so its bytes are flushed before the size is
    // checked.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }
  std::error_code ec;
  // A size other than data.size() means the write came up short, and the partial file is removed
  // instead of renamed.
  if (std::filesystem::file_size(part, ec) == data.size() && !ec) {
    std::filesystem::rename(part, target, ec);
    if (!ec) return true;
  }
  std::filesystem::remove(part, ec);
  return false;
}

FileReply FileStore::block(const uint8_t* data, int count) {
  if (!open_) return done(kStatusRefused);
  ++blocks_seen_;
  // A dropped block is counted but neither stored nor answered; with drop_block 2, the second
  // block is lost and a resend arrives as block 3 and is stored. The default 0 never matches,
  // because the count is already 1 here.
  if (blocks_seen_ == faults.drop_block) return FileReply{};
  if (open_->data.size() + static_cast<size_t>(count) > kWrittenFileMax)
    return done(kStatusRefused);
  open_->data.insert(open_->data.end(), data, data + count);
  ++counters_.blocks;
  // The data is already appended, so a resend after the lost acknowledgement is appended a second
  // time.
  if (blocks_seen_ == faults.lose_ack_of_block) return FileReply{};
  FileReply r = done();
  r.status_first = faults.status_before_ack;
  return r;
}

FileReply FileStore::file_datagram(const uint8_t* d, int n, uint32_t serial) {
  const std::optional<FileDatagram> datagram = read_file_datagram(d, n);
  // The sequence must be exactly one more than the last one accepted, wrapping through uint16_t,
  // so 65535 is followed by 0.
  const bool in_order =
      datagram &&
      (!last_sequence_ || datagram->sequence == static_cast<uint16_t>(*last_sequence_ + 1));
  if (!datagram || datagram->serial != file_datagram_serial(serial) || !in_order) {
    ++counters_.bad_datagrams;
    return FileReply{};
  }
  // The sequence advances before the refusal check, so a refused datagram still counts as received
  // in order.
  last_sequence_ = datagram->sequence;
  if (faults.refuse_sub == kFileDataBlockAlt) return done(kStatusRefused);
  return block(datagram->data.data(), static_cast<int>(datagram->data.size()));
}

// "5,<name>" begins a file, "6,<line>" adds a line, "7" ends and keeps it.
// Each is answered "$PQDV,27,<step>,1" (0 when refused).
std::string FileStore::line_sentence(const std::string& fields) {
  std::string rest;
  const std::string step = first_field(fields, rest);
  bool good = true;
  if (step == "5") {
    good = !rest.empty() && rest.size() <= kWrittenNameMax;
    if (good) open_ = OpenWrite{rest, {}};
    if (good) ++counters_.opens;
  } else if (step == "6") {
    good = open_.has_value() && open_->data.size() + rest.size() < kWrittenFileMax;
    if (good) {
      open_->data.insert(open_->data.end(), rest.begin(), rest.end());
      // Each line ends with a newline, so "6,a" then "6,b" store "a\nb\n".
      open_->data.push_back('\n');
      ++counters_.lines;
    }
  } else if (step == "7") {
    good = open_.has_value();
    if (good) keep_open_file();
    if (good) ++counters_.closes;
  } else {
    good = false;
  }
  // The step is echoed as it came, even an unknown one, which is answered with 0.
  return "$PQDV,27," + step + (good ? ",1" : ",0");
}

}  // namespace vorn::sim
